// The program's file-server client and the two events it posts.
#include "protocol/ISO11783/base/src/fileclient/fileClientEvents.h"

#include <atomic>

#include "base/src/events/eventQueue.h"

namespace Isobus {

namespace {
constexpr int32_t kEventPriority = 2;
std::atomic<uint32_t> g_volumeEvent{0};
std::atomic<uint32_t> g_fileEvent{0};
}  // namespace

void fileClientSetEvents(const TFileClientEvents& events) {
  g_volumeEvent = events.volumeUpdate;
  g_fileEvent = events.fileUpdate;
}

const TFileClientEvents& fileClientEvents() {
  static thread_local TFileClientEvents copy;
  copy.volumeUpdate = g_volumeEvent;
  copy.fileUpdate = g_fileEvent;
  return copy;
}

void FileClient_VLevents::volumeStatusChanged(int volumeIndex, int serverIndex) {
  const uint32_t event = g_volumeEvent;
  if (event == 0) return;
  const uint32_t parameter = (static_cast<uint32_t>(volumeIndex & 255) << 8) | static_cast<uint32_t>(serverIndex & 255);
  eventPost(kEventPriority, event, parameter);
}

void FileClient_VLevents::fileHandleChanged(int handle) {
  const uint32_t event = g_fileEvent;
  if (event == 0) return;
  eventPost(kEventPriority, event, static_cast<uint32_t>(handle));
}

}  // namespace Isobus

Isobus::FileClient_VLevents& fileClientObj() {
  static Isobus::FileClient_VLevents client;
  return client;
}
