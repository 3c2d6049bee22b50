// The OEM2 server's live data (0x50 to 0x52), information requests (0x60 to 0x63) and the
// keep-alive (0x80), which connects the client and starts the periodic status messages.
#include "protocol/ISO11783/Proprietary/src/oem2/oem2ReceiveSupport.h"
#include "protocol/ISO11783/Proprietary/src/oem2/oem2Server.h"

namespace IsoFriendly {

using Oem2::byteAt;
using Oem2::kNlsCategory;
using Oem2::kServerCategory;
using Oem2::u16At;
using Oem2::u32At;

namespace {
// The status messages a keep-alive registers, in this order.
const uint8_t kPeriodicStatus[] = {Oem2::OperatingMode, Oem2::ActualPressureTx, Oem2::SystemStatus, Oem2::ActualPWM};
}  // namespace

void Oem2Server::onLiveData(const TIsoPg& pg, const char* name) {
  const uint8_t id = byteAt(pg, 0);
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
    if (id == Oem2::ActualVehicleSpeed) {
      m_vehicleSpeed = u16At(pg, 1);
      m_vehicleDirection = byteAt(pg, 3);
    } else if (id == Oem2::ActualFlowRate) {
      m_flowRate = u32At(pg, 1);
    } else {
      m_actualPressure = u16At(pg, 1);
    }
  }
  if (id == Oem2::ActualVehicleSpeed) {
    OEM2_RX_LOG(Oem2::kSpeedCategory, "Got %s - ok, speed=%u dir=%u", name, static_cast<unsigned>(u16At(pg, 1)),
                static_cast<unsigned>(byteAt(pg, 3)));
    notify(NotifyVehicleSpeed, pg.source);
  } else if (id == Oem2::ActualFlowRate) {
    OEM2_RX_LOG(kServerCategory, "Got %s - ok, flow rate=%u", name, u32At(pg, 1));
    notify(NotifyFlowRate, pg.source);
  } else {
    OEM2_RX_LOG(kServerCategory, "Got %s - ok, pressure=%u", name, static_cast<unsigned>(u16At(pg, 1)));
    notify(NotifyPressure, pg.source);
    armPressureTimeout(kPressureTimeoutPressureMs);
  }
}

void Oem2Server::onInformationRequest(const TIsoPg& pg, const char* name) {
  const uint8_t id = byteAt(pg, 0);
  const uint8_t type = byteAt(pg, 1);
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
    if (id == Oem2::RequestFlowRate) m_flowRateRequestType = type;
    else if (id == Oem2::RequestNozzleLocationStatus) m_locationStatusRequestType = type;
    else m_compressedLocationStatusRequestType = type;
  }
  if (id == Oem2::RequestFlowRate) {
    OEM2_RX_LOG(kServerCategory, "Got %s - ok, req type=%u", name, static_cast<unsigned>(type));
    notify(NotifyFlowRateReq, pg.source);
  } else if (id == Oem2::RequestNozzleLocationStatus) {
    OEM2_RX_LOG(kNlsCategory, "Got %s - ok, req type=%u", name, static_cast<unsigned>(type));
    notify(NotifyNozzleLocationStateReq, pg.source);
  } else {
    OEM2_RX_LOG(kNlsCategory, "Got %s - ok, req type=%u", name, static_cast<unsigned>(type));
    notify(NotifyCompressedNozzleLocationStateReq, pg.source);
  }
}

void Oem2Server::onRequestPXSerialNumber(const TIsoPg& pg, const char* name) {
  {
    std::lock_guard<threadfunc::mutex> guard(m_lock);
    if (!isClientLocked(pg.source)) return;
  }
  OEM2_RX_LOG(kServerCategory, "Got %s - ok", name);
  transmitToClient(Oem2::PXSerialNumberPart1);
  transmitToClient(Oem2::PXSerialNumberPart2);
}

void Oem2Server::onKeepAlive(const TIsoPg& pg, const char*) {
  OEM2_RX_LOG(kServerCategory, "Got keep alive");
  bool justConnected = false;
  // Another controller's keep-alive neither connects nor refreshes the client, and starts nothing
  // in its name: only the client's own may register the status messages and announce it.
  if (!connectOrRefresh(pg.source, &justConnected)) return;
  if (!justConnected && m_periodicRequestsActive) return;
  OEM2_RX_LOG(kServerCategory, "Got keep alive - ok");
  const uint16_t client = getClientAddress();
  for (const uint8_t id : kPeriodicStatus) requestPeriodic(client, id, kStatusPeriodMs);
  m_periodicRequestsActive = true;
  notify(NotifyConnected, pg.source);
}

}  // namespace IsoFriendly
