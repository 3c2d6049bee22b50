// Serial port layer: port table, ring buffers, driver requests and formatted port output.
#include "base/src/serial/comport.h"

#include "base/src/serial/comselect.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

namespace {

struct Ring {
  std::unique_ptr<uint8_t[]> buffer;
  uint16_t capacity = 0;
  uint16_t count = 0;
  uint16_t writePos = 0;
  uint16_t readPos = 0;

  void clearPositions() { count = writePos = readPos = 0; }
  void release() {
    buffer.reset();
    capacity = 0;
    clearPositions();
  }
  uint16_t next(uint16_t pos) const { return uint16_t((pos + 1u) % capacity); }
};

struct ComPort {
  uint32_t mode = 0;
  ComDriverEntry driverEntry = nullptr;
  ComByteFunction readByte = nullptr;
  ComByteFunction writeByte = nullptr;
  uint32_t driverHandle = 0;
  Ring rx;
  Ring tx;
  uint32_t errors = 0;
  bool transmitterIdle = true;
  uint32_t configured = 0;

  bool ringMode() const { return rx.buffer != nullptr; }
};

std::unique_ptr<ComPort[]> g_ports;
uint16_t g_portCount = 0;
size_t g_maxFormat = COMPORT_MAX_FORMAT;
size_t g_maxText = COMPORT_MAX_TEXT;

// The process-wide recursive critical section, held for the scope of the guard.
struct Critical {
  Critical() { rtkEnterCritical(); }
  ~Critical() { rtkLeaveCritical(); }
  Critical(const Critical&) = delete;
  Critical& operator=(const Critical&) = delete;
};

ComPort* openPort(uint16_t port) {
  if (port >= g_portCount || !g_ports) return nullptr;
  ComPort* p = &g_ports[port];
  return p->driverEntry ? p : nullptr;
}

bool request(ComPort& p, uint32_t command, uintptr_t& argument) {
  ComDriverRequest req{command, argument};
  const bool ok = p.driverEntry(&req, p.driverHandle);
  argument = req.argument;
  return ok;
}

bool request(ComPort& p, uint32_t command) {
  uintptr_t argument = 0;
  return request(p, command, argument);
}

bool readStatus(ComPort& p, uint32_t* status) {
  uint32_t word = 0;
  uintptr_t argument = reinterpret_cast<uintptr_t>(&word);
  if (!request(p, COM_GET_STATUS, argument)) return false;
  p.errors |= word & ~(COM_STATUS_TX_READY | COM_STATUS_RX_READY);
  if (status) *status = word;
  return true;
}

bool allocateRing(Ring& ring, uint16_t size) {
  const uint16_t capacity = size == 0 ? 1 : size;
  ring.buffer.reset(new (std::nothrow) uint8_t[capacity]());
  if (!ring.buffer) return false;
  ring.capacity = capacity;
  return true;
}

// Restart messages print on the service port, which may itself be stalled: never recurse.
thread_local bool t_inRestartMessage = false;

}  // namespace

bool comportInit() {
  std::unique_ptr<ComPort[]> table(new (std::nothrow) ComPort[COMPORT_COUNT]);
  if (!table) return false;
  Critical guard;
  g_ports = std::move(table);
  g_portCount = COMPORT_COUNT;
  return true;
}

uint16_t comportCount() { return g_portCount; }

bool comportOpen(uint16_t port, ComDriverEntry driverEntry, uint16_t rxSize, uint16_t txSize,
                 ComPortHandler* rxHandler, ComPortHandler* txHandler, uint32_t driverHandle) {
  if (rxHandler) *rxHandler = nullptr;
  if (txHandler) *txHandler = nullptr;
  if (port >= g_portCount || !g_ports || driverEntry == nullptr) return false;
  Critical guard;
  ComPort& p = g_ports[port];
  p.rx.release();
  p.tx.release();
  p.errors = 0;
  p.configured = 0;
  p.transmitterIdle = true;
  p.driverEntry = driverEntry;  // the requests below go through it
  p.driverHandle = driverHandle;

  ComDriverCaps caps{0, nullptr, nullptr};
  bool ok = request(p, COM_OPEN);
  if (ok) {
    uintptr_t argument = reinterpret_cast<uintptr_t>(&caps);
    ok = request(p, COM_CAPABILITIES, argument);
  }
  const bool ringMode = caps.readByte != nullptr || caps.writeByte != nullptr;
  if (ok) {
    if (ringMode) {
      ok = allocateRing(p.rx, rxSize);
    } else {
      uintptr_t size = rxSize;
      ok = request(p, COM_RX_BUFFER_SIZE, size);
      p.rx.capacity = uint16_t(size);
    }
  }
  if (ok) {
    if (ringMode) {
      ok = allocateRing(p.tx, txSize);
    } else {
      uintptr_t size = txSize;
      ok = request(p, COM_TX_BUFFER_SIZE, size);
      p.tx.capacity = uint16_t(size);
    }
  }
  if (!ok) {
    p.rx.release();
    p.tx.release();
    p.driverEntry = nullptr;
    p.readByte = p.writeByte = nullptr;
    return false;
  }
  p.mode = caps.mode & 0xFFu;
  p.readByte = caps.readByte;
  p.writeByte = caps.writeByte;
  if (p.ringMode()) {
    if (p.mode != 0) {
      if (rxHandler) *rxHandler = comportPollHandler;
    } else {
      if (rxHandler) *rxHandler = comportRxHandler;
      if (txHandler) *txHandler = comportTxHandler;
    }
  }
  return true;
}

