// A file's permission bits hold for root too. While a PermissionBitsHold
// lives, the calling thread has the two capabilities off that let root read,
// write and search past them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so a
// test of a file "this user may not read" runs as root as it does for anyone
// else. For a user without them it changes nothing. Other threads keep
// theirs; the capabilities stay permitted and come back when it goes.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kxtest {

class PermissionBitsHold {
public:
    PermissionBitsHold() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~PermissionBitsHold() {
        if (lowered_) ::syscall(SYS_capset, &header_, saved_);
    }
    PermissionBitsHold(const PermissionBitsHold&) = delete;
    PermissionBitsHold& operator=(const PermissionBitsHold&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};

}  // namespace kxtest
