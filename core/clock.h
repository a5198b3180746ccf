#pragma once

// Every wait of the system (poll intervals, pauses between commands) goes through sleepMs, so that tests can
// replace real sleeping with a function that returns at once. Real sleeping ends early when the thread's cancel
// token (core/cancel.h) is cancelled.
//
// Every deadline (an operation's total, an exchange's answer time) is measured with nowMs, so that a test can
// run time faster than the wall clock: a printer that never answers then reaches its deadline at once.
namespace zorvex {

using SleepFunction = void (*)(int ms);
using NowFunction = long long (*)();

void sleepMs(int ms);

// Replaces the sleeping function; nullptr restores real sleeping. Returns the previous one.
SleepFunction setSleepFunction(SleepFunction fn);

// Milliseconds of a monotonic clock (the steady clock unless replaced); only differences mean anything.
long long nowMs();
long long steadyNowMs();

// Replaces the clock nowMs reads; nullptr restores the steady clock. Returns the previous one.
NowFunction setNowFunction(NowFunction fn);

} // namespace zorvex
