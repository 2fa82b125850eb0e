#pragma once
// For the tests that root would pass by its privilege where a user meets a file of their own
// that they may not read or write: root's own thread, made to obey file permissions.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quorvane::test {

// While it lives, this thread obeys file permissions even when run by the superuser: the
// capability to override them is taken out of the effective set (and put back after).
class ObeyFilePermissions {
  public:
    ObeyFilePermissions() {
        if (syscall(SYS_capget, &header_, data_) != 0) {
            return;
        }
        saved_ = data_[0].effective;
        data_[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        changed_ = syscall(SYS_capset, &header_, data_) == 0;
    }
    ~ObeyFilePermissions() {
        if (changed_) {
            data_[0].effective = saved_;
            syscall(SYS_capset, &header_, data_);
        }
    }

  private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data_[2] = {};
    unsigned saved_ = 0;
    bool changed_ = false;
};

}  // namespace quorvane::test
