// The file client's host over the multiplexer client.
#include "protocol/ISO11783/base/src/fileclient/fileClientHostGlenrick.h"

namespace Isobus {

void FileClientHost_glenrick::acceptPgn(TFsPacketQueue* queue) {
  if (m_client == nullptr || queue == nullptr) return;
  m_client->addPgnQueue(kPgnFileServerToClient, DorezuDezez::TPgnRegistration(queue));
}

TIsoName FileClientHost_glenrick::getIsoName(uint16_t handle) {
  if (m_client == nullptr || handle > 255) return TIsoName();
  return m_client->getName(handle);
}

uint8_t FileClientHost_glenrick::getAddress(uint16_t handle) {
  if (m_client == nullptr || handle > 255) return 254;
  return m_client->getAddress(handle);
}

bool FileClientHost_glenrick::send(TIsoPg& pg, bool wait) {
  if (m_client == nullptr) return false;
  pg.source = m_client->getCfHandle();
  return m_client->send(pg, !wait);
}

bool FileClientHost_glenrick::decode(TFsPacket* item, TIsoMsgRef& view) {
  return item != nullptr && DorezuDezez::muxDecodeRxRecord(item, &view);
}

void FileClientHost_glenrick::release(TFsPacket* item) { delete item; }

std::string FileClientHost_glenrick::getName() {
  // The multiplexer client names control functions with getName(handle); this is its socket name.
  if (m_client == nullptr) return "noMux";
  return static_cast<const ProprietarySocketCommon&>(*m_client).getName();
}

}  // namespace Isobus