bool comportClose(uint16_t port) {
  if (port >= g_portCount || !g_ports) return false;
  Critical guard;
  ComPort& p = g_ports[port];
  if (!p.driverEntry) return false;
  p = ComPort{};
  return true;
}

bool comportSetParameters(uint16_t port, uint32_t baudCode, uint32_t dataBitsCode, uint32_t parityCode,
                          uint32_t stopBitsCode) {
  ComPort* p = openPort(port);
  if (!p) return false;
  uint32_t codes[4] = {baudCode, dataBitsCode, parityCode, stopBitsCode};
  uintptr_t argument = reinterpret_cast<uintptr_t>(codes);
  const bool ok = request(*p, COM_SET_LINE, argument);
  Critical guard;
  p->configured = 1;
  return ok;
}

uint8_t comportGetChar(uint16_t port) {
  ComPort* p = openPort(port);
  if (!p) return 0;
  if (p->ringMode()) {
    Critical guard;
    if (p->rx.count == 0) return 0;
    const uint8_t byte = p->rx.buffer[p->rx.readPos];
    p->rx.readPos = p->rx.next(p->rx.readPos);
    --p->rx.count;
    return byte;
  }
  uintptr_t argument = 0;
  if (!request(*p, COM_GET_BYTE, argument)) return 0;
  return uint8_t(argument);
}

uint16_t comportAvailable(uint16_t port) {
  ComPort* p = openPort(port);
  if (!p) return 0;
  if (p->ringMode()) {
    Critical guard;
    return p->rx.count;
  }
  uintptr_t argument = 0;
  if (!request(*p, COM_RX_WAITING, argument)) return 0;
  return uint16_t(argument);
}

uint16_t comportTxPending(uint16_t port) {
  ComPort* p = openPort(port);
  if (!p) return 0;
  if (p->ringMode()) {
    Critical guard;
    return p->tx.count;
  }
  uintptr_t argument = 0;
  if (!request(*p, COM_TX_PENDING, argument)) return 0;
  return uint16_t(argument);
}

