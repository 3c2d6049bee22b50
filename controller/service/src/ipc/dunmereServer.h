// The server end of the Dunmere IPC protocol: decodes every client request by the catalogue's
// length rules, hands it to the service's handler, and sends the reports to one client or to all.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "base/src/sigslot/libbaseSignal.h"
#include "base/src/text/stringHelpers.h"
#include "controller/service/src/ipc/dunmereHandler.h"
#include "controller/service/src/ipc/standingAlarms.h"
#include "platform/linux/base/src/sockets/proprietarySocketServer.h"

namespace Dunmere {

// Client index -1 means every connected client, boom -1 every boom (one report per boom, in
// ascending order, the boom count read once). A query is answered to the requesting client
// alone; a setting that changes is reported by the handler to every client through the
// broadcast forms. The three request signals and the five slots link the clients with the
// service's debug log.
//
// Remote clients: with global access the server admits, besides loopback clients, only the
// addresses of its allow-list; without one it stays on the loopback interface and says so.
// Every remote peer is logged with its address, admitted or not.
class DunmereServer : public ProprietarySocketServer {
public:
  using TPacket = ProprietarySocketCommon::TPacket;

  libbase::Signal<bool> requestLogActive;
  libbase::Signal<> requestExport;
  libbase::Signal<std::string, bool> requestRecordType;

  DunmereServer(int port, int maxClients, DunmereHandler& handler);
  ~DunmereServer() override;

  bool startServer(bool globalAccess) override;
  // Addresses (IPv4 or IPv6 text) of remote clients admitted with global access; invalid texts
  // are left out with a line on the standard error stream.
  void setAllowedRemoteHosts(const std::vector<std::string>& hosts);
  // The allow-list kept in the storage configuration folder ("PersistentStringArdmoor_RemoteClients",
  // one address a line; empty when there is none).
  static std::vector<std::string> storedRemoteHosts();

  // Whether a peer from outside the machine is on the allow-list (loopback peers need none).
  static bool isAllowedRemote(const std::vector<std::string>& allowed, const sockaddr_storage& peer);

  void handleRxPacket(int index, TPacket*& packet) override;
  // Pushes the start-up data and 1000 to a client that connects after the nozzle network became
  // ready, then the alarms that stand; otherwise nothing of this protocol.
  void clientConnected(int index) override;

  // One request as a client sent it: the length rule, the decoding and the action.
  void handleRequest(int client, const TPacket& packet);

  // The start-up data in the catalogue's order (1000 is sent by the callers after it).
  void sendStartupData(int client);
  void broadcastStartupData() { sendStartupData(-1); }

  // Every report built from the handler's values alone (the catalogue's numbers 1000 to 1200
  // except those below); 1019 goes after its own 1016.
  void sendMessage(int client, uint16_t id, int boom = -1);
  void broadcastMessage(uint16_t id, int boom = -1) { sendMessage(-1, id, boom); }

  // Reports of one location, or of data that the caller hands over.
  void sendMessage1013(int client, uint8_t boom, uint16_t location);
  void sendMessage1123(int client, int boom, const Pulsara::TPwmRangeProfile& profile);
  void sendMessage1145(int client, uint8_t boom, uint16_t code, uint8_t state, uint16_t id = TAlarmStatus::kNoId,
                       uint32_t value = TAlarmStatus::kNoValue);
  void sendMessage1157(int client, uint8_t boom, const std::vector<TUploadProgress>& progress);
  void sendMessage1163(int client, uint8_t boom, const Pulsara::TApplicationRateProfile& profile);
  void sendMessage1193(int client, const stdlibHelpers::TStringList& names);
  void sendMessage1194(int client, uint8_t active);
  void sendMessage1195(int client, bool done);
  void sendMessage1196(int client, const std::string& name, bool enabled);
  void sendMessage1197(int client, unsigned int files, unsigned int maximum, unsigned int last, bool movable);

  void broadcastMessage1013(uint8_t boom, uint16_t location) { sendMessage1013(-1, boom, location); }
  void broadcastMessage1123(int boom, const Pulsara::TPwmRangeProfile& profile) { sendMessage1123(-1, boom, profile); }
  // An alarm report to every client, noted among the standing alarms (or, without the active
  // bit, ended there).
  void broadcastMessage1145(uint8_t boom, uint16_t code, uint8_t state, uint16_t id = TAlarmStatus::kNoId,
                            uint32_t value = TAlarmStatus::kNoValue);
  void broadcastMessage1157(uint8_t boom, const std::vector<TUploadProgress>& progress) {
    sendMessage1157(-1, boom, progress);
  }
  void broadcastMessage1163(uint8_t boom, const Pulsara::TApplicationRateProfile& profile) {
    sendMessage1163(-1, boom, profile);
  }
  void broadcastMessage1193(const stdlibHelpers::TStringList& names) { sendMessage1193(-1, names); }
  void broadcastMessage1194(uint8_t active) { sendMessage1194(-1, active); }
  void broadcastMessage1195(bool done) { sendMessage1195(-1, done); }
  void broadcastMessage1196(const std::string& name, bool enabled) { sendMessage1196(-1, name, enabled); }
  void broadcastMessage1197(unsigned int files, unsigned int maximum, unsigned int last, bool movable) {
    sendMessage1197(-1, files, maximum, last, movable);
  }

  DunmereHandler& handler() { return m_handler; }

  // The alarms raised through broadcastMessage1145 that the service has not forgotten. The service
  // forgets them where it forgets the alarms themselves; a client that connects gets what stands.
  void forgetAlarms(std::initializer_list<uint16_t> codes) { m_standing.forget(codes); }
  void forgetAllAlarms() { m_standing.forgetAll(); }
  std::vector<TStandingAlarms::TAlarm> standingAlarms() const { return m_standing.list(); }

protected:
  bool acceptPeer(int fd, const sockaddr_storage& peer, socklen_t length) override;

private:
  void send(int client, uint16_t id, const libbase::TData& payload);
  void sendOne(int client, uint16_t id, uint8_t boom);
  // False when the request's payload breaks its length rule or layout.
  bool perform(int client, uint16_t id, const libbase::TData& payload);

  DunmereHandler& m_handler;
  TStandingAlarms m_standing;
  std::mutex m_allowLock;
  std::vector<std::string> m_allowedHosts;  // normalised address texts
  bool m_globalAccess = false;

public:
  // Last, so that they are destroyed first: the debug log's deliveries end before the rest goes.
  libbase::Slot<stdlibHelpers::TStringList> onRecordTypesChanged;
  libbase::Slot<bool> onLogActiveChanged;
  libbase::Slot<bool> onExportDone;
  libbase::Slot<std::string, bool> onRecordTypeChanged;
  libbase::Slot<unsigned int, unsigned int, unsigned int, bool> onFileStateChanged;
};

}  // namespace Dunmere
