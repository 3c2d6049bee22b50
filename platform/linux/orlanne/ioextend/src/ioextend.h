// I/O-extender driver: the extender's register window "/dev/uio0", its 83 numbered I/Os (digital
// I/O, PWM channels and H-bridges, inputs, PWM-capable outputs, tristate controls, frequency
// inputs) and the raw register access of the register test commands.
#pragma once

#include "hw_drv/src/bool8.h"

#include <cstdint>

// Register blocks: numbers of the raw register operations and their offsets in the window.
constexpr int IOEXTEND_BLOCK_PWM = 1;
constexpr int IOEXTEND_BLOCK_FRQ = 2;
constexpr int IOEXTEND_BLOCK_DIO = 3;
constexpr int IOEXTEND_BLOCK_ID = 4;
constexpr uint32_t IOEXTEND_WINDOW_SIZE = 0x20000;
constexpr uint32_t IOEXTEND_ID_OFFSET = 0x0000;
constexpr uint32_t IOEXTEND_PWM_OFFSET = 0x2000;
constexpr uint32_t IOEXTEND_FRQ_OFFSET = 0x4000;
constexpr uint32_t IOEXTEND_DIO_OFFSET = 0x6000;

// Register offsets within their block.
constexpr uint16_t ID_VERSION = 0x00;
constexpr uint16_t ID_BUILDDATE = 0x04;
constexpr uint16_t PWM_GENCTRL = 0x00;
constexpr uint16_t PWM_PINVAL = 0x04;
constexpr uint16_t PWM_PERIOD0 = 0x10;  // + 0x10 per channel
constexpr uint16_t PWM_DUTY0 = 0x14;    // + 0x10 per channel
constexpr uint16_t FRQ_GENCTRL = 0x00;
constexpr uint16_t FRQ_IRQSTAT = 0x04;
constexpr uint16_t FRQ_PINVAL = 0x08;
constexpr uint16_t FRQ_CTRL0 = 0x10;  // + 0x10 per channel
constexpr uint16_t FRQ_DATA0 = 0x14;  // + 0x10 per channel
constexpr uint16_t DIO_DIR0 = 0x00;
constexpr uint16_t DIO_DIR1 = 0x04;
constexpr uint16_t DIO_IN0 = 0x10;
constexpr uint16_t DIO_IN1 = 0x14;
constexpr uint16_t DIO_OUT0 = 0x20;
constexpr uint16_t DIO_OUT1 = 0x24;

// I/O modes of ioextend_ioConfig.
constexpr int IOEXTEND_MODE_INPUT = 0;
constexpr int IOEXTEND_MODE_OUTPUT = 1;
constexpr int IOEXTEND_MODE_PWM = 2;
constexpr int IOEXTEND_MODE_FREQUENCY = 3;

// Called from ioextend_Update with the channel's measurement word and the user value.
typedef void (*TIoextendFrqCallback)(uint32_t measurement, uint32_t userValue);

struct TIoextendDate {
  uint8_t day;
  uint8_t month;
  uint16_t year;
};
struct TIoextendTime {
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
};

BOOL8 ioextend_Init();
void ioextend_Reset();
BOOL8 ioextend_ioConfig(int io, int mode, int slotTime, TIoextendFrqCallback callback, uint32_t userValue);
BOOL8 ioextend_ioSetSlotTime(int io, int slotTime);
BOOL8 ioextend_ioRead(int io);
BOOL8 ioextend_ioSet(int io, BOOL8 level);
BOOL8 ioextend_ioConfigPWM(int io, uint16_t frequency);
BOOL8 ioextend_ioSetPWMdutyCycle(int io, uint16_t dutyPerMille, BOOL8 flag);
BOOL8 ioextend_ioBridegeControl(int io, BOOL8 on);
BOOL8 ioextend_ioTristateControl(int io, BOOL8 on);
BOOL8 ioextend_ioConfigBridge(int ioA, int ioB, int ioC, int ioD, int pwmChannel, uint16_t frequency);
void ioextend_ioEnableFrequencyInputIrq(BOOL8 on);
void ioextend_Update();
BOOL8 ioextend_ioGetIrqStatus(int io, BOOL8* pending, uint32_t* status);
void ioextend_ioClearIrqReq(uint32_t mask);
BOOL8 ioextend_ioGetFrequencyData(int io, BOOL8 acknowledge, BOOL8* flagA, BOOL8* flagB, uint32_t* field9,
                                  uint32_t* field21);
void ioextend_ioInterpretFrequencyData(uint32_t measurement, BOOL8* flagA, BOOL8* flagB, uint32_t* field9,
                                       uint32_t* field21);
void ioextend_PrintFrequencyRegisters();
void ioextend_WriteRegister(int block, uint16_t offset, uint32_t value);
uint32_t ioextend_ReadRegister(int block, uint16_t offset);
BOOL8 ioextend_GetVersion(uint8_t* first, uint8_t* second, uint8_t* third);
BOOL8 ioextend_GetBuildDate(TIoextendDate* date, TIoextendTime* time);
const char* ioextend_GetInfoText();

// The I/O table's mode of an I/O (tests and diagnostics); -1 outside 0-83.
int ioextend_ioMode(int io);
// Unmaps the window and clears the module state as at program start (tests).
void ioextend_Shutdown();
