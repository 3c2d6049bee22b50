// The working-set master client: finds, selects and supervises a VT, paces the VT commands and watches auxiliary input devices.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/src/sigslot/libbaseSignal.h"
#include "base/src/version/versionNumber.h"
#include "platform/linux/base/src/sockets/libbaseData.h"
#include "protocol/ISO11783/base/src/muxclient/isobusMuxClient.h"
#include "protocol/ISO11783/ecu/src/wsm/wsmCommandQueue.h"
#include "protocol/ISO11783/ecu/src/wsm/wsmLostCommands.h"
#include "sw_drv/RTkernel/linux/src/threadTimer.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace Isobus {
enum TAuxEvent : uint32_t { AuxEventReady = 0, AuxEventLost = 1 };
}

namespace DorezuDezez {

// One entry of the preferred-VT list; flags belong to the owner.
struct TPrefVtEntry {
  TIsoName name;
  uint32_t timeout = 0;  // milliseconds since start up to which the client waits for this VT
  uint32_t flags = 0;
};
using TPrefVtList = std::vector<TPrefVtEntry>;
using TWsMemberList = std::vector<TIsoName>;

// Last VT status (8 bytes).
struct TVtStatusRecord {
  uint16_t activeWs = IsoHandle::kNone;
  uint16_t dataMask = 0;
  uint16_t softKeyMask = 0;
  uint8_t busyCodes = 0;
  uint8_t functionCode = 0;
};
static_assert(sizeof(TVtStatusRecord) == 8, "VT status record");

// The VT's language and unit settings (14 bytes).
struct TVtLanguageRecord {
  uint16_t languageCode = 0;  // first letter in the low byte
  uint8_t decimalPoint = 0, timeFormat = 0, dateFormat = 0, distance = 0, area = 0, volume = 0, mass = 0,
          temperature = 0, pressure = 0, force = 0, unitSystem = 0, spare = 0;
};
static_assert(sizeof(TVtLanguageRecord) == 14, "VT language record");

// The VT's capabilities (16 bytes).
struct TVtCapabilityRecord {
  uint8_t vtVersion = 0, softKeyWidth = 0, softKeyHeight = 0, virtualSoftKeys = 0, physicalSoftKeys = 0, spare1 = 0;
  uint16_t fontSizes = 0;  // small sizes low byte, large sizes high byte
  uint8_t fontTypeAttributes = 0, graphicType = 0, hardware = 0, spare2 = 0;
  uint16_t maskWidth = 0, maskHeight = 0;
};
static_assert(sizeof(TVtCapabilityRecord) == 16, "VT capability record");

class IsobusMuxClientWSM : public IsobusMuxClient {
public:
  static constexpr uint32_t kMaxVts = 8;
  static constexpr uint16_t kNoVt = 0xFFFF;
  // VT property bits (infoFlags, vtFlags).
  enum : uint32_t {
    InfoLanguage = 1u << 0,
    InfoMemory = 1u << 1,
    InfoSoftKeys = 1u << 2,
    InfoFonts = 1u << 3,
    InfoHardware = 1u << 4,
    InfoAll = 0x1F,
    FlagAllReceived = 0x1000,
    FlagSwitchRequested = 0x8000,
  };
  static constexpr int32_t kVtAliveMs = 3000;
  static constexpr int32_t kRequestRetryMs = 1500;
  static constexpr int32_t kSwitchTimeoutMs = 4000;
  static constexpr int32_t kMaintenanceMs = 1000;
  static constexpr int32_t kResponseTimeoutMs = 1500;
  static constexpr int32_t kAuxAliveMs = 300;

  IsobusMuxClientWSM(const std::string& name, uint16_t stdCapacity, uint16_t lowCapacity, uint8_t wsVtVersion,
                     const TPrefVtList& preferred, const TWsMemberList& members, int port = kDefaultPort,
                     const char* host = nullptr);
  ~IsobusMuxClientWSM() override;

  // ---- VT selection and supervision ----
  bool getVtState(TVtStatusRecord& out) const;
  bool getVtInfo(TVtLanguageRecord& out) const;
  bool getVtCapabilities(TVtCapabilityRecord& out) const;
  uint16_t getVtAddress() const;
  TIsoName getVtName() const;
  TVersion getVtSoftwareVersion() const;
  bool isActiveOnVt() const;
  uint16_t findPrimaryVt() const;
  bool switchToNextVt();
  void setWaitForPreferredVt(uint8_t wait);
  TPrefVtList getPrefVtList() const;
  bool getPrefVtFlags(size_t i, uint32_t& out) const;
  bool setPrefVtFlags(size_t i, uint32_t bits);
  bool clearPrefVtFlags(size_t i, uint32_t bits);
  void setVtManufacturerFilter(int32_t filter);
  uint16_t getCurrentVt() const;
  // Sends the Working Set Master message and one Working Set Member message per member.
  bool announceWorkingSet();

