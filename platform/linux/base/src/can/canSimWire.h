// Wire format between a participant of the simulated CAN bus and the hub (sim-canhub).
//
// Each interface X of a bus folder is the Unix-domain SOCK_SEQPACKET socket <folder>/X. A
// datagram of exactly sizeof(can_frame) (16) bytes is one frame in host byte order; any other
// length is a control message, which the hub applies to that participant and never forwards.
// Control messages are a 12-byte header followed by header.value filters for kSimCanSetFilters,
// so their length is 12 + 8n and never 16.
#pragma once

#include <linux/can.h>

#include <cstddef>
#include <cstdint>

namespace libbase {

constexpr uint32_t kSimCanControlMagic = 0x31434353u;  // "SCC1" in memory on little-endian machines

enum SimCanControlType : uint32_t {
  kSimCanSetFilters = 1,    // value: number of can_filter records that follow
  kSimCanSetErrorMask = 2,  // value: the can_err_mask_t
  kSimCanSetRecvOwn = 3,    // value: 0 or 1
};

struct SimCanControlHeader {
  uint32_t magic;
  uint32_t type;
  uint32_t value;
};
static_assert(sizeof(SimCanControlHeader) == 12, "control header is 12 bytes");
static_assert(sizeof(can_frame) == 16, "a frame datagram is 16 bytes");
static_assert(sizeof(can_filter) == 8, "a filter record is 8 bytes");

constexpr size_t kSimCanMaxFilters = 512;  // CAN_RAW_FILTER_MAX of the kernel
constexpr size_t kSimCanMaxControl = sizeof(SimCanControlHeader) + kSimCanMaxFilters * sizeof(can_filter);

// The hub's control socket beside the bus sockets (sim-canctl and the test fixture talk to it).
constexpr const char* kSimCanControlName = "canhub.ctl";

}  // namespace libbase
