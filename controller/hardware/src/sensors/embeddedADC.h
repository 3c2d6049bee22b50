// The board's analogue converter (ADC128S022 through IIO): the pressure input read continuously
// with missing-sensor supervision, and the supply-monitoring channels read on request.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "controller/hardware/src/iio/iioDevice.h"
#include "controller/hardware/src/notify/eventFifo.h"
#include "controller/hardware/src/notify/pulsaraError.h"
#include "controller/hardware/src/notify/subject.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

namespace Ardmoor {

// A thread of its own sets the converter up (channel 4 alone in the buffered scan) and then
// reads it round after round, each round paced by the buffer's 100 ms wait. The observer (the
// hardware platform) is notified once per queued event:
//   1  the pressure sensor is missing (41 consecutive readings at or below 366 counts); the
//      code-6 error record is in the list (popError) until resetAlarms;
//   2  a new pressure count (every reading above 366).
// GPIO 64 is not driven here: it belongs to the first boom network, whose worker drives it.
class EmbeddedADC : public Subject {
public:
  enum Event : int32_t { kEventSensorMissing = 1, kEventPressureCount = 2 };
  static constexpr int32_t kMissingThreshold = 366;     // counts; at or below: no sensor
  static constexpr int64_t kAlarmLowReadings = 41;
  static constexpr uint32_t kErrorSensorMissing = 6;
  static constexpr uint8_t kChannelMask = 0x10;         // channel 4, the pressure input
  static constexpr int kChannelCount = 8;
  static constexpr int32_t kPressureChannel = 4;

  explicit EmbeddedADC(Observer* observer);
  EmbeddedADC(const EmbeddedADC&) = delete;
  EmbeddedADC& operator=(const EmbeddedADC&) = delete;
  // Stops and joins the thread (within one buffer wait), then deletes the device.
  ~EmbeddedADC() override;

  int32_t popEvent();
  // The first record not handed out yet (marked handed out); empty when there is none.
  PulsaraError popError();
  // Empties the error list, then clears the low-reading count and the sensor-missing flag.
  void resetAlarms();
  // The last count above the threshold; 0 until the first.
  int32_t getPressureCount() const { return m_pressureCount.load(); }
  bool isSensorMissing() const { return m_sensorMissing.load(); }
  // True once the buffer is enabled and the thread reads.
  bool isReady() const { return m_ready.load(); }

  // Supply monitoring in millivolts at the board's terminals; 0 while the converter is not set up.
  int32_t getCAN3Voltage();
  int32_t getCAN2Voltage();
  int32_t getSupplyVoltage();
  int32_t getUSBVoltage();

  // Converter count to millivolts: 5000 mV reference over 4095 counts, input divider 5750/1000,
  // in single precision, truncated (1 count is about 7.02 mV, 4095 counts 28750 mV).
  static int32_t countToMillivolt(int32_t count);

  // One round's outcome as the thread takes it: the buffer read's result (0 data, 1 failure,
  // 2 time-out) and the first 16-bit value of the zeroed buffer. Public so that the sensor
  // supervision can be driven reading by reading.
  void processReading(int result, uint16_t sample);

  // Channel names, index 0 to 7; also the channels' names for single reads.
  static const char* channelName(int index);

private:
  static void* startRoutine(void* self);
  int threadRoutine();
  void maskADC(uint8_t mask);
  void readADC();
  int32_t readVoltage(int channel, const char* function);

  EventFifo m_events;
  PulsaraErrorList m_errors;  // guarded by m_mutex
  std::mutex m_mutex;
  threadfunc::TThreadHandle m_thread = 0;
  std::atomic<IIODevice*> m_device{nullptr};
  std::atomic<bool> m_ready{false};
  IIOScanElement m_channels[kChannelCount];
  int32_t m_enabledChannels = 0;
  std::atomic<int32_t> m_pressureCount{0};
  std::atomic<bool> m_running{true};
  std::atomic<bool> m_sensorMissing{false};
  // 64 bits: a sensor missing for months must not wrap the count.
  std::atomic<int64_t> m_lowReadings{0};
  uint64_t m_enableFailures = 0;
};

}  // namespace Ardmoor
