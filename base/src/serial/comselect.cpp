// Service port selection: start-up window, start-sequence detection and the text-command recogniser.
#include "base/src/serial/comselect.h"

#include "base/src/debuglog/cdebug.h"
#include "base/src/serial/comport.h"
#include "base/src/serial/serialLink.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

#include <cstring>

namespace {

struct Identification {
  uint16_t idA = 0;
  uint16_t idB = 0;
  uint32_t idC = 0;
  const char* const* texts = nullptr;
  ComselectIdentAction action = nullptr;
};

uint32_t g_port = 0;
uint32_t g_state = COMSELECT_DETECT;
uint32_t g_nextState = COMSELECT_DETECT;
bool g_windowOpen = true;
int32_t g_windowDeadline = COMSELECT_WINDOW_MS;
bool g_initialised = false;
uint16_t g_commandState = 0;
uint8_t g_history[6] = {};
uint16_t g_channelMask = 1;
ComselectSessionHandler g_sessionHandler = nullptr;
ComselectCommandHandler g_commandHandler = nullptr;
Identification g_ident;
ComselectMonitorCommand g_monitorCommand = nullptr;
bool g_protocolEnabled = true;

uint16_t port16() { return uint16_t(g_port); }

bool startSequenceSeen() {
  const uint8_t* h = g_history;
  return h[0] == 0x00 && h[1] == 0x00 && h[2] == 0x01 && uint32_t(h[4]) + 256u * h[5] == uint32_t(h[3]) + 1u;
}

void recognise(uint8_t byte) {
  switch (g_commandState) {
    case 0:
      switch (byte) {
        case 'a': g_commandState = 20; break;
        case 'b': g_commandState = 120; break;
        case 'c': g_commandState = 130; break;
        case 'p': g_commandState = 110; break;
        case 's': g_commandState = 100; break;
        default: break;
      }
      break;
    case 20:
      if (g_commandHandler == nullptr || g_commandHandler(byte)) g_commandState = 0;
      break;
    case 100: g_commandState = byte == 'd' ? 101 : 0; break;
    case 101:
      if (byte >= '0' && byte <= '9') comselectSendIdentification(uint16_t(byte - '0' + 1));
      else if (byte == 'i') comselectSendIdentification(0);
      g_commandState = 0;
      break;
    case 110: g_commandState = byte == 'i' ? 111 : 0; break;
    case 111: g_commandState = byte == 'n' ? 112 : 0; break;
    case 112:
      if (byte == 'g') comportPrintf(port16(), 0, "PING\r\n");
      g_commandState = 0;
      break;
    case 120: g_commandState = byte == 'a' ? 121 : 0; break;
    case 121: g_commandState = byte == 'u' ? 122 : 0; break;
    case 122: g_commandState = byte == 'd' ? 123 : 0; break;
    case 123:
      if (byte >= '1' && byte <= '5') comportSetParameters(port16(), uint32_t(byte - '1' + 3), 3, 2, 0);
      g_commandState = 0;
      break;
    case 130: g_commandState = byte == 'd' ? 131 : 0; break;
    case 131:  // the CAN frame monitor commands belong to the multiplexer's build
      if (g_monitorCommand != nullptr) g_monitorCommand(byte);
      g_commandState = 0;
      break;
    default: g_commandState = 0; break;
  }
}

}  // namespace

void comselectInit(uint32_t port) {
  CDEBUG_LOGF(LEV_DEBUG, "cInit", "comselectInit com = %d", int(port));
  g_port = port;
  serialLinkOpen(port16());
  if (!g_initialised) {
    g_windowDeadline = int32_t(rtkTimeMs()) + COMSELECT_WINDOW_MS;
    serialLinkRegisterHandler(serialLinkConnectHandler);
    serialLinkRegisterHandler(serialLinkFileHandler);
    g_initialised = true;
  }
}

void comselectResetForTest() {
  g_state = COMSELECT_DETECT;
  g_nextState = COMSELECT_DETECT;
  g_windowOpen = true;
  g_windowDeadline = int32_t(rtkTimeMs()) + COMSELECT_WINDOW_MS;
  g_commandState = 0;
  std::memset(g_history, 0, sizeof g_history);
  g_channelMask = 1;
  g_sessionHandler = nullptr;
  g_commandHandler = nullptr;
  g_ident = Identification{};
  g_monitorCommand = nullptr;
  g_protocolEnabled = true;
  serialLinkResetForTest();
}