bool comportWrite(uint16_t port, const void* data, uint16_t length) {
  ComPort* p = openPort(port);
  if (!p || (data == nullptr && length != 0)) return false;
  if (!p->ringMode()) {
    ComWriteBlock block{static_cast<const uint8_t*>(data), length};
    uintptr_t argument = reinterpret_cast<uintptr_t>(&block);
    const bool ok = request(*p, COM_WRITE_BLOCK, argument);
    if (!ok) {
      Critical guard;
      p->errors |= COM_ERROR_TX_REFUSED;
    }
    return ok;
  }
  if (!p->configured) return false;
  if (length == 0) return true;
  Ring& tx = p->tx;
  // Debug text may be printed from any thread, so the whole write, copy included, runs inside
  // the critical section: two writers never share a write position.
  Critical guard;
  if (uint32_t(tx.capacity) - tx.count < length) {
    p->errors |= COM_ERROR_TX_REFUSED;
    return false;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const uint16_t first = uint16_t(std::min<uint32_t>(length, uint32_t(tx.capacity) - tx.writePos));
  std::memcpy(&tx.buffer[tx.writePos], bytes, first);
  if (first < length) std::memcpy(&tx.buffer[0], bytes + first, length - first);
  tx.writePos = uint16_t((uint32_t(tx.writePos) + length) % tx.capacity);

  if (tx.count == 0 || p->transmitterIdle) {
    const bool restart = tx.count != 0;
    uintptr_t argument = reinterpret_cast<uintptr_t>(&tx.buffer[tx.readPos]);
    // The transmitter runs once the driver took the first byte; a refused start stays idle, so
    // the next write tries again.
    if (request(*p, COM_START_TX, argument)) p->transmitterIdle = false;
    if (restart && port == 1 && !t_inRestartMessage) {
      t_inRestartMessage = true;
      comselectPrintfMask(0, 1, "COMPORT: BUGFIX ACTIVE !!!!\n\r");
      t_inRestartMessage = false;
    }
  }
  tx.count = uint16_t(tx.count + length);
  return true;
}

uint32_t comportGetErrors(uint16_t port) {
  ComPort* p = openPort(port);
  if (!p) return 0;
  Critical guard;
  const uint32_t errors = p->errors;
  p->errors = 0;
  return errors;
}

bool comportReset(uint16_t port) {
  ComPort* p = openPort(port);
  if (!p) return false;
  {
    Critical guard;
    p->rx.clearPositions();
    p->tx.clearPositions();
    p->errors = 0;
  }
  return request(*p, COM_RESET);
}

bool comportGetStatus(uint16_t port, uint32_t* status) {
  ComPort* p = openPort(port);
  if (!p) return false;
  Critical guard;
  return readStatus(*p, status);
}

void comportRxHandler(uint16_t port) {
  ComPort* p = openPort(port);
  if (!p || !p->ringMode() || !p->readByte) return;
  Critical guard;
  if (p->mode == 0) readStatus(*p, nullptr);
  Ring& rx = p->rx;
  if (rx.count >= rx.capacity) {
    // Full: the byte is taken from the line and dropped, so the unread bytes keep their order.
    uint8_t dropped = 0;
    if (p->readByte(&dropped, p->driverHandle)) p->errors |= COM_ERROR_RX_OVERFLOW;
    return;
  }
  if (p->readByte(&rx.buffer[rx.writePos], p->driverHandle)) {
    rx.writePos = rx.next(rx.writePos);
    ++rx.count;
  }
}

void comportTxHandler(uint16_t port) {
  ComPort* p = openPort(port);
  if (!p || !p->ringMode()) return;
  Critical guard;
  if (p->mode == 0) readStatus(*p, nullptr);
  Ring& tx = p->tx;
  if (tx.count == 0) {
    p->transmitterIdle = true;
    return;
  }
  tx.readPos = tx.next(tx.readPos);
  --tx.count;
  if (tx.count == 0) {
    request(*p, COM_TX_DONE);
    p->transmitterIdle = true;
  } else {
    if (p->writeByte) p->writeByte(&tx.buffer[tx.readPos], p->driverHandle);
    p->transmitterIdle = false;
  }
}

void comportPollHandler(uint16_t port) {
  ComPort* p = openPort(port);
  if (!p || !p->ringMode()) return;
  // Bounded, so that a driver that keeps reporting ready bits cannot hold the caller for ever.
  for (uint32_t round = 0; round < 0x10000u; ++round) {
    uint32_t status = 0;
    {
      Critical guard;
      if (!readStatus(*p, &status)) return;
    }
    if ((status & (COM_STATUS_TX_READY | COM_STATUS_RX_READY)) == 0) return;
    if (status & COM_STATUS_TX_READY) comportTxHandler(port);
    if (status & COM_STATUS_RX_READY) comportRxHandler(port);
  }
}

void comportSetPrintLimits(size_t maxFormat, size_t maxText) {
  g_maxFormat = maxFormat;
  g_maxText = std::min(maxText, COMPORT_TEXT_LIMIT);
}

bool comportVprintf(uint16_t port, uint8_t waitFlag, const char* format, va_list args) {
  if (!openPort(port) || format == nullptr) return false;
  if (std::strlen(format) > g_maxFormat) return false;
  // Each print formats into its own buffer, so prints from several threads never share one.
  char text[COMPORT_TEXT_LIMIT + 2];
  const int n = std::vsnprintf(text, g_maxText + 1, format, args);
  if (n < 0) return false;
  const uint16_t length = uint16_t(std::min<size_t>(size_t(n), g_maxText));
  const bool ok = comportWrite(port, text, length);
  if (ok && waitFlag == 1) {
    // Wait until everything is sent; a transmitter that makes no progress for a second is
    // given up on rather than parking the caller for good.
    uint16_t last = comportTxPending(port);
    auto lastProgress = std::chrono::steady_clock::now();
    while (last != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const uint16_t now = comportTxPending(port);
      if (now < last) lastProgress = std::chrono::steady_clock::now();
      else if (std::chrono::steady_clock::now() - lastProgress > std::chrono::seconds(1)) break;
      last = now;
    }
  }
  return ok;
}

bool comportPrintf(uint16_t port, uint8_t waitFlag, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool ok = comportVprintf(port, waitFlag, format, args);
  va_end(args);
  return ok;
}
