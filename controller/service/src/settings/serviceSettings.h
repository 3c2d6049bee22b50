// The controller service's 35 persistent settings: one file each, "Persistent" + prefix + key,
// in the storage configuration folder, written 100 ms after a change (10 s at the latest).
//
// Each setting has one rule (settingChecks.h), which its setter applies to a request and its file
// meets when it is read back: the values it holds, wide enough for every peer that sets it, and
// for the target and nozzle pressure ranges, which one request sets whole, the order of their
// ends. A stored value outside its setting's values is named in the log and replaced by its
// default, which is written again; a pair out of order has its high end replaced.
#pragma once

#include <string>
#include <vector>

#include "base/src/settings/persistentValue.h"
#include "controller/base/src/settings/persistentArray.h"
#include "controller/base/src/settings/persistentOrientation.h"

namespace Ardmoor {

// The process-wide settings prefix, "Ardmoor_A_" at program start. Each set of settings takes the
// current prefix and moves its second-to-last character on (A becomes B), so that a second
// service object in the same process keeps files of its own.
std::string claimSettingsPrefix();
std::string currentSettingsPrefix();

struct ServiceSettings {
  static constexpr int kDelay = 100;
  static constexpr int kMaximumDelay = 10000;
  // The order rules of the two ranges that one request sets whole (inOrder, settingChecks.h): a
  // nozzle pressure limit of 0 is no limit, the regulation takes the range only with both ends.
  static constexpr bool kTargetRangeZeroIsNoLimit = false;
  static constexpr bool kNozzleRangeZeroIsNoLimit = true;

  ServiceSettings();
  ServiceSettings(const ServiceSettings&) = delete;
  ServiceSettings& operator=(const ServiceSettings&) = delete;

  const std::string prefix;
  // In creation order (destroyed in the reverse one).
  PersistentValue<bool> turnCompensationActive;
  PersistentValue<unsigned int> lowVoltageLimit;
  PersistentValue<unsigned int> highVoltageLimit;
  PersistentValue<unsigned int> lowCurrentLimit;
  PersistentValue<unsigned int> highCurrentLimit;
  PersistentValue<unsigned int> nozzleSpacing;
  PersistentValue<unsigned int> pressureSensorMax;
  PersistentValue<unsigned int> minDutyCycle;
  PersistentValue<unsigned int> maxDutyCycle;
  PersistentValue<unsigned int> targetPressure;
  PersistentValue<unsigned int> pressureRangeMin;
  PersistentValue<unsigned int> pressureRangeMax;
  PersistentValue<unsigned int> targetDutyCycle;
  PersistentValue<unsigned int> controlHoldDelay;
  PersistentValue<unsigned int> coarseGain;
  PersistentValue<unsigned int> fineGain;
  PersistentValue<unsigned int> proportionalGain;
  PersistentValue<unsigned int> integralGain;
  PersistentValue<unsigned int> derivativeGain;
  PersistentValue<unsigned int> pwmFrequency;
  PersistentValue<unsigned int> onPulseDuration;
  PersistentValue<unsigned int> holdCurrentFreq;
  PersistentValue<unsigned int> holdCurrentDutyCycle;
  PersistentValue<unsigned int> phaseOffset;
  PersistentValue<unsigned int> pwmOffTime;
  PersistentValue<unsigned int> jumpPoint;
  PersistentValue<Pulsara::Orientation> orientation;
  // One entry per boom, indexed by boom number.
  PersistentArray<unsigned short> sectionCount;
  PersistentArray<std::vector<unsigned short>> locationsPerSection;
  // Device kinds of the first boom's left and right network and of the hardware platform.
  PersistentArray<unsigned short> boomNetConfig1;
  PersistentArray<unsigned short> boomNetConfig2;
  PersistentArray<unsigned short> platformDevConfig;
  PersistentValue<unsigned int> nozzlePressureMin;
  PersistentValue<unsigned int> nozzlePressureMax;
  // The key holds nine blanks after "KeepFlow", and so does its file name.
  PersistentValue<bool> keepFlow;
};

}  // namespace Ardmoor
