// The host interface over the multiplexer client: queue registrations by PGN and local delivery.
#include "protocol/ISO11783/base/src/host/isobusHost.h"

namespace Isobus {

void IsobusHost_glenrick::registerPacketQueue(DorezuDezez::TMuxPacketQueue* queue, const TPgnList& pgns) {
  for (uint32_t pgn : pgns) client_->addPgnQueue(pgn, DorezuDezez::TPgnRegistration(queue));
}

void IsobusHost_glenrick::registerPgQueue(DorezuDezez::TIsoPgQueue* queue, const TPgnList& pgns) {
  for (uint32_t pgn : pgns) client_->addPgnQueue(pgn, DorezuDezez::TPgnRegistration(queue));
}

void IsobusHost_glenrick::unregisterPacketQueue(DorezuDezez::TMuxPacketQueue* queue, const TPgnList& pgns) {
  for (uint32_t pgn : pgns) client_->removePgnQueue(pgn, DorezuDezez::TPgnRegistration(queue));
}

void IsobusHost_glenrick::unregisterPgQueue(DorezuDezez::TIsoPgQueue* queue, const TPgnList& pgns) {
  for (uint32_t pgn : pgns) client_->removePgnQueue(pgn, DorezuDezez::TPgnRegistration(queue));
}

bool IsobusHost_glenrick::sendLocal(const TIsoPg& pg) {
  return client_->sendLocal(pg.priority, pg.destination, pg.pgn, pg.length(), pg.data.empty() ? nullptr : pg.data.data(),
                            pg.status);
}

}  // namespace Isobus
