// Who is at the other end of this process's loopback connection to the flasher server: the check
// that the flasher client talks to the server process it means (same user or root, and the very
// process it started when it started one).
#pragma once

#include <sys/types.h>

#include <string>

namespace CANFlasher {

enum class TPeerCheck {
  Verified,
  NotFound,      // no established loopback connection to the port, or the server has not taken it yet
  WrongUser,     // the listening end belongs to another user (not root)
  WrongProcess,  // the listening end is not held by the expected process
};

// SO_PEERCRED carries no credentials for TCP sockets, so the kernel's socket tables tell who holds
// the far end: /proc/net/tcp and tcp6 give its owner and inode, /proc/<pid>/fd who holds the inode.
// Every established connection of this process to the loopback port must lead to a socket owned by
// this user or root and, when expectedPid is not 0, held by that process.
TPeerCheck checkLoopbackPeer(int port, pid_t expectedPid);
const char* peerCheckText(TPeerCheck result);

// True when every address the host name resolves to is a loopback address (127.0.0.0/8, ::1 or
// ::ffff:127.x.x.x); an empty name stands for 127.0.0.1.
bool isLoopbackHost(const std::string& host);

}  // namespace CANFlasher
