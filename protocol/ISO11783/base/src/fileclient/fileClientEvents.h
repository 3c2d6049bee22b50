// The program's one file-server client, whose volume and file-handle notifications become events
// of the process-wide queue (numbers from the program's event table).
#pragma once

#include <cstdint>

#include "protocol/ISO11783/base/src/fileclient/IsobusFileClient.h"

namespace Isobus {

// The two event numbers the program gives the client; 0 posts nothing.
struct TFileClientEvents {
  uint32_t volumeUpdate = 0;  // parameter (volume << 8) | server
  uint32_t fileUpdate = 0;    // parameter the file handle
};
void fileClientSetEvents(const TFileClientEvents& events);
const TFileClientEvents& fileClientEvents();

class FileClient_VLevents : public FileClient {
public:
  FileClient_VLevents() = default;
  ~FileClient_VLevents() override = default;
  void volumeStatusChanged(int volumeIndex, int serverIndex) override;
  void fileHandleChanged(int handle) override;
};

// The receiver of the volume event splits its parameter so.
inline int fileClientEventServer(uint32_t parameter) { return static_cast<int>(parameter & 255); }
inline int fileClientEventVolume(uint32_t parameter) { return static_cast<int>((parameter >> 8) & 255); }

}  // namespace Isobus

// The program's file client, made on the first call; the start-up starts it with its host.
Isobus::FileClient_VLevents& fileClientObj();
