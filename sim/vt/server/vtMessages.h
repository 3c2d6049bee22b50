// The messages a working set sends to a VT, as the VT reads them: names, the version that brought each, its minimum length and its fields for the log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SimVt {

namespace Fc {
enum : uint8_t {
  SoftKeyActivation = 0, ButtonActivation = 1, PointingEvent = 2, VtSelectInputObject = 3, VtEsc = 4,
  VtChangeNumericValue = 5, VtChangeActiveMask = 6, VtChangeSoftKeyMask = 7, VtChangeStringValue = 8,
  ObjectPoolTransfer = 17, EndOfObjectPool = 18, Esc = 146, HideShow = 160, EnableDisable = 161,
  SelectInputObject = 162, ControlAudioSignal = 163, SetAudioVolume = 164, ChangeChildLocation = 165,
  ChangeSize = 166, ChangeBackgroundColour = 167, ChangeNumericValue = 168, ChangeEndPoint = 169,
  ChangeFontAttributes = 170, ChangeLineAttributes = 171, ChangeFillAttributes = 172, ChangeActiveMask = 173,
  ChangeSoftKeyMask = 174, ChangeAttribute = 175, ChangePriority = 176, ChangeListItem = 177,
  DeleteObjectPool = 178, ChangeStringValue = 179, ChangeChildPosition = 180, ChangeObjectLabel = 181,
  ChangePolygonPoint = 182, ChangePolygonScale = 183, GraphicsContext = 184, GetAttributeValue = 185,
  SelectColourMap = 186, IdentifyVt = 187, ExecuteExtendedMacro = 188, LockUnlockMask = 189, ExecuteMacro = 190,
  GetMemory = 192, GetNumberOfSoftKeys = 194, GetTextFontData = 195, GetHardware = 199,
  GetSupportedWidechar = 200, GetWindowMaskData = 201, GetSupportedObjects = 202, StoreVersion = 208,
  LoadVersion = 209, DeleteVersion = 210, GetVersions = 223, GetVersionsResponse = 224, VtStatus = 254,
  WorkingSetMaintenance = 255,
};
}  // namespace Fc

struct TMessageSpec {
  uint8_t code;
  const char* name;
  uint8_t minVersion;  // the VT version that has it
  uint8_t minLength;   // bytes the VT reads (more may follow)
};

// The spec of an ECU-to-VT function code, or null for one a VT does not take.
const TMessageSpec* messageSpec(uint8_t code);

struct TParsedMessage {
  const TMessageSpec* spec = nullptr;  // null: unknown function code
  bool complete = false;               // long enough for every field it carries
  std::string fields;                  // "object=12 value=3", for the log
};

// Reads one ECU-to-VT message; never reads past length.
TParsedMessage parseMessage(const uint8_t* data, size_t length);

// A message of 8 bytes: the function code, the rest 0xFF (reserved) until filled in.
inline std::vector<uint8_t> filledMessage(uint8_t code) {
  std::vector<uint8_t> m(8, 0xFF);
  m[0] = code;
  return m;
}
// A 16-bit value, low byte first, at a message offset.
inline void putU16(std::vector<uint8_t>& m, size_t at, uint32_t v) {
  m[at] = static_cast<uint8_t>(v);
  m[at + 1] = static_cast<uint8_t>(v >> 8);
}

// True for the commands that a working set paces (one outstanding, answered with the same code).
bool isPacedCommand(uint8_t code);

}  // namespace SimVt
