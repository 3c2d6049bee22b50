// The file-server client's one way to the bus: register for the server-to-client PGN, send and
// decode parameter groups, and name control functions by their multiplexer handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sw_drv/RTkernel/linux/src/threadQueue.h"

namespace Isobus {

// PGNs of ISO 11783-13: client to file server, file server to client.
constexpr uint32_t kPgnClientToFileServer = 0xAA00;
constexpr uint32_t kPgnFileServerToClient = 0xAB00;

// A parameter group the file client sends: priority 7, PGN 0xAA00, the server's handle as
// destination; the host fills in its own source.
struct TFsTxPg {
  uint8_t priority = 7;
  uint32_t pgn = kPgnClientToFileServer;
  uint16_t source = 0xFFFE;
  uint16_t destination = 0xFFFE;
  uint8_t status = 0;
  std::vector<uint8_t> data;
};

// A view of one received parameter group; data points into the received item.
struct TFsRxMsg {
  uint8_t priority = 0;
  uint16_t source = 0xFFFE;
  uint16_t destination = 0xFFFE;
  uint32_t pgn = 0;
  uint8_t status = 0;
  const uint8_t* data = nullptr;
  std::size_t length = 0;
};

class FileClientHost {
public:
  FileClientHost() = default;
  FileClientHost(const FileClientHost&) = delete;
  FileClientHost& operator=(const FileClientHost&) = delete;
  virtual ~FileClientHost() = default;

  // Received messages of PGN 0xAB00 are pushed into the queue as items for decode and release.
  virtual void acceptPgn(threadfunc::queue_template<void*>* queue) = 0;
  // The 64-bit NAME of the control function with the handle, 0 when unknown.
  virtual uint64_t getIsoName(uint16_t handle) = 0;
  // Its current source address, 254 when unknown.
  virtual uint8_t getAddress(uint16_t handle) = 0;
  virtual bool send(TFsTxPg& pg, bool wait) = 0;
  virtual bool decode(void* item, TFsRxMsg& view) = 0;
  virtual void release(void* item) = 0;
  virtual std::string getName() = 0;
};

}  // namespace Isobus
