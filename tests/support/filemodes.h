#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// While it lives, the calling thread meets file modes as an ordinary user does, also when the tests run as root
// (which otherwise opens any file): the two capabilities that override them are dropped from its effective set
// and kept in the permitted set, so they come back at the end.
namespace testsupport {

class FileModesApply
{
public:
    FileModesApply()
    {
        if (::geteuid() != 0)
            return;
        m_ok = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH);
        m_ok = m_ok && ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~FileModesApply()
    {
        if (::geteuid() == 0 && m_ok)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    bool ok() const { return ::geteuid() != 0 || m_ok; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_ok = false;
};

} // namespace testsupport
