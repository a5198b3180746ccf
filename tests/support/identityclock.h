#pragma once

// The identity store's wall clock in the tests: it stands still until a test moves it, so validity periods are
// checked to the second.
namespace testsupport::identityclock {

constexpr long c_lStart = 1700000000; // the time at the start of every test

// Makes the identity store read this clock (once per test program).
void install();
// Back to c_lStart.
void reset();
void advance(long seconds);
long now();

} // namespace testsupport::identityclock
