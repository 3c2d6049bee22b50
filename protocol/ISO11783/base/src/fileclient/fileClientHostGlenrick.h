// The file client's host over the program's multiplexer client: its requests go out with that
// client's control-function handle as source, and messages of PGN 0xAB00 come in through the
// multiplexer client's per-PGN packet queues.
#pragma once

#include "protocol/ISO11783/base/src/fileclient/fileClientHost.h"
#include "protocol/ISO11783/base/src/muxclient/isobusMuxClient.h"

namespace Isobus {

class FileClientHost_glenrick : public FileClientHost {
public:
  // The multiplexer client is not owned; none makes every operation answer its "none" value.
  explicit FileClientHost_glenrick(DorezuDezez::IsobusMuxClient* client) : m_client(client) {}
  ~FileClientHost_glenrick() override = default;

  void acceptPgn(TFsPacketQueue* queue) override;
  TIsoName getIsoName(uint16_t handle) override;
  uint8_t getAddress(uint16_t handle) override;
  bool send(TIsoPg& pg, bool wait) override;
  bool decode(TFsPacket* item, TIsoMsgRef& view) override;
  void release(TFsPacket* item) override;
  // The multiplexer client's socket name; "noMux" without one.
  std::string getName() override;

private:
  DorezuDezez::IsobusMuxClient* m_client;
};

}  // namespace Isobus
