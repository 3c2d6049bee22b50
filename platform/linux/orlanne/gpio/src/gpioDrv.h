// GPIO driver: the board's fixed signals (buzzer, relays, USB power and feedback, backlight,
// sense inputs, spare GPIOs) as sysfs value files opened by a platform mask, a scan thread that
// reports edges of four inputs to callbacks, and GPIO access by number.
#pragma once

#include "hw_drv/src/bool8.h"

#include <cstdint>

// Mask bits of gpioDrvInit, one per signal.
constexpr uint32_t GPIO_MASK_BRIDGE_ENABLE = 0x1;
constexpr uint32_t GPIO_MASK_BUZZER_LOW = 0x2;
constexpr uint32_t GPIO_MASK_BUZZER_HIGH = 0x4;
constexpr uint32_t GPIO_MASK_USB1_5VFB = 0x8;
constexpr uint32_t GPIO_MASK_USB1_STATUS = 0x10;
constexpr uint32_t GPIO_MASK_USB1_EN = 0x20;
constexpr uint32_t GPIO_MASK_USB2_5VFB = 0x40;
constexpr uint32_t GPIO_MASK_USB2_STATUS = 0x80;
constexpr uint32_t GPIO_MASK_AUTO_UPDATE = 0x400;
constexpr uint32_t GPIO_MASK_POWER_RELAY = 0x800;
constexpr uint32_t GPIO_MASK_POWER_BUTTON = 0x1000;
constexpr uint32_t GPIO_MASK_BACKLIGHT = 0x4000;
constexpr uint32_t GPIO_MASK_IGNITION = 0x8000;
constexpr uint32_t GPIO_MASK_IMPLEMENT_STATUS = 0x10000;
constexpr uint32_t GPIO_MASK_GPIO55_IN = 0x20000;
constexpr uint32_t GPIO_MASK_GPIO106 = 0x40000;
constexpr uint32_t GPIO_MASK_GPIO102 = 0x80000;
constexpr uint32_t GPIO_MASK_GPIO55_OUT = 0x100000;
constexpr uint32_t GPIO_MASK_GPIO64 = 0x200000;
constexpr uint32_t GPIO_MASK_GPIO136 = 0x400000;
constexpr uint32_t GPIO_MASK_GPIO105 = 0x800000;

// Called on the scan thread with the input's new level.
typedef void (*TGpioCallback)(uint8_t level);

void gpioDrvInit(uint32_t mask);
void gpioDrvInitExcept(uint32_t mask);
void gpioDrvInitAll();

void gpioDrvBuzzerLow(BOOL8 level);
void gpioDrvBuzzerHigh(BOOL8 level);
void gpioDrvPowerRelay(BOOL8 level);
void gpioDrvBridgeEnable(BOOL8 level);
void gpioDrvUSB1_EN(BOOL8 level);
void gpioDrvBacklightOn(BOOL8 level);
void gpioDrvSetGPIO55(BOOL8 level);
void gpioDrvSetGPIO64(BOOL8 level);
void gpioDrvSetGPIO106(BOOL8 level);
void gpioDrvSetGPIO136(BOOL8 level);
void gpioDrvSetGPIO102(BOOL8 level);
// false halts and powers off the terminal at once; true does nothing.
void gpioDrvSystemPower(BOOL8 level);

int gpioDrvReadUSB1_5VFB();
int gpioDrvReadUSB1_status();
int gpioDrvReadUSB2_5VFB();
int gpioDrvReadUSB2_status();
int gpioDrvReadAuto_update();
int gpioDrvReadPowerButtonSense();
int gpioDrvReadIgnitionSense();
int gpioDrvReadImplementStatus();
int gpioDrvReadGPIO55();
int gpioDrvReadGPIO105();

void gpioDrvWriteGPIO(int gpio, BOOL8 level);
BOOL8 gpioDrvReadGPIO(int gpio);
void gpioDrvToggleGPIO(int gpio);

void gpioDrvSetIgnitionSenseCallback(TGpioCallback callback);
void gpioDrvSetPowerButtonCallback(TGpioCallback callback);
void gpioDrvSetAutoUpdateCallback(TGpioCallback callback);
void gpioDrvSetImplementStatusCallback(TGpioCallback callback);

// The mask bits whose files were opened.
uint32_t gpioDrvOpenedMask();
// Stops the scan thread, closes every file and brings the driver back to its state at program
// start (tests).
void gpioDrvShutdown();
