#pragma once

// Every wait of the system (poll intervals, pauses between commands) goes through sleepMs, so that tests can
// replace real sleeping with a function that returns at once. Real sleeping ends early when the thread's cancel
// token (core/cancel.h) is cancelled.
namespace zorvex {

using SleepFunction = void (*)(int ms);

void sleepMs(int ms);

// Replaces the sleeping function; nullptr restores real sleeping. Returns the previous one.
SleepFunction setSleepFunction(SleepFunction fn);

} // namespace zorvex
