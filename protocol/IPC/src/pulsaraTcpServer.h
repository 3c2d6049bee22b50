// The server for spot-spraying camera systems: capabilities, control rules and responses for
// location states, PWM values and nozzle spacing, and the location speeds and states sent back.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/src/sigslot/libbaseSignal.h"
#include "base/src/values/bitArray.h"
#include "platform/linux/base/src/sockets/proprietarySocketServer.h"
#include "protocol/IPC/src/messageInterface.h"
#include "sw_drv/RTkernel/linux/src/threadQueue.h"

namespace PulsaraTcpSocket {

// Message ids and capability bits of the camera protocol.
enum : uint16_t {
  MsgResponse = 100,
  MsgLocationSpeeds = 1005,
  MsgLocationStatesOut = 1006,
  MsgCapabilities = 1007,
  MsgLocationStates = 1008,
  MsgPwmValues = 1009,
  MsgNozzleSpacing = 1010,
};

enum TResult : uint16_t {
  ResultAccepted = 0,
  ResultNotPermitted = 1,
  ResultBusy = 2,
  ResultCountMismatch = 3,
  ResultOtherClientControls = 4,
};

// Every connecting camera is logged with the process behind it; the server listens on the
// loopback interface only, whatever startServer is asked for.
class PulsaraServer : public ProprietarySocketServer, public ProprietarySocketMessageInterface {
public:
  static constexpr int kSlots = 30;
  static constexpr uint16_t kNoClient = 0xFFFF;
  static constexpr uint32_t kMaxPwm = 1000;
  using TPacket = ProprietarySocketCommon::TPacket;

  // One connected camera.
  class ClientData {
  public:
    virtual ~ClientData() = default;

    void setCapabilities(uint32_t transmit, uint32_t receive, uint32_t locks);
    bool hasTransmit(uint32_t mask) const { return (transmitCapabilities & mask) == mask; }
    // Each returns whether the stored value changed.
    bool storeLocationStates(const BitArray& states);
    bool storeNozzleSpacing(uint32_t spacing);
    bool storePwmValues(const std::vector<uint16_t>& values);
    // The message table applied to this camera's own capability words.
    bool isMessageAllowed(uint16_t command) const;

    uint32_t index = 10000;
    bool capabilitiesReceived = false;
    uint32_t transmitCapabilities = 0;
    uint32_t receiveCapabilities = 0;
    uint32_t valueLocks = 0;
    BitArray locationStates;
    uint32_t nozzleSpacing = 0;
    std::vector<uint16_t> pwmValues;
  };

  libbase::Signal<void()> locationStatesSignal;
  libbase::Signal<> pwmValuesSignal;
  libbase::Signal<void()> nozzleSpacingSignal;
  libbase::Signal<void()> connectedSignal;
  libbase::Signal<void()> disconnectedSignal;
  libbase::Signal<void()> capabilitiesSignal;
  // Emitted first thing in the destructor, while the server is still whole: whoever keeps a
  // pointer to it (the packet tracers of the debug and data logs) lets go of it here.
  libbase::Signal<void()> destroyingSignal;

  // Without its own clock the cyclic messages and response waits are driven by the caller
  // (ProprietarySocketMessageInterface::tick and responseTimedOut).
  explicit PulsaraServer(int port, bool ownClock = true);
  ~PulsaraServer() override;

  // Binds the loopback interface: a camera system runs on the terminal itself.
  bool startServer(bool globalAccess) override;

  void sendLocationSpeeds(float a, float b, float c);
  void sendLocationStates(const BitArray& states, uint16_t count);

  BitArray getLocationStates();
  uint32_t getNozzleSpacing();
  std::vector<uint16_t> getPwmValues();
  uint32_t getTxCapabilities();
  uint32_t getRxCapabilities();
  uint32_t getValueLocks();
  bool hasControllingClient();
  bool hasTxCapability1();
  bool hasTxCapability4();
  void setNumberOfLocations(uint16_t count);
  void setPwmValuesAccepted(bool accepted);

  // The payloads of 1005 and 1006 as the server sends them.
  static TPacket locationSpeedsPacket(float a, float b, float c);
  static TPacket locationStatesPacket(const BitArray& states, uint16_t count);

  void handleRxPacket(int index, TPacket*& packet) override;
  void clientConnected(int index) override;
  void clientDisconnected(int index) override;

protected:
  bool acceptPeer(int fd, const sockaddr_storage& peer, socklen_t length) override;
  bool isMessageAllowed(uint32_t peer, uint16_t command) override;
  void sendToPeer(uint32_t peer, const TPacket& packet) override;

private:
  enum THook : int { HookStop = 0, HookLocationStates, HookPwmValues, HookNozzleSpacing, HookConnected,
                     HookDisconnected, HookCapabilities };

  // The service's hooks run on a thread of their own, one after the other in the order of the
  // events: never under a slot lock of the socket layer (a disconnect is reported with its slot
  // locked, and a hook that sends to the other cameras could then wait for a slot whose own
  // disconnect waits for this one).
  class HookThread : public threadfunc::CmdThread<THook> {
  public:
    explicit HookThread(PulsaraServer& owner);
    ~HookThread() override;
    bool handleCommand(THook hook) override;

  private:
    PulsaraServer& m_owner;
  };

  void recomputeCapabilitiesLocked();
  void post(THook hook) { m_hooks.postCmd(hook); }

  threadfunc::mutex m_lock;  // every member below
  std::map<uint32_t, ClientData> m_clients;
  uint32_t m_txCapabilities = 0;
  uint32_t m_rxCapabilities = 0;
  uint32_t m_valueLocks = 0;
  uint16_t m_numberOfLocations = 0;
  uint16_t m_controllingClient = kNoClient;
  bool m_pwmValuesAccepted = false;

  // Copies of each camera's capability words for the message interface, which asks while it holds
  // its own lock: a lock of their own keeps the order server lock, then interface lock.
  threadfunc::mutex m_capsLock;
  std::map<uint32_t, ClientData> m_caps;

  HookThread m_hooks;
};

}  // namespace PulsaraTcpSocket