  // ---- VT commands ----
  bool sendParameterGroupToVt(uint32_t length, const uint8_t* data, uint8_t status);
  void beginLowPriority();
  void endLowPriority();
  void setLowPriority(bool low);
  int32_t getTxQueueCount();
  int32_t getTxQueueFree();
  int32_t getLowQueueCount();
  int32_t getLowQueueFree();
  // How often a queue's forwarding handed on a command that left that queue empty (from 0 at
  // construction, never decreasing, wrapping at 2^32), and the largest backlog left behind.
  uint32_t getStdQueueDrainCount() const { return stdDrainCount_.load(); }
  uint32_t getLowQueueDrainCount() const { return lowDrainCount_.load(); }
  uint32_t getStdQueueHighWater() const { return stdHighWater_.load(); }
  uint32_t getLowQueueHighWater() const { return lowHighWater_.load(); }
  // Whether a function code is answered by a response of the same code (and so paced).
  static bool isResponseMatched(uint8_t functionCode);

  // ---- auxiliary inputs ----
  libbase::Signal<Isobus::TAuxEvent, unsigned short, unsigned short> auxEventSignal;
  libbase::SlotRef<TIsoName const&, unsigned short&> auxModelQuerySlot;
  libbase::SlotRef<TIsoName const&, unsigned short, TIsoName&> auxNameQuerySlot;
  libbase::Slot<bool> auxEnableSlot;
  libbase::SlotRef<libbase::TData const&> vtDataSlot;

protected:
  void onRegistered() override;
  // The VT in use is dropped at once (its handle was the ended daemon's), not when its alive
  // timer runs out: the application lets go of its pool now and starts anew with the VT that the
  // next daemon reports.
  void onConnectionLost() override;
  bool handleMessage(const TMuxPacket* packet) override;
  // Stops and joins the threads; the most derived class calls it first in its destructor.
  void stopThreads();

private:
  struct TVtRecord {
    uint16_t handle = IsoHandle::kNone;
    uint8_t alive = 0;
    uint8_t timedOut = 0;
    uint32_t infoFlags = 0;
    TVtStatusRecord status;
    TVtLanguageRecord language;
    TVtCapabilityRecord capabilities;
    std::unique_ptr<threadfunc::timer_template<int>> aliveTimer;
    uint32_t preferredTimeout = 30000;
  };
  struct TAuxDevice {
    uint16_t handle = IsoHandle::kNone;
    uint16_t model = 0xFFFF;
    uint8_t status = 0;
    std::unique_ptr<threadfunc::timer_template<int>> timer;
  };

  // VT selection (callers hold the VT-record mutex, then these take the connection mutex).
  bool handleVtStatus(uint16_t source, uint32_t length, const uint8_t* data);
  void selectVtLocked(uint16_t vt, bool fromStatus);
  void handlePrefVtListLocked();
  bool setVtInfoBit(uint32_t bit);
  void resetVtRecordsLocked(uint16_t vt);
  void sendLocalNotification(uint8_t code, uint16_t value);
  int vtIndexOf(uint16_t handle) const;  // VT-record mutex held
  bool isCurrent(int vt) const;
  void clearCommandQueues();
  bool matchesAuxName(uint16_t handle, const TIsoName& name) const;

  // Auxiliary inputs.
  void handleAuxMaintenance(uint16_t source, uint32_t length, const uint8_t* data);
  void clearAuxFlags();

  // Threads.
  static void* maintenanceThread(void* self);
  static void* requestThread(void* self);
  static void* vtAliveThread(void* self);
  static void* auxAliveThread(void* self);
  static void* txCommandThread(void* self);
  void processMaintenance();
  void processRequest();
  void processVtAlive(int vt);
  void processAuxInputDeviceAlive(int position);
  void processTxCommand();
  TMuxPacket* takeNextCommand();
  // With paceMutex_ held: the next paced command, marked as the one awaited (its number in seq),
  // or null when none waits.
  TMuxPacket* takeAwaitedLocked(uint32_t& seq);
  // Sends the command taken as awaited number seq; its time-out runs from the end of the send.
  void sendAwaited(TMuxPacket* packet, uint32_t seq);
  // A response-matched VT message: ends the wait for the awaited command and hands the next one on.
  void onCommandResponse(uint8_t code);
  // Counts a command taken from a queue: a drain when none is left, else the backlog's high water.
  static void noteTaken(TVtCommandQueue& queue, std::atomic<uint32_t>& drains, std::atomic<uint32_t>& highWater);
  // Tells a window of lost commands (count, first and last) in the log.
  static void tellLostWindow(const TLostCommandReport::TWindow& window);
  // With paceMutex_ held: tells the lost window that has ended, releasing the mutex meanwhile.
  void tellEndedLostWindow(std::unique_lock<threadfunc::mutex>& lock);
  // A wait of the transmit thread, cut short to the end of the open lost window.
  int64_t waitUntilLostWindowEnds(int64_t waitUs) const;

