/*
 * Keeps the identity store's clock in one atomic count of seconds. install points the store at it;
 * reset, advance and now read or change it.
 */
#include "tests/support/identityclock.h"

#include "userid/user_info.h"

#include <atomic>

namespace testsupport::identityclock {

namespace {
std::atomic<long> s_now{c_lStart};
long fakeNow()
{
    return s_now;
}
} // namespace

void install()
{
    userid::setTimeSource(&fakeNow);
}

void reset()
{
    s_now = c_lStart;
}

void advance(long seconds)
{
    s_now += seconds;
}

long now()
{
    return s_now;
}

} // namespace testsupport::identityclock
