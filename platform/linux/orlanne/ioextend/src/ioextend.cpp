// I/O-extender driver: window mapping, I/O table, levels, PWM, bridges, frequency inputs and the
// raw register operations.
#include "platform/linux/orlanne/ioextend/src/ioextend.h"

#include "platform/linux/base/src/files/deviceRoot.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kIoCount = 84;  // entry 0 belongs to no I/O

struct TIoEntry {
  int32_t mode = IOEXTEND_MODE_INPUT;
  TIoextendFrqCallback callback = nullptr;
  uint32_t userValue = 0;
};

struct TIoextendState {
  bool open = false;
  int fd = -1;
  void* window = nullptr;
  volatile uint32_t* id = nullptr;
  volatile uint32_t* pwm = nullptr;
  volatile uint32_t* frq = nullptr;
  volatile uint32_t* dio = nullptr;
  TIoEntry io[kIoCount];
  uint32_t period[5] = {};
};

TIoextendState g;

volatile uint32_t* blockBase(int block) {
  switch (block) {
    case IOEXTEND_BLOCK_PWM: return g.pwm;
    case IOEXTEND_BLOCK_FRQ: return g.frq;
    case IOEXTEND_BLOCK_DIO: return g.dio;
    case IOEXTEND_BLOCK_ID: return g.id;
    default: return nullptr;
  }
}

// The register at a byte offset of a block; only called while the window is mapped.
volatile uint32_t& reg(volatile uint32_t* block, uint32_t offset) { return block[(offset & ~3u) / 4u]; }

void setBits(volatile uint32_t* block, uint32_t offset, uint32_t bits) { reg(block, offset) = reg(block, offset) | bits; }
void clearBits(volatile uint32_t* block, uint32_t offset, uint32_t bits) {
  reg(block, offset) = reg(block, offset) & ~bits;
}

// A driver used before its opening is a programming error of the caller: stop at once.
void validate(const char* message) {
  if (g.open) return;
  std::perror(message);
  std::exit(1);
}

bool isDigital(int io) { return io >= 1 && io <= 43; }
bool isPwmChannel(int io) { return io >= 44 && io <= 48; }
bool isPlainInput(int io) { return io >= 49 && io <= 54; }
bool isPwmOutput(int io) { return io >= 55 && io <= 64; }
bool isFrequency(int io) { return io >= 66 && io <= 83; }

// Direction, input and output registers and the bit of a digital I/O.
uint32_t dioBit(int io) { return io <= 30 ? 1u << (io - 1) : 1u << (io - 31); }
uint16_t dioDir(int io) { return io <= 30 ? DIO_DIR0 : DIO_DIR1; }
uint16_t dioIn(int io) { return io <= 30 ? DIO_IN0 : DIO_IN1; }
uint16_t dioOut(int io) { return io <= 30 ? DIO_OUT0 : DIO_OUT1; }
uint32_t pwmOutputBit(int io) { return 1u << (16 + io - 55); }
uint32_t frequencyBit(int io) { return 1u << (io - 66); }
uint16_t frequencyData(int io) { return uint16_t(FRQ_DATA0 + 0x10 * (io - 66)); }

// Switches a PWM channel or a PWM-capable output to the PWM signal.
bool switchToPwm(int io) {
  if (isPwmChannel(io)) {
    setBits(g.pwm, PWM_GENCTRL, 1u << (io - 44));
  } else if (isPwmOutput(io)) {
    setBits(g.pwm, PWM_GENCTRL, pwmOutputBit(io));
  } else {
    return false;
  }
  g.io[io].mode = IOEXTEND_MODE_PWM;
  return true;
}

