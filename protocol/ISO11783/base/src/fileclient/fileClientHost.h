// The file-server client's one way to the bus: register for the server-to-client PGN, send and
// decode parameter groups, and name control functions by their multiplexer handle.
#pragma once

#include <cstdint>
#include <string>

#include "platform/linux/base/src/sockets/proprietarySocketCommon.h"
#include "protocol/ISO11783/base/src/muxclient/isoPg.h"
#include "protocol/ISO11783/base/src/names/isoName.h"
#include "sw_drv/RTkernel/linux/src/threadQueue.h"

namespace Isobus {

// PGNs of ISO 11783-13: client to file server, file server to client.
constexpr uint32_t kPgnClientToFileServer = 0xAA00;
constexpr uint32_t kPgnFileServerToClient = 0xAB00;

// Received items: packets of the socket message layer, as the multiplexer client copies them.
using TFsPacket = ProprietarySocketCommon::TPacket;
using TFsPacketQueue = threadfunc::queue_template<TFsPacket*>;

class FileClientHost {
public:
  FileClientHost() = default;
  FileClientHost(const FileClientHost&) = delete;
  FileClientHost& operator=(const FileClientHost&) = delete;
  virtual ~FileClientHost() = default;

  // Received messages of PGN 0xAB00 are pushed into the queue as items for decode and release.
  virtual void acceptPgn(TFsPacketQueue* queue) = 0;
  // The NAME of the control function with the handle; all zero when unknown.
  virtual TIsoName getIsoName(uint16_t handle) = 0;
  // Its current source address, 254 when unknown.
  virtual uint8_t getAddress(uint16_t handle) = 0;
  virtual bool send(TIsoPg& pg, bool wait) = 0;
  virtual bool decode(TFsPacket* item, TIsoMsgRef& view) = 0;
  virtual void release(TFsPacket* item) = 0;
  virtual std::string getName() = 0;
};

}  // namespace Isobus
