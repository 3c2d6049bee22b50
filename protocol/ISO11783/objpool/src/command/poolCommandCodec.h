// The VT commands that macros carry and that the pool scales: one command record and its ECU byte form.
//
// This is the pool's seam to the VT message codec: the object classes see only the names of
// this namespace (the record, the function codes, decode, encode, length), so the codec of the
// ISOBUS layer can take the place of this small encoder by turning these into aliases of its
// own. Only the commands a working set sends to a VT are known here (ESC, 160 to 180, 182, 183),
// in the byte form of ISO 11783-6, little-endian, unused bytes 0xFF.
//
// Inside a macro record the commands lie back to back, each with its own length: Change String
// Value takes exactly 5 bytes plus its text and Change Child Position 9; nothing is padded to
// the 8 bytes of a CAN frame, or the commands after a short text would be misread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace IsoPoolCodec {

constexpr uint8_t kEsc = 146;
constexpr uint8_t kHideShowObject = 160;
constexpr uint8_t kEnableDisableObject = 161;
constexpr uint8_t kSelectInputObject = 162;
constexpr uint8_t kControlAudioSignal = 163;
constexpr uint8_t kSetAudioVolume = 164;
constexpr uint8_t kChangeChildLocation = 165;
constexpr uint8_t kChangeSize = 166;
constexpr uint8_t kChangeBackgroundColour = 167;
constexpr uint8_t kChangeNumericValue = 168;
constexpr uint8_t kChangeEndPoint = 169;
constexpr uint8_t kChangeFontAttributes = 170;
constexpr uint8_t kChangeLineAttributes = 171;
constexpr uint8_t kChangeFillAttributes = 172;
constexpr uint8_t kChangeActiveMask = 173;
constexpr uint8_t kChangeSoftKeyMask = 174;
constexpr uint8_t kChangeAttribute = 175;
constexpr uint8_t kChangePriority = 176;
constexpr uint8_t kChangeListItem = 177;
constexpr uint8_t kDeleteObjectPool = 178;
constexpr uint8_t kChangeStringValue = 179;
constexpr uint8_t kChangeChildPosition = 180;
constexpr uint8_t kChangePolygonPoint = 182;
constexpr uint8_t kChangePolygonScale = 183;

struct TIsoObjectFlag {  // 160, 161
  uint16_t objectId;
  bool flag;  // show, enable
  uint8_t errorCode;
};
struct TIsoObjectByte {  // 146, 162, 164 (value only), 167, 176
  uint16_t objectId;
  uint8_t value;  // option, volume, colour, priority
  uint8_t errorCode;
};
struct TIsoControlAudio {  // 163
  uint8_t activations;
  uint16_t frequency;
  uint16_t onTime;
  uint16_t offTime;
  uint8_t errorCode;
};
struct TIsoChangeChildLocation {  // 165: the relative moves are raw bytes biased by 127
  uint16_t parentId;
  uint16_t objectId;
  uint16_t xChange;
  uint16_t yChange;
  uint8_t errorCode;
};
struct TIsoChangeSize {  // 166, 183
  uint16_t objectId;
  uint16_t width;
  uint16_t height;
  uint8_t errorCode;
};
struct TIsoChangeNumericValue {  // 168
  uint16_t objectId;
  uint32_t value;
  uint8_t errorCode;
};
struct TIsoChangeEndPoint {  // 169
  uint16_t objectId;
  uint16_t width;
  uint16_t height;
  uint8_t lineDirection;
  uint8_t errorCode;
};
struct TIsoChangeFontAttributes {  // 170
  uint16_t objectId;
  uint32_t fontColour;
  uint32_t fontSize;
  uint32_t fontType;
  uint32_t fontStyle;
  uint8_t errorCode;
};
struct TIsoChangeLineAttributes {  // 171
  uint16_t objectId;
  uint32_t lineColour;
  uint8_t lineWidth;
  uint16_t lineArt;
  uint8_t errorCode;
};
struct TIsoChangeFillAttributes {  // 172
  uint16_t objectId;
  uint8_t fillType;
  uint32_t fillColour;
  uint16_t fillPattern;
  uint8_t errorCode;
};
struct TIsoChangeActiveMask {  // 173
  uint16_t workingSetId;
  uint16_t maskId;
  uint8_t errorCode;
};
struct TIsoChangeSoftKeyMask {  // 174
  uint32_t maskType;
  uint16_t maskId;
  uint16_t softKeyMaskId;
  uint8_t errorCode;
};
struct TIsoChangeAttribute {  // 175: the value as the four bytes of the message
  uint16_t objectId;
  uint8_t attributeId;
  uint8_t value[4];
  uint8_t errorCode;
};
struct TIsoChangeListItem {  // 177
  uint16_t listId;
  uint8_t index;
  uint16_t newObjectId;
  uint8_t errorCode;
};
struct TIsoChangeStringValue {  // 179
  uint16_t objectId;
  uint16_t length;
  const char* text;  // NUL-terminated; freed with free() by whoever holds it when textOwned is set
  uint8_t errorCode;
  bool textOwned;
};
struct TIsoChangeChildPosition {  // 180
  uint16_t parentId;
  uint16_t objectId;
  int16_t x;
  int16_t y;
  uint8_t errorCode;
};
struct TIsoChangePolygonPoint {  // 182
  uint16_t objectId;
  uint8_t index;
  uint16_t x;
  uint16_t y;
  uint8_t errorCode;
};

// One command: the function code selects the member that is meaningful.
struct TIsoCommand {
  uint8_t functionCode = 0;
  union {
    uint8_t raw[32];  // zeroes every member at construction
    TIsoObjectFlag objectFlag;
    TIsoObjectByte objectByte;
    TIsoControlAudio controlAudio;
    TIsoChangeChildLocation changeChildLocation;
    TIsoChangeSize changeSize;
    TIsoChangeNumericValue changeNumericValue;
    TIsoChangeEndPoint changeEndPoint;
    TIsoChangeFontAttributes changeFontAttributes;
    TIsoChangeLineAttributes changeLineAttributes;
    TIsoChangeFillAttributes changeFillAttributes;
    TIsoChangeActiveMask changeActiveMask;
    TIsoChangeSoftKeyMask changeSoftKeyMask;
    TIsoChangeAttribute changeAttribute;
    TIsoChangeListItem changeListItem;
    TIsoChangeStringValue changeStringValue;
    TIsoChangeChildPosition changeChildPosition;
    TIsoChangePolygonPoint changePolygonPoint;
  };
  static_assert(sizeof(TIsoChangeFontAttributes) <= 32 && sizeof(TIsoChangeStringValue) <= 32, "raw must cover every member");
  TIsoCommand() : raw{} {}
};

// Decodes one command from at most available bytes: the bytes it took, 0 for an unknown
// function code or a command longer than the bytes given. A Change String Value gets a
// malloc'ed copy of its text (textOwned set when the copy could be made).
uint16_t isoCommandDecode(TIsoCommand& command, const uint8_t* bytes, size_t available);
// Writes the command (isoCommandLength bytes); 0 for a command it does not know. A Change
// String Value with a length but without a text writes its header only and gives 0.
uint16_t isoCommandEncode(const TIsoCommand& command, uint8_t* bytes);
// The bytes isoCommandEncode writes for the command; 0 for an unknown one.
uint16_t isoCommandLength(const TIsoCommand& command);
// Frees a decoded command's text when the command owns it.
void isoCommandRelease(TIsoCommand& command);

}  // namespace IsoPoolCodec
