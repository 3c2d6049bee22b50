// Analogue-converter driver: channel table, IIO buffer switch, reader task and pick-up.
#include "hw_drv/src/adc128s.h"

#include "platform/linux/base/src/files/deviceRoot.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"
#include "sw_drv/RTkernel/linux/src/threadfunc.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

const char* const kDeviceFolders[] = {"/sys/devices/platform/omap2_mcspi.2/spi_master/spi2/spi2.0/iio:device0/"};

const char* const kChannelFiles[ADC128S_CHANNELS] = {
    "in_voltage0_GND_raw",          "in_voltage1_PLUS_12V_OUT_CAN3_raw", "in_voltage2_PLUS_12V_OUT_CAN2_raw",
    "in_voltage3_PLUS_12V_raw",     "in_voltage4_PRESSURE_IN_raw",       "in_voltage5_USB2_PWR_raw",
    "in_voltage6_GND_raw",          "in_voltage7_GND_raw"};

struct TChannel {
  int32_t period = 0;
  int32_t due = 0;
  uint16_t value = 0;
  int16_t lastPicked = -1;
  TAdc128sCallback callback = nullptr;
  uint32_t argument = 0;
  FILE* file = nullptr;
  uint16_t device = 0;
};

struct TAdcState {
  std::mutex lock;  // the table lock: every record change and every pick-up
  TChannel channels[ADC128S_CHANNELS];
  bool initialised = false;
  bool noHardware = false;
  threadfunc::TThreadHandle task = 0;
  // The task's sleep, cut short to stop it or to take a newly configured channel's due time.
  std::mutex sleepLock;
  std::condition_variable wake;
  bool stop = false;
  bool rescan = false;
};

TAdcState& adc() {
  static TAdcState state;
  return state;
}

std::string channelPath(const TChannel& channel, int number) {
  return filefunc::devicePath(std::string(kDeviceFolders[channel.device]) + kChannelFiles[number]);
}

void disableBuffer() {
  const std::string path = filefunc::devicePath(std::string(kDeviceFolders[0]) + "buffer/enable");
  FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) {
    std::fprintf(stderr, "Can't open 'buffer/enable' file for output.\n");
    return;
  }
  std::fprintf(out, "0\n");
  std::fclose(out);
}

// Closes every channel file and clears the table; the caller holds the table lock.
void resetChannels(TAdcState& s) {
  for (TChannel& channel : s.channels) {
    if (channel.file != nullptr) std::fclose(channel.file);
    channel = TChannel{};
  }
}

// Up to 10 characters from the file's start in one read (the task samples every channel a
// hundred times a second, so each sample costs one system call).
uint16_t readSample(FILE* file) {
  char text[11] = {};
  const ssize_t n = ::pread(fileno(file), text, 10, 0);
  text[n > 0 ? n : 0] = '\0';
  return static_cast<uint16_t>(std::strtol(text, nullptr, 10));
}

// Sleeps ms on the monotonic clock unless the driver is being stopped or a channel was set up
// meanwhile; false once it is stopped.
bool pause(int32_t ms) {
  TAdcState& s = adc();
  std::unique_lock<std::mutex> guard(s.sleepLock);
  s.wake.wait_for(guard, std::chrono::milliseconds(ms), [&s] { return s.stop || s.rescan; });
  s.rescan = false;
  return !s.stop;
}

void* adc128sTask(void*) {
  TAdcState& s = adc();
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(s.sleepLock);
      if (s.stop) break;
    }
    int32_t now = rtkTimeMs();
    int32_t next = now + 1000;
    for (int number = 0; number < ADC128S_CHANNELS; ++number) {
      TChannel& channel = s.channels[number];
      int32_t period;
      int32_t due;
      FILE* file;
      {
        std::lock_guard<std::mutex> guard(s.lock);
        period = channel.period;
        due = channel.due;
        file = channel.file;
      }
      if (period == 0) continue;
      if (rtkTimeMsDiff(due, now) <= 0) {
        due = now + period;
        if (file == nullptr && !s.noHardware) {
          std::lock_guard<std::mutex> guard(s.lock);
          const std::string path = channelPath(channel, number);
          channel.file = std::fopen(path.c_str(), "r");
          if (channel.file == nullptr) std::printf("Can't open file %s\n", path.c_str());
          file = channel.file;
        }
        const uint16_t sample = file != nullptr ? readSample(file) : 0;
        TAdc128sCallback callback;
        uint32_t argument;
        {
          std::lock_guard<std::mutex> guard(s.lock);
          channel.due = due;
          channel.value = sample;
          callback = channel.callback;
          argument = channel.argument;
        }
        if (callback != nullptr) callback(argument, sample);
      }
      if (rtkTimeMsDiff(due, next) < 0) next = due;
    }
    now = rtkTimeMs();
    const int32_t left = rtkTimeMsDiff(next, now);
    if (left > 0 && !pause(left)) break;
  }
  return nullptr;
}

}  // namespace

void adc128sNoHardware() {
  TAdcState& s = adc();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.initialised) s.noHardware = true;
}

BOOL8 adc128sInit(uint16_t, uint16_t) {
  TAdcState& s = adc();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    resetChannels(s);
  }
  disableBuffer();
  {
    std::lock_guard<std::mutex> guard(s.sleepLock);
    s.stop = false;
  }
  if (s.task == 0) s.task = threadfunc::ThreadCreate(90, &adc128sTask, nullptr, 0, __FILE__, __LINE__, "adc128sTask");
  std::lock_guard<std::mutex> guard(s.lock);
  s.initialised = true;
  return 1;
}

BOOL8 adc128sConfig(int channel, int periodMs, TAdc128sCallback callback, uint32_t argument) {
  if (channel < 0 || channel >= ADC128S_CHANNELS) return 0;
  TAdcState& s = adc();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.initialised) {
      std::perror("Validate failed: adc128sConfig()");
      std::exit(1);
    }
    TChannel& record = s.channels[channel];
    record.period = periodMs;
    record.due = rtkTimeMs() + periodMs;
    record.callback = callback;
    record.argument = argument;
  }
  // The task may be in a long sleep planned before this channel had a period (up to a second
  // when no channel had one): let it plan again, so the channel is sampled from now on.
  {
    std::lock_guard<std::mutex> guard(s.sleepLock);
    s.rescan = true;
  }
  s.wake.notify_all();
  return 1;
}

BOOL8 adc128sRead(int channel, uint16_t* value) {
  if (channel < 0 || channel >= ADC128S_CHANNELS || value == nullptr) return 0;
  TAdcState& s = adc();
  std::lock_guard<std::mutex> guard(s.lock);
  TChannel& record = s.channels[channel];
  *value = record.value;
  const bool changed = static_cast<int16_t>(record.value) != record.lastPicked;
  record.lastPicked = static_cast<int16_t>(record.value);
  return changed ? 1 : 0;
}

const char* adc128sChannelFile(int channel) {
  return channel >= 0 && channel < ADC128S_CHANNELS ? kChannelFiles[channel] : "";
}

void adc128sShutdown() {
  TAdcState& s = adc();
  {
    std::lock_guard<std::mutex> guard(s.sleepLock);
    s.stop = true;
  }
  s.wake.notify_all();
  if (s.task != 0) threadfunc::threadJoin(s.task);
  s.task = 0;
  std::lock_guard<std::mutex> guard(s.lock);
  resetChannels(s);
  s.initialised = false;
  s.noHardware = false;
}