uint32_t comselectDetect(bool reset, bool startOnly) {
  if (reset) g_commandState = 0;
  uint32_t result = 0;
  while (comportAvailable(port16()) > 0) {
    const uint8_t byte = comportGetChar(port16());
    std::memmove(g_history, g_history + 1, sizeof g_history - 1);
    g_history[sizeof g_history - 1] = byte;
    if (startSequenceSeen()) {
      result = 1;
      // The rest of the input belongs to the protocol.
      break;
    }
    if (!startOnly) recognise(byte);
  }
  return result;
}

void comselectPoll() {
  switch (g_state) {
    case COMSELECT_PROTOCOL:
      if (g_protocolEnabled) serialLinkPoll();
      break;
    case COMSELECT_EXTERNAL:
      if (g_sessionHandler) g_sessionHandler(g_port);
      break;
    default:
      if (g_windowOpen) {
        if (int32_t(rtkTimeMs() - uint32_t(g_windowDeadline)) > 0) {
          g_windowOpen = false;
          g_state = g_nextState;
        } else {
          g_state = comselectDetect(false, g_nextState != 0);
        }
      } else {
        g_state = comselectDetect(false, false);
      }
      break;
  }
}

bool comselectIsIdle() { return g_state == COMSELECT_DETECT && g_nextState == COMSELECT_DETECT; }

uint32_t comselectGetState() { return g_state; }

bool comselectWrite(const void* data, uint16_t length) {
  if (!comselectIsIdle()) return false;
  return comportWrite(port16(), data, length);
}

void comselectSetMask(uint16_t mask) { g_channelMask = mask; }

uint16_t comselectGetMask() { return g_channelMask; }

bool comselectVprintfMask(uint8_t waitFlag, uint16_t mask, const char* format, va_list args) {
  if (!comselectIsIdle() || (mask & g_channelMask) == 0) return true;
  return comportVprintf(port16(), waitFlag, format, args);
}

bool comselectPrintfMask(uint8_t waitFlag, uint16_t mask, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool ok = comselectVprintfMask(waitFlag, mask, format, args);
  va_end(args);
  return ok;
}

bool comselectPrintf(uint8_t waitFlag, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool ok = comselectVprintfMask(waitFlag, 1, format, args);
  va_end(args);
  return ok;
}

void comselectSendIdentification(uint16_t n) {
  if (g_ident.idA == 0 || g_ident.idB == 0 || g_ident.action == nullptr) return;
  if (n >= 1 && n <= 10) {
    g_ident.action(uint16_t(n - 1));
    return;
  }
  if (n != 0) return;
  uint8_t frame[256];
  size_t at = 0;
  frame[at++] = 0x02;
  frame[at++] = 0x01;
  frame[at++] = 0;  // length, filled in below
  frame[at++] = uint8_t(g_ident.idA);
  frame[at++] = uint8_t(g_ident.idA >> 8);
  frame[at++] = uint8_t(g_ident.idB);
  frame[at++] = uint8_t(g_ident.idB >> 8);
  for (int shift = 0; shift < 32; shift += 8) frame[at++] = uint8_t(g_ident.idC >> shift);
  for (size_t i = 0; g_ident.texts != nullptr && i < 10 && g_ident.texts[i] != nullptr; ++i) {
    const size_t length = std::strlen(g_ident.texts[i]);
    if (at + length > 253) break;
    std::memcpy(&frame[at], g_ident.texts[i], length + 1);
    at += length + 1;
  }
  frame[2] = uint8_t(at - 3);
  uint8_t sum = 0;
  for (size_t i = 0; i < at; ++i) sum = uint8_t(sum + frame[i]);
  frame[at++] = sum;
  comportWrite(port16(), frame, uint16_t(at));
}

void comselectSetIdentification(uint16_t idA, uint16_t idB, uint32_t idC, const char* const* texts,
                                ComselectIdentAction action) {
  g_ident = Identification{idA, idB, idC, texts, action};
}

void comselectSetSessionHandler(ComselectSessionHandler handler) { g_sessionHandler = handler; }

void comselectSetCommandHandler(ComselectCommandHandler handler) { g_commandHandler = handler; }

void comselectSetPort(uint32_t port) { g_port = port; }

bool comselectSetMode(uint32_t mode) {
  if (mode >= 3) return false;
  g_nextState = mode;
  if (!g_windowOpen) g_state = mode;
  return true;
}

void comselectSetMonitorCommand(ComselectMonitorCommand handler) { g_monitorCommand = handler; }

void comselectSetProtocolEnabled(bool enabled) { g_protocolEnabled = enabled; }