// Modes 0 to 2: what each kind of I/O allows, and the register each needs changed.
bool setMode(int io, int mode) {
  bool ok = false;
  if (isDigital(io)) {
    if (mode == IOEXTEND_MODE_INPUT) {
      clearBits(g.dio, dioDir(io), dioBit(io));
      ok = true;
    } else if (mode == IOEXTEND_MODE_OUTPUT) {
      setBits(g.dio, dioDir(io), dioBit(io));
      ok = true;
    }
  } else if (io == 48) {
    ok = true;
  } else if (isPlainInput(io) || isFrequency(io)) {
    ok = mode == IOEXTEND_MODE_INPUT;
  } else if (isPwmOutput(io)) {
    if (mode == IOEXTEND_MODE_OUTPUT) {
      clearBits(g.pwm, PWM_GENCTRL, pwmOutputBit(io));
      ok = true;
    } else if (mode == IOEXTEND_MODE_PWM) {
      setBits(g.pwm, PWM_GENCTRL, pwmOutputBit(io));
      ok = true;
    }
  }
  if (ok) g.io[io].mode = mode;
  return ok;
}

void unmap() {
  if (g.window != nullptr) ::munmap(g.window, IOEXTEND_WINDOW_SIZE);
  if (g.fd >= 0) ::close(g.fd);
  g.window = nullptr;
  g.fd = -1;
  g.id = g.pwm = g.frq = g.dio = nullptr;
  g.open = false;
}

}  // namespace