  const std::string name_;
  std::atomic<bool> stop_{false};
  bool threadsStopped_ = false;

  // VT records and primaryVt.
  mutable threadfunc::mutex vtMutex_;
  TVtRecord vts_[kMaxVts];
  uint16_t primaryVt_ = kNoVt;

  // Connection state.
  mutable threadfunc::mutex connMutex_;
  uint16_t currentVt_ = kNoVt;
  std::atomic<uint16_t> currentHandle_{IsoHandle::kNone};
  uint16_t nextVt_ = IsoHandle::kNone;
  uint32_t vtFlags_ = 0;
  uint16_t activeDataMask_ = 0xFFFF;
  uint8_t started_ = 0;
  int32_t earliestStart_ = 0;
  uint8_t waitForPreferred_ = 1;
  TPrefVtList preferred_;
  TWsMemberList members_;
  uint8_t wsVtVersion_;
  uint8_t initiatingSent_ = 0;
  int32_t vtManufacturerFilter_ = -1;
  bool lowActive_ = false;
  uint8_t lowUsed_ = 0;
  uint32_t lowDepth_ = 0;
  threadfunc::mutex announceMutex_;

  // Command queues and pacing.
  TVtCommandQueue stdQueue_;
  TVtCommandQueue lowQueue_;
  // One paced command is out at a time. The response's receive thread sends the next one itself
  // while nothing waits for the socket (a hand-over to the transmit thread would cost a wake-up
  // per command); the transmit thread sends when the queues were idle or the socket was busy, and
  // moves on after a time-out.
  threadfunc::mutex paceMutex_;
  threadfunc::condition paceWake_;
  bool awaiting_ = false;         // a paced command is out and neither answered nor timed out
  uint8_t awaitedCode_ = 0;
  uint32_t awaitedSeq_ = 0;       // raised for every command taken
  int64_t awaitDeadlineUs_ = 0;   // monotonic; INT64_MAX while its send is under way
  std::atomic<uint32_t> stdDrainCount_{0};
  std::atomic<uint32_t> lowDrainCount_{0};
  std::atomic<uint32_t> stdHighWater_{0};
  std::atomic<uint32_t> lowHighWater_{0};
  // Commands refused by a full queue or socket: the first of a burst is told at once, the burst's
  // count with its first and last command by the transmit thread once its window has passed.
  TLostCommandReport lostReport_;

  // Auxiliary inputs.
  mutable threadfunc::mutex auxDeviceMutex_;
  std::deque<TAuxDevice> auxDevices_;
  threadfunc::mutex auxFlagMutex_;
  uint8_t poolUploaded_ = 0;
  uint8_t auxReadySent_ = 0;
  uint8_t auxEnabled_ = 0;

  // Wake-up queues of the threads and their timers.
  threadfunc::queue_template<int> maintenanceQueue_;
  threadfunc::queue_template<int> requestQueue_;
  threadfunc::queue_template<int> vtAliveQueue_;
  threadfunc::queue_template<int> auxQueue_;
  threadfunc::timer_template<int> maintenanceTimer_;
  threadfunc::timer_template<int> requestTimer_;

  threadfunc::TThreadHandle threads_[5] = {};
};

// Hands the messages the client passes on to the application as an event of the process-wide
// queue; the event number is the program's (its event table), the parameter the working set.
class IsobusMuxClientWSM_VLevents : public IsobusMuxClientWSM {
public:
  static constexpr uint32_t kPacketQueueCapacity = 100;

  IsobusMuxClientWSM_VLevents(const std::string& name, uint16_t eventParam, uint16_t stdCapacity,
                              uint16_t lowCapacity, uint8_t wsVtVersion, const TPrefVtList& preferred,
                              const TWsMemberList& members, uint32_t messageEvent, int port = kDefaultPort,
                              const char* host = nullptr);
  IsobusMuxClientWSM_VLevents(const std::string& name, uint32_t messageEvent, int port = kDefaultPort,
                              const char* host = nullptr);
  ~IsobusMuxClientWSM_VLevents() override;

  // The oldest passed-on packet, or null; the caller owns it.
  TMuxPacket* popMessage();
  // Messages the application queue could not take (it was full).
  uint64_t droppedMessageCount() const { return droppedMessages_.load(); }

protected:
  void forwardMsgToAppl(TMuxPacket* packet) override;

private:
  uint16_t eventParam_;
  uint32_t messageEvent_;
  TMuxPacketQueue packets_;
  std::atomic<uint64_t> droppedMessages_{0};
};

}  // namespace DorezuDezez
