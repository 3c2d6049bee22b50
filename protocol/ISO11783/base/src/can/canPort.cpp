// The CAN port layer: port table, driver registration and commands, receive rings, counters.
#include "protocol/ISO11783/base/src/can/canPort.h"

#include <atomic>
#include <memory>
#include <new>

#include "sw_drv/RTkernel/linux/src/rtkernel.h"

namespace {

struct CanPort {
  CanDriver driver = nullptr;
  CanReadRoutine readRoutine = nullptr;
  uint32_t driverArg = 0;
  std::unique_ptr<CanFrame[]> ring;  // null when the driver buffers itself
  uint16_t queueSize = 0;
  uint16_t count = 0;
  uint16_t writeIndex = 0;
  uint16_t readIndex = 0;
  uint32_t status = 0;
  uint8_t retry = 1;
  uint8_t stop = 0;  // the read routine's stop flag for the reader loop
};

struct CanPortLayer {
  std::unique_ptr<CanPort[]> table;
  uint16_t count = 0;
  std::atomic<CanMonitorHook> monitor{nullptr};
  std::atomic<uint32_t> received{0};
  std::atomic<uint32_t> sent{0};
};

CanPortLayer& layer() {
  static CanPortLayer* instance = new CanPortLayer;  // reader threads may use it to the end
  return *instance;
}

class TCritical {
public:
  TCritical() { rtkEnterCritical(); }
  ~TCritical() { rtkLeaveCritical(); }
  TCritical(const TCritical&) = delete;
  TCritical& operator=(const TCritical&) = delete;
};

// The record of a valid port, null otherwise (the null port needs a table of 17).
CanPort* portRecord(int32_t port) {
  CanPortLayer& l = layer();
  if (!l.table || !canPortValid(port) || port >= static_cast<int32_t>(l.count)) return nullptr;
  return &l.table[static_cast<size_t>(port)];
}

CanPort* driverPort(int32_t port) {
  CanPort* p = portRecord(port);
  return p != nullptr && p->driver != nullptr ? p : nullptr;
}

bool command(CanPort& p, uint32_t number, uintptr_t parameter = 0) {
  CanDriverCmd cmd{number, parameter};
  return p.driver(&cmd, p.driverArg);
}

// A command whose answer the driver writes into the low 16 bits of the parameter.
bool query(CanPort& p, uint32_t number, uint16_t* answer) {
  CanDriverCmd cmd{number, 0};
  const bool ok = p.driver(&cmd, p.driverArg);
  *answer = static_cast<uint16_t>(cmd.parameter & 0xFFFFu);
  return ok;
}

void countFrame(const CanFrame* frame, uint8_t direction) {
  CanPortLayer& l = layer();
  const uint32_t count = direction == 0 ? l.received.fetch_add(1) + 1 : l.sent.fetch_add(1) + 1;
  const CanMonitorHook hook = l.monitor.load();
  if (hook != nullptr) hook(frame, direction, count);
}

}  // namespace

bool canPortInit(uint16_t count) {
  CanPortLayer& l = layer();
  TCritical guard;
  l.table.reset();
  l.count = 0;
  if (count == 0) return false;
  l.table.reset(new (std::nothrow) CanPort[count]);
  if (!l.table) return false;
  l.count = count;
  return true;
}

uint16_t canPortCount() { return layer().count; }

bool canPortValid(int32_t port) {
  return (port >= 0 && port < static_cast<int32_t>(layer().count)) || port == CAN_NULL_PORT;
}

bool canPortRegisterDriver(int32_t port, CanDriver driver, uint32_t driverArg, uint16_t queueSize, uint8_t retry) {
  TCritical guard;
  CanPort* p = portRecord(port);
  if (p == nullptr || driver == nullptr) return false;
  p->ring.reset();
  p->queueSize = 0;
  p->count = p->writeIndex = p->readIndex = 0;
  // The commands below go to the new driver.
  p->driver = driver;
  p->driverArg = driverArg;
  CanReadRoutine routine = nullptr;
  uint16_t ownBuffer = 0;
  bool ok = command(*p, CAN_CMD_OPEN) && command(*p, CAN_CMD_READ_ROUTINE, reinterpret_cast<uintptr_t>(&routine));
  if (ok) {
    query(*p, CAN_CMD_RX_BUFFER_SIZE, &ownBuffer);
    if (ownBuffer == 0) {
      const uint16_t size = queueSize == 0 ? 1 : queueSize;
      p->ring.reset(new (std::nothrow) CanFrame[size]);
      ok = static_cast<bool>(p->ring);
      if (ok) p->queueSize = size;
    } else {
      p->queueSize = ownBuffer;
    }
  }
  if (ok) {
    command(*p, CAN_CMD_RETRY, retry);
    p->readRoutine = routine;
    p->retry = retry;
    return true;
  }
  p->driver = nullptr;
  p->readRoutine = nullptr;
  return false;
}

bool canPortOpen(int32_t port, CanPortReaderLoop* reader) {
  if (reader != nullptr) *reader = &canPortReader;
  TCritical guard;
  return reader != nullptr && driverPort(port) != nullptr;
}

bool canPortSetTiming(int32_t port, uint16_t clockKhz, uint8_t propSeg, uint8_t phaseSeg1, uint8_t phaseSeg2,
                      uint8_t sjw) {
  CanPort* p = driverPort(port);
  if (p == nullptr) return false;
  const CanBitTiming timing{clockKhz, propSeg, phaseSeg1, phaseSeg2, sjw};
  return command(*p, CAN_CMD_SET_TIMING, reinterpret_cast<uintptr_t>(&timing));
}