BOOL8 ioextend_Init() {
  unmap();
  const int fd = ::open(filefunc::devicePath("/dev/uio0").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    std::perror("/dev/uio0: open");
    std::exit(1);
  }
  void* window = ::mmap(nullptr, IOEXTEND_WINDOW_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (window == MAP_FAILED) {
    std::perror("/dev/uio0: map");
    std::exit(1);
  }
  g.fd = fd;
  g.window = window;
  auto* bytes = static_cast<volatile uint8_t*>(window);
  g.id = reinterpret_cast<volatile uint32_t*>(bytes + IOEXTEND_ID_OFFSET);
  g.pwm = reinterpret_cast<volatile uint32_t*>(bytes + IOEXTEND_PWM_OFFSET);
  g.frq = reinterpret_cast<volatile uint32_t*>(bytes + IOEXTEND_FRQ_OFFSET);
  g.dio = reinterpret_cast<volatile uint32_t*>(bytes + IOEXTEND_DIO_OFFSET);
  g.open = true;
  return 1;
}

void ioextend_Reset() {
  if (!g.open) return;
  reg(g.pwm, PWM_GENCTRL) = 0;
  reg(g.pwm, PWM_PINVAL) = 0;
  for (uint32_t n = 0; n < 5; ++n) {
    reg(g.pwm, PWM_PERIOD0 + 0x10 * n) = 0;
    reg(g.pwm, PWM_DUTY0 + 0x10 * n) = 0;
  }
  reg(g.frq, FRQ_GENCTRL) = 0;
  reg(g.frq, FRQ_IRQSTAT) = 0;
  reg(g.frq, FRQ_PINVAL) = 0;
  for (uint32_t n = 0; n < 18; ++n) {
    reg(g.frq, FRQ_CTRL0 + 0x10 * n) = 0;
    reg(g.frq, FRQ_DATA0 + 0x10 * n) = 0;
  }
  for (uint16_t offset : {DIO_DIR0, DIO_DIR1, DIO_IN0, DIO_IN1, DIO_OUT0, DIO_OUT1}) reg(g.dio, offset) = 0;
}

BOOL8 ioextend_ioConfig(int io, int mode, int slotTime, TIoextendFrqCallback callback, uint32_t userValue) {
  validate("Validate failed: ioextend_ioConfig()");
  switch (mode) {
    case IOEXTEND_MODE_INPUT:
    case IOEXTEND_MODE_OUTPUT:
      return setMode(io, mode) ? 1 : 0;
    case IOEXTEND_MODE_PWM:
      return setMode(io, mode) && switchToPwm(io) ? 1 : 0;
    case IOEXTEND_MODE_FREQUENCY: {
      const BOOL8 ok = ioextend_ioSetSlotTime(io, slotTime);
      if (ok) {
        clearBits(g.frq, FRQ_IRQSTAT, frequencyBit(io));
        setBits(g.frq, FRQ_GENCTRL, frequencyBit(io));
        g.io[io].callback = callback;
        g.io[io].userValue = userValue;
      }
      return ok;
    }
    default:
      return 0;
  }
}

BOOL8 ioextend_ioSetSlotTime(int io, int slotTime) {
  validate("Validate failed: ioextend_ioSetSlotTime()");
  if (slotTime < 2 || slotTime > 400 || !isFrequency(io)) return 0;
  reg(g.frq, FRQ_CTRL0 + 0x10 * uint32_t(io - 66)) = uint32_t(slotTime);
  return 1;
}

BOOL8 ioextend_ioRead(int io) {
  validate("Validate failed: ioextend_ioRead()");
  if (isDigital(io)) {
    if (g.io[io].mode != IOEXTEND_MODE_INPUT) return 0;
    return (reg(g.dio, dioIn(io)) & dioBit(io)) != 0 ? 1 : 0;
  }
  // The frequency inputs read inverted.
  if (isFrequency(io)) return (reg(g.frq, FRQ_PINVAL) & frequencyBit(io)) == 0 ? 1 : 0;
  if (isPlainInput(io)) return (reg(g.pwm, PWM_PINVAL) & (1u << (io - 49))) != 0 ? 1 : 0;
  return 0;
}

BOOL8 ioextend_ioSet(int io, BOOL8 level) {
  validate("Validate failed: ioextend_ioSet()");
  if (isDigital(io) && g.io[io].mode == IOEXTEND_MODE_OUTPUT) {
    if (level) setBits(g.dio, dioOut(io), dioBit(io));
    else clearBits(g.dio, dioOut(io), dioBit(io));
    return 1;
  }
  if (isPwmOutput(io) && g.io[io].mode == IOEXTEND_MODE_OUTPUT) {
    if (level) setBits(g.pwm, PWM_PINVAL, pwmOutputBit(io));
    else clearBits(g.pwm, PWM_PINVAL, pwmOutputBit(io));
    return 1;
  }
  return 0;
}

BOOL8 ioextend_ioConfigPWM(int io, uint16_t frequency) {
  validate("Validate failed: ioextend_ioConfigPWM()");
  if (!isPwmChannel(io)) return 0;
  const uint32_t highest = io == 48 ? 15000u : 1500u;
  uint32_t period = 0;
  // Out of range gives period 0, which stops the channel's signal.
  if (frequency >= 25 && frequency <= highest) period = uint32_t(15000000.0f / float(frequency) + 0.5f);
  if (g.io[io].mode != IOEXTEND_MODE_PWM) switchToPwm(io);
  const uint32_t n = uint32_t(io - 44);
  reg(g.pwm, PWM_PERIOD0 + 0x10 * n) = period;
  g.period[n] = period;
  return 1;
}

BOOL8 ioextend_ioSetPWMdutyCycle(int io, uint16_t dutyPerMille, BOOL8 flag) {
  validate("Validate failed: ioextend_ioSetPWMdutyCycle()");
  if (!isPwmChannel(io)) return 0;
  const uint32_t n = uint32_t(io - 44);
  const uint32_t product = uint32_t(dutyPerMille) * g.period[n];
  uint32_t value = uint32_t(double(product) / 1000.0 + 0.5);
  if (flag) value |= 0x80000000u;
  if (g.io[io].mode != IOEXTEND_MODE_PWM) return 0;
  reg(g.pwm, PWM_DUTY0 + 0x10 * n) = value;
  return 1;
}

BOOL8 ioextend_ioBridegeControl(int io, BOOL8 on) {
  validate("Validate failed: ioextend_ioBridegeControl()");
  uint32_t bit;
  if (io == 44 || io == 45) bit = 1u << 8;
  else if (io == 46 || io == 47) bit = 1u << 9;
  else return 0;
  if (on) setBits(g.pwm, PWM_GENCTRL, bit);
  else clearBits(g.pwm, PWM_GENCTRL, bit);
  return 1;
}

BOOL8 ioextend_ioTristateControl(int io, BOOL8 on) {
  validate("Validate failed: ioextend_ioTristateControl()");
  uint32_t bit;
  if (io == 64) bit = 1u << 13;
  else if (io == 65) bit = 1u << 14;
  else if (io == 59) bit = 1u << 12;
  else return 0;
  // The bit disables the driver: "on" clears it.
  if (on) clearBits(g.pwm, PWM_GENCTRL, bit);
  else setBits(g.pwm, PWM_GENCTRL, bit);
  return 1;
}

BOOL8 ioextend_ioConfigBridge(int ioA, int ioB, int ioC, int ioD, int pwmChannel, uint16_t frequency) {
  // Every step runs even after one failed, so the bridge ends in a known configuration.
  bool ok = ioextend_ioConfig(ioA, IOEXTEND_MODE_PWM, 0, nullptr, 0) != 0;
  ok = (ioextend_ioConfig(ioB, IOEXTEND_MODE_PWM, 0, nullptr, 0) != 0) && ok;
  ok = (ioextend_ioConfig(ioC, IOEXTEND_MODE_OUTPUT, 0, nullptr, 0) != 0) && ok;
  ok = (ioextend_ioConfig(ioD, IOEXTEND_MODE_OUTPUT, 0, nullptr, 0) != 0) && ok;
  ok = (ioextend_ioConfigPWM(pwmChannel, frequency) != 0) && ok;
  ok = (ioextend_ioBridegeControl(pwmChannel, 1) != 0) && ok;
  ok = (ioextend_ioSet(ioC, 1) != 0) && ok;
  ok = (ioextend_ioSet(ioD, 1) != 0) && ok;
  return ok ? 1 : 0;
}

void ioextend_ioEnableFrequencyInputIrq(BOOL8 on) {
  validate("Validate failed: ioextend_ioEnableFrequencyInputIrq()");
  if (on) setBits(g.frq, FRQ_GENCTRL, 1u << 31);
  else clearBits(g.frq, FRQ_GENCTRL, 1u << 31);
}

void ioextend_Update() {
  validate("Validate failed: ioextend_Update()");
  for (int io = 66; io <= 83; ++io) {
    const TIoEntry& entry = g.io[io];
    if (entry.callback == nullptr || (reg(g.frq, FRQ_IRQSTAT) & frequencyBit(io)) == 0) continue;
    const uint32_t measurement = reg(g.frq, frequencyData(io));
    reg(g.frq, FRQ_IRQSTAT) = frequencyBit(io);
    entry.callback(measurement, entry.userValue);
  }
}

BOOL8 ioextend_ioGetIrqStatus(int io, BOOL8* pending, uint32_t* status) {
  validate("Validate failed: ioextend_ioGetIrqStatus()");
  const uint32_t word = reg(g.frq, FRQ_IRQSTAT);
  if (status != nullptr) *status = word;
  if (!isFrequency(io)) return 0;
  if (pending != nullptr) *pending = (word & frequencyBit(io)) != 0 ? 1 : 0;
  return 1;
}

void ioextend_ioClearIrqReq(uint32_t mask) {
  validate("Validate failed: ioextend_ioClearIrqReq()");
  reg(g.frq, FRQ_IRQSTAT) = reg(g.frq, FRQ_IRQSTAT) | mask;
}

BOOL8 ioextend_ioGetFrequencyData(int io, BOOL8 acknowledge, BOOL8* flagA, BOOL8* flagB, uint32_t* field9,
                                  uint32_t* field21) {
  validate("Validate failed: ioextend_ioGetFrequencyData()");
  if (!isFrequency(io)) {
    if (flagA != nullptr) *flagA = 0;
    if (flagB != nullptr) *flagB = 0;
    if (field9 != nullptr) *field9 = 0;
    if (field21 != nullptr) *field21 = 0;
    return 0;
  }
  const uint32_t measurement = reg(g.frq, frequencyData(io));
  if (acknowledge) reg(g.frq, FRQ_IRQSTAT) = reg(g.frq, FRQ_IRQSTAT) | frequencyBit(io);
  ioextend_ioInterpretFrequencyData(measurement, flagA, flagB, field9, field21);
  return 1;
}

void ioextend_ioInterpretFrequencyData(uint32_t measurement, BOOL8* flagA, BOOL8* flagB, uint32_t* field9,
                                       uint32_t* field21) {
  validate("Validate failed: ioextend_ioInterpretFrequencyData()");
  if (flagA != nullptr) *flagA = (measurement >> 31) & 1u;
  if (flagB != nullptr) *flagB = (measurement >> 30) & 1u;
  if (field9 != nullptr) *field9 = measurement & 0x1FFu;
  if (field21 != nullptr) *field21 = (measurement >> 9) & 0x1FFFFFu;
}

void ioextend_PrintFrequencyRegisters() {
  auto value = [](uint16_t offset) -> unsigned long { return ioextend_ReadRegister(IOEXTEND_BLOCK_FRQ, offset); };
  std::printf("FRQ: FRQ_GENCTRL = %8lx,FRQ_IRQSTAT = %8lx,FRQ_PINVAL = %8lx, FRQ_CTRL13 = %8lx, FRQ_DATA13 = %8lx, "
              "FRQ_CTRL14 = %8lx, FRQ_DATA14 = %8lx\n\r",
              value(0x00), value(0x04), value(0x08), value(0xE0), value(0xE4), value(0xF0), value(0xF4));
}

void ioextend_WriteRegister(int block, uint16_t offset, uint32_t value) {
  volatile uint32_t* base = g.open ? blockBase(block) : nullptr;
  if (base != nullptr) reg(base, offset) = value;
}

uint32_t ioextend_ReadRegister(int block, uint16_t offset) {
  volatile uint32_t* base = g.open ? blockBase(block) : nullptr;
  return base != nullptr ? reg(base, offset) : 0;
}

BOOL8 ioextend_GetVersion(uint8_t* first, uint8_t* second, uint8_t* third) {
  if (!g.open) return 0;
  const uint32_t version = reg(g.id, ID_VERSION);
  if (first != nullptr) *first = uint8_t((version >> 11) & 0x1Fu);
  if (second != nullptr) *second = uint8_t((version >> 5) & 0x3Fu);
  if (third != nullptr) *third = uint8_t(version & 0x1Fu);
  return first != nullptr && second != nullptr && third != nullptr ? 1 : 0;
}

BOOL8 ioextend_GetBuildDate(TIoextendDate* date, TIoextendTime* time) {
  if (!g.open) return 0;
  const uint32_t word = reg(g.id, ID_BUILDDATE);
  if (date != nullptr) {
    date->day = uint8_t((word >> 26) & 0x1Fu);
    date->month = uint8_t((word >> 22) & 0x0Fu);
    date->year = uint16_t(((word >> 16) & 0x3Fu) + 2000u);
  }
  if (time != nullptr) {
    time->hour = uint8_t((word >> 6) & 0x1Fu);
    time->minute = uint8_t(word & 0x3Fu);
    time->second = 0;
  }
  return 1;
}

const char* ioextend_GetInfoText() { return "unsupported"; }

int ioextend_ioMode(int io) { return io >= 0 && io < kIoCount ? g.io[io].mode : -1; }

void ioextend_Shutdown() {
  unmap();
  for (TIoEntry& entry : g.io) entry = TIoEntry{};
  for (uint32_t& period : g.period) period = 0;
}
