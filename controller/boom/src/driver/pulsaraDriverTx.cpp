// The nozzle driver's transmit thread: one transmit task at a time turned into frames of the
// nozzle-module protocol, with the rule that only the bus reset and numbering reach the bus before
// the bus end is known.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/src/debuglog/cdebug.h"
#include "controller/boom/src/driver/pulsaraDriver.h"

namespace Ardmoor {

using namespace NozzleProtocol;

void PulsaraDriver::send(const can_frame& frame) {
  if (!m_socket) return;
  const uint8_t cmd = frame.data[0];
  if (cmd != CmdBusReset && cmd != CmdNumber && !busEndSeen()) return;
  libbase::TCanResult result;
  for (;;) {
    result = m_socket->write(frame);
    if (result == libbase::TCanResult::NoBuffers) threadfunc::sleep(10);
    const bool retry = result == libbase::TCanResult::NoBuffers ||
                       (result == libbase::TCanResult::Failed && m_socket->lastError() == EINTR);
    if (!retry || !m_running.load()) break;
  }
  if (result == libbase::TCanResult::Short) {
    std::fprintf(stderr, "PulsaraDriver: write: unexpected number of bytes written\n");
  } else if (result != libbase::TCanResult::Ok && result != libbase::TCanResult::NoBuffers) {
    std::fprintf(stderr, "PulsaraDriver: write: %s\n", std::strerror(m_socket->lastError()));
  }
}

void PulsaraDriver::txRoutine() {
  uint8_t counter = 0;
  bool previousNoneOn = true;
  while (m_running.load()) {
    const TxTask task = m_txTasks.pop();
    if (!m_running.load()) break;
    // Cleared before the state is read: a change from now on queues the task again.
    takeStateTask(task);
    switch (task) {
      case TaskWake:
        break;
      case TaskBusReset:
      case TaskStartupReset: {
        {
          std::lock_guard<threadfunc::mutex> lock(m_mutex);
          m_chain.reset();
          for (auto& timer : m_commTimers) {
            if (timer) timer->stop();
          }
        }
        send(command(kBroadcast, CmdBusReset, {0, 0}));
        counter = 0;
        m_discoveryTimer.startOneShot();
        m_oneShotTimer.start(100, TaskNumber);
        break;
      }
      case TaskResetAlarms:
        send(command(kBroadcast, CmdResetAlarms));
        break;
      case TaskProgramming:
        send(programmingFrame());
        break;
      case TaskCountedRequest:
        {
          std::lock_guard<threadfunc::mutex> lock(m_mutex);
          ++m_chain.countedRequests;
        }
        send(command(kBroadcast, CmdCountedRequest));
        break;
      case TaskCommand17:
        send(command(kBroadcast, CmdCommand17));
        break;
      case TaskListDone:
        send(command(kBroadcast, CmdListDone));
        break;
      case TaskStatusAll:
        send(command(kBroadcast, CmdVersionRequest));
        break;
      case TaskVersionNode: {
        int node = -1;
        {
          std::lock_guard<threadfunc::mutex> lock(m_mutex);
          if (!m_versionRequests.empty()) {
            node = m_versionRequests.front();
            m_versionRequests.pop_front();
          }
        }
        if (node >= 0) {
          send(command(static_cast<uint8_t>(node), CmdVersionRequest));
          queueTxTask(TaskVersionNode);
        }
        break;
      }
      case TaskProbeStart:
      case TaskProbeNext: {
        bool probing = false;
        {
          std::lock_guard<threadfunc::mutex> lock(m_mutex);
          if (task == TaskProbeStart) {
            m_chain.probing = true;
            counter = 0;
          }
          probing = m_chain.probing;
        }
        const uint8_t destination = probing ? ++counter : kBroadcast;
        send(command(destination, CmdSolenoidProbe));
        break;
      }
      case TaskBusEndAck:
        send(command(kBroadcast, CmdBusEndAck, {0xFF}));
        break;
      case TaskNumber:
        ++counter;
        send(command(kNextUnnumbered, CmdNumber, {counter}));
        break;
      case TaskLocations:
      case TaskSpotSpray: {
        const bool spot = task == TaskSpotSpray;
        std::vector<uint8_t> buffer;
        {
          std::lock_guard<threadfunc::mutex> lock(m_mutex);
          buffer = packChunks(m_chain.nodeBits(spot), m_chain.chunkCount());
        }
        bool someOn = false;
        for (uint8_t byte : buffer) someOn = someOn || byte != 0;
        for (size_t chunk = 0; chunk * kLocationChunkBytes < buffer.size(); ++chunk) {
          send(chunkFrame(spot ? CmdSpotSprayStates : CmdLocationStates, static_cast<uint8_t>(chunk),
                          buffer.data() + chunk * kLocationChunkBytes));
        }
        if (spot) {
          m_spotSprayTimer.startOneShot();
        } else {
          m_locationTimer.startOneShot();
          // Never a blocking push from the thread that empties the queue.
          if (previousNoneOn && someOn) m_txTasks.tryPush(TaskLocationsStart);
          previousNoneOn = !someOn;
        }
        break;
      }
      case TaskNodeCount: {
        int setting = 0;
        {
          std::lock_guard<threadfunc::mutex> lock(m_mutex);
          setting = m_nodeCountSetting;
        }
        send(command(kBroadcast, CmdNodeCount, {static_cast<uint8_t>(setting >= 2 ? 1 : 0)}));
        break;
      }
      case TaskPwmSettings: {
        bool clamped = false;
        can_frame frame;
        TPwmSettings settings;
        {
          std::lock_guard<threadfunc::mutex> lock(m_mutex);
          settings = m_pwm;
          frame = pwmSettingsFrame(settings, &clamped);
        }
        if (clamped) {
          CDEBUG_STREAM(LEV_WARNING, "cPulsaraDriver",
                        m_interface << ": on-pulse value " << settings.frequency << " Hz x " << settings.onPulseDuration
                                    << " / 10 does not fit its byte; 255 sent");
        }
        send(frame);
        break;
      }
      case TaskPwmSegments:
      case TaskLocationValues: {
        const bool values = task == TaskLocationValues;
        std::vector<can_frame> frames;
        {
          std::lock_guard<threadfunc::mutex> lock(m_mutex);
          const Pulsara::TPwmRangeProfile& profile = values ? m_locationValues : m_pwmParameters;
          const uint32_t count = profile.getSegmentCount() == 0 ? 1 : profile.getSegmentCount();
          for (uint32_t i = 0; i < count; ++i) {
            const Pulsara::TPwmRangeSegment segment = profile.getSegment(i);
            frames.push_back(segmentFrame(values ? CmdLocationValue : CmdPwmSegment, segment.getFirst(),
                                          segment.getLast(), segment.getFirstPwm(), segment.getLastPwm(),
                                          profile.getFullOn() != 0, m_maxDutyCycle));
          }
        }
        for (const can_frame& frame : frames) send(frame);
        break;
      }
      case TaskLimits: {
        can_frame frame;
        {
          std::lock_guard<threadfunc::mutex> lock(m_mutex);
          frame = limitsFrame(m_highVoltageLimit, m_lowVoltageLimit, m_highCurrentLimit, m_lowCurrentLimit);
        }
        send(frame);
        break;
      }
      case TaskLocationsStart:
        send(command(kBroadcast, CmdLocationsStart));
        break;
      case TaskSolenoidNotOpen: {
        uint8_t mode = 0;
        {
          std::lock_guard<threadfunc::mutex> lock(m_mutex);
          mode = m_solenoidNotOpenMode;
        }
        send(command(kBroadcast, CmdSolenoidNotOpen, {mode}));
        break;
      }
      case TaskUploadStep:
        uploadStep();
        break;
      case TaskDiscoveryDone: {
        TChainActions actions;
        {
          std::lock_guard<threadfunc::mutex> lock(m_mutex);
          m_chain.listComplete = true;
          m_chain.postEvent(EventDiscoveryTimeout, actions);
        }
        perform(actions);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace Ardmoor