bool canPortBitTiming(int32_t port, uint32_t bitRateCode) {
  static const CanBitTiming kRates[6][3] = {
      {{1000, 5, 7, 7, 4}, {1000, 5, 7, 7, 4}, {1000, 8, 8, 3, 4}},     // 50 kbit/s
      {{2000, 5, 7, 7, 3}, {2500, 8, 8, 8, 4}, {1300, 5, 5, 2, 2}},     // 100 kbit/s
      {{2000, 3, 6, 6, 3}, {2500, 5, 7, 7, 4}, {1000, 3, 3, 1, 2}},     // 125 kbit/s
      {{4000, 5, 7, 3, 3}, {5000, 6, 9, 4, 4}, {3250, 4, 5, 3, 3}},     // 250 kbit/s
      {{8000, 3, 6, 6, 4}, {5000, 1, 4, 4, 3}, {6500, 5, 5, 2, 4}},     // 500 kbit/s
      {{8000, 1, 3, 3, 2}, {10000, 1, 4, 4, 3}, {13000, 4, 4, 4, 4}},  // 1000 kbit/s
  };
  const uint32_t row = bitRateCode <= CAN_BITRATE_1M ? bitRateCode : CAN_BITRATE_125K;
  bool ok = false;
  for (const CanBitTiming& t : kRates[row]) {
    ok = canPortSetTiming(port, t.clockKhz, t.propSeg, t.phaseSeg1, t.phaseSeg2, t.sjw);
    if (ok) break;
  }
  return ok;
}

bool canPortSetRetry(int32_t port, uint8_t flag) {
  CanPort* p = driverPort(port);
  if (p == nullptr) return false;
  p->retry = flag;
  return command(*p, CAN_CMD_RETRY, flag);
}

bool canPortReset(int32_t port) {
  CanPort* p = driverPort(port);
  return p != nullptr && command(*p, CAN_CMD_RESET);
}

bool canPortFlush(int32_t port) {
  if (!canPortReset(port)) return false;
  CanPort* p = driverPort(port);
  if (p == nullptr) return false;
  TCritical guard;
  p->count = p->writeIndex = p->readIndex = 0;
  p->status = 0;
  return true;
}

bool canPortClose(int32_t port) {
  CanPort* p = driverPort(port);
  return p != nullptr && command(*p, CAN_CMD_CLOSE);
}

bool canPortRead(int32_t port, CanFrame* frame) {
  CanPort* p = driverPort(port);
  if (p == nullptr || frame == nullptr) return false;
  bool taken = false;
  if (p->ring) {
    TCritical guard;
    if (p->count != 0) {
      *frame = p->ring[p->readIndex];
      p->readIndex = static_cast<uint16_t>(p->readIndex + 1 == p->queueSize ? 0 : p->readIndex + 1);
      --p->count;
      taken = true;
    }
  } else {
    taken = command(*p, CAN_CMD_RECEIVE, reinterpret_cast<uintptr_t>(frame));
  }
  if (taken) countFrame(frame, 0);
  return taken;
}

bool canPortWrite(int32_t port, const CanFrame* frame) {
  CanPort* p = driverPort(port);
  if (p == nullptr || frame == nullptr) return false;
  if (!command(*p, CAN_CMD_SEND, reinterpret_cast<uintptr_t>(frame))) return false;
  countFrame(frame, 1);
  return true;
}

bool canPortStatus(int32_t port, uint32_t* status) {
  CanPort* p = driverPort(port);
  if (p == nullptr || status == nullptr) return false;
  *status = 0;
  const bool ok = command(*p, CAN_CMD_STATUS, reinterpret_cast<uintptr_t>(status));
  TCritical guard;
  *status |= p->status;
  return ok;
}

uint16_t canPortQueueSize(int32_t port) {
  CanPort* p = driverPort(port);
  return p != nullptr ? p->queueSize : 0;
}

uint16_t canPortPending(int32_t port) {
  CanPort* p = driverPort(port);
  if (p == nullptr) return 0;
  if (p->ring) {
    TCritical guard;
    return p->count;
  }
  uint16_t waiting = 0;
  query(*p, CAN_CMD_RX_WAITING, &waiting);
  return waiting;
}

uint32_t canPortFrameCounts(uint32_t* received, uint32_t* sent) {
  const uint32_t rx = layer().received.load();
  const uint32_t tx = layer().sent.load();
  if (received != nullptr) *received = rx;
  if (sent != nullptr) *sent = tx;
  return rx + tx;
}

void canPortSetMonitor(CanMonitorHook hook) { layer().monitor.store(hook); }

CanMonitorHook canPortMonitor() { return layer().monitor.load(); }

void canPortReader(int32_t port) {
  CanPort* p = driverPort(port);
  if (p == nullptr || p->readRoutine == nullptr) return;
  if (!p->ring) {
    p->readRoutine(nullptr, p->driverArg, &p->stop);
    return;
  }
  p->stop = 0;
  CanFrame scratch{};
  while (p->stop == 0) {
    CanFrame* destination;
    {
      TCritical guard;
      destination = p->count < p->queueSize ? &p->ring[p->writeIndex] : &scratch;
    }
    if (!p->readRoutine(destination, p->driverArg, &p->stop)) continue;
    TCritical guard;
    if (destination != &scratch && p->count < p->queueSize) {
      p->writeIndex = static_cast<uint16_t>(p->writeIndex + 1 == p->queueSize ? 0 : p->writeIndex + 1);
      ++p->count;
    } else {
      // The queued frames stay; the new one is dropped.
      p->status |= CAN_STATUS_RX_OVERFLOW;
    }
  }
}
