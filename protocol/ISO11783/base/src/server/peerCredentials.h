// Who is at the other end of a client connection: whether it comes from this host's loopback,
// and the user id of the process that owns it (for a TCP connection over loopback, found in the
// kernel's socket table, as SO_PEERCRED gives it only for Unix-domain sockets).
#pragma once

#include <sys/types.h>

struct TPeerIdentity {
  bool loopback = false;   // the peer's address is 127.0.0.0/8 or ::1
  bool uidKnown = false;
  uid_t uid = 0;
};

TPeerIdentity peerIdentity(int fd);
