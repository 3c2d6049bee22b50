// Test helper: while it lives, the calling thread obeys file permissions even when it runs as
// root, so a test can prove what happens to a file it is not allowed to read.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// Takes the two capabilities that bypass read, write and search permissions out of the calling
// thread's effective set (capabilities are per thread on Linux), and gives them back at the end.
// Without them, root is refused a file of mode 0 like anybody else. Does nothing for other users.
class NoAccessOverride {
public:
  NoAccessOverride() {
    if (!capget()) return;
    mSaved[0] = mData[0];
    mSaved[1] = mData[1];
    const unsigned mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    mData[0].effective &= ~mask;
    mActive = capset(mData);
  }
  ~NoAccessOverride() {
    if (mActive) capset(mSaved);
  }
  NoAccessOverride(const NoAccessOverride&) = delete;
  NoAccessOverride& operator=(const NoAccessOverride&) = delete;

  // True when permissions are checked for this thread now (dropped, or never had the override).
  bool active() const { return mActive || geteuid() != 0; }

private:
  bool capget() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, mData) == 0;
  }
  static bool capset(__user_cap_data_struct* data) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
  }

  __user_cap_data_struct mData[2] = {};
  __user_cap_data_struct mSaved[2] = {};
  bool mActive = false;
};
