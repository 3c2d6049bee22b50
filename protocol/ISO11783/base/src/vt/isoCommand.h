// ISO 11783-6 virtual-terminal messages: the typed record of one message and its byte codec.
//
// One entry point encodes a record, decodes a message or sizes a message, in either of two forms:
// the ECU form (what the working set sends: its commands and its replies to the VT's activation
// messages) and the VT form (what the VT sends: its responses, activations, status and auxiliary
// messages). Every multi-byte field is little-endian; unused bytes are written as 0xFF.
//
// Every call is given the number of bytes its buffer holds: a message shorter than its own
// length or count fields claim decodes to 0 with the record untouched, and an encode that would
// not fit writes nothing and gives 0. Nothing is ever read or written past the buffer.
//
// Ownership: a decoded VT Change String Value (8), Change String Value (179) or Get Versions
// response (224) carries memory from malloc/calloc and sets its owned flag when the allocation
// succeeded; the consumer frees it (isoCommandRelease). Encoding a Get Versions message frees an
// owned label array and clears the pointer; texts and payloads given for encoding stay the caller's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace IsoVtCode {
// VT-initiated messages (the VT form is the VT's message, the ECU form the working set's reply).
constexpr uint8_t kSoftKeyActivation = 0;
constexpr uint8_t kButtonActivation = 1;
constexpr uint8_t kPointingEvent = 2;
constexpr uint8_t kVtSelectInputObject = 3;
constexpr uint8_t kVtEsc = 4;
constexpr uint8_t kVtChangeNumericValue = 5;
constexpr uint8_t kVtChangeActiveMask = 6;
constexpr uint8_t kVtChangeSoftKeyMask = 7;
constexpr uint8_t kVtChangeStringValue = 8;
constexpr uint8_t kEndOfObjectPool = 18;
constexpr uint8_t kAuxAssignmentType1 = 32;
constexpr uint8_t kPreferredAssignment = 34;
constexpr uint8_t kAuxAssignmentType2 = 36;
constexpr uint8_t kAuxInputType2Status = 38;
constexpr uint8_t kProprietaryFirst = 96;
constexpr uint8_t kProprietaryLast = 127;
// Commands of the working set (the ECU form is the command, the VT form the VT's response).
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
constexpr uint8_t kGetMemory = 192;
constexpr uint8_t kGetNumberOfSoftKeys = 194;
constexpr uint8_t kGetTextFontData = 195;
constexpr uint8_t kGetHardware = 199;
constexpr uint8_t kStoreVersion = 208;
constexpr uint8_t kLoadVersion = 209;
constexpr uint8_t kDeleteVersion = 210;
constexpr uint8_t kGetVersions = 223;
constexpr uint8_t kGetVersionsResponse = 224;
constexpr uint8_t kVtStatus = 254;
}  // namespace IsoVtCode

// Directions and forms of isoCommandCodec.
enum TIsoCodecDirection : uint32_t { ISOCODEC_ENCODE = 0, ISOCODEC_DECODE = 1, ISOCODEC_LENGTH = 2 };
enum TIsoCodecForm : uint32_t { ISOCODEC_ECU_FORM = 0, ISOCODEC_VT_FORM = 1 };

// 0, 1 Soft Key Activation, Button Activation
struct TIsoKeyActivation {
  uint16_t objectId;
  uint8_t activationCode;  // 0 released, 1 pressed, 2 held, 3 aborted
  uint16_t parentObjectId;
  uint8_t keyNumber;
};
// 2 Pointing Event
struct TIsoPointingEvent {
  uint16_t x;
  uint16_t y;
  uint8_t touchState;
};
// 3 VT Select Input Object
struct TIsoVtSelectInputObject {
  uint16_t objectId;
  uint8_t selection;     // 1 selected, 0 deselected
  uint8_t openForInput;  // bit 0: opened for data input
};
// 4 VT ESC, 146 ESC
struct TIsoEsc {
  uint16_t objectId;
  uint8_t errorCode;
};
// 5 VT Change Numeric Value
struct TIsoVtChangeNumericValue {
  uint16_t objectId;
  uint32_t value;
};
// 6 VT Change Active Mask
struct TIsoVtChangeActiveMask {
  uint16_t activeMaskId;
  uint8_t errorCode;
  uint16_t faultyObjectId;
  uint16_t faultyParentId;
};
// 7 VT Change Soft Key Mask
struct TIsoVtChangeSoftKeyMask {
  uint16_t maskId;  // data or alarm mask
  uint16_t softKeyMaskId;
  uint8_t errorCode;
};
// 8 VT Change String Value
struct TIsoVtChangeStringValue {
  uint16_t objectId;
  uint8_t length;
  char* text;  // NUL-terminated; decoded: a malloc'ed copy, owned when textOwned
  bool textOwned;
};
// 18 End of Object Pool (the VT's response)
struct TIsoEndOfObjectPool {
  uint8_t errorCode;
  uint16_t faultyParentId;
  uint16_t faultyObjectId;
  uint8_t poolErrorCode;
};
// 32 Auxiliary Assignment Type 1
struct TIsoAuxAssignment {
  uint8_t inputSourceAddress;
  uint8_t inputNumber;
  uint16_t functionObjectId;
};
// 34 Preferred Assignment
struct TIsoPreferredAssignment {
  uint16_t payloadLength;
  const uint8_t* payload;  // the ISO 11783-6 layout after the function code, never owned
  uint8_t errorCode;
  uint16_t faultyFunctionObjectId;
};
// 36 Auxiliary Assignment Type 2
struct TIsoAuxAssignment2 {
  uint32_t nameLow;
  uint32_t nameHigh;
  bool storeAsPreferred;
  uint8_t functionType;  // 5 bits
  uint16_t inputObjectId;
  uint16_t functionObjectId;
  uint8_t errorCode;
};
// 38 Auxiliary Input Type 2 Status
struct TIsoAuxInput2Status {
  uint16_t sender;  // never read or written by the codec: the receiver keeps the sender here
  uint16_t inputObjectId;
  uint16_t value1;
  uint16_t value2;
  uint8_t operatingState;
};
// 160 Hide/Show Object
struct TIsoHideShowObject {
  uint16_t objectId;
  bool show;
  uint8_t errorCode;
};
// 161 Enable/Disable Object
struct TIsoEnableDisableObject {
  uint16_t objectId;
  bool enable;
  uint8_t errorCode;
};
// 162 Select Input Object
struct TIsoSelectInputObject {
  uint16_t objectId;
  uint8_t option;  // the raw byte
  uint8_t errorCode;
};
// 163 Control Audio Signal
struct TIsoControlAudioSignal {
  uint8_t activations;
  uint16_t frequency;  // Hz
  uint16_t onTime;     // ms
  uint16_t offTime;    // ms
  uint8_t errorCode;
};
// 164 Set Audio Volume
struct TIsoSetAudioVolume {
  uint8_t volume;  // percent
  uint8_t errorCode;
};
// 165 Change Child Location: the moves are the raw message bytes
struct TIsoChangeChildLocation {
  uint16_t parentId;
  uint16_t objectId;
  uint16_t xChange;
  uint16_t yChange;
  uint8_t errorCode;
};
// 166 Change Size, 183 Change Polygon Scale
struct TIsoChangeSize {
  uint16_t objectId;
  uint16_t width;
  uint16_t height;
  uint8_t errorCode;
};
// 167 Change Background Colour
struct TIsoChangeBackgroundColour {
  uint16_t objectId;
  uint32_t colour;  // 8-bit value
  uint8_t errorCode;
};
// 168 Change Numeric Value
struct TIsoChangeNumericValue {
  uint16_t objectId;
  uint32_t value;
  uint8_t errorCode;
};
// 169 Change End Point
struct TIsoChangeEndPoint {
  uint16_t objectId;
  uint16_t width;
  uint16_t height;
  uint8_t lineDirection;
  uint8_t errorCode;
};
// 170 Change Font Attributes (8-bit values)
struct TIsoChangeFontAttributes {
  uint16_t objectId;
  uint32_t fontColour;
  uint32_t fontSize;
  uint32_t fontType;
  uint32_t fontStyle;
  uint8_t errorCode;
};
// 171 Change Line Attributes
struct TIsoChangeLineAttributes {
  uint16_t objectId;
  uint32_t lineColour;  // 8-bit value
  uint8_t lineWidth;
  uint16_t lineArt;
  uint8_t errorCode;
};
// 172 Change Fill Attributes
struct TIsoChangeFillAttributes {
  uint16_t objectId;
  uint8_t fillType;
  uint32_t fillColour;  // 8-bit value
  uint16_t fillPatternId;
  uint8_t errorCode;
};
// 173 Change Active Mask
struct TIsoChangeActiveMask {
  uint16_t workingSetId;
  uint16_t maskId;
  uint8_t errorCode;
};
// 174 Change Soft Key Mask
struct TIsoChangeSoftKeyMask {
  uint32_t maskType;  // 1 data mask, 2 alarm mask
  uint16_t maskId;
  uint16_t softKeyMaskId;
  uint8_t errorCode;
};
// 175 Change Attribute: the value as the four bytes of the message
struct TIsoChangeAttribute {
  uint16_t objectId;
  uint8_t attributeId;
  uint8_t value[4];
  uint8_t errorCode;
};
// 176 Change Priority
struct TIsoChangePriority {
  uint16_t objectId;
  uint8_t priority;
  uint8_t errorCode;
};
// 177 Change List Item
struct TIsoChangeListItem {
  uint16_t listId;
  uint8_t index;
  uint16_t newObjectId;
  uint8_t errorCode;
};
// 178 Delete Object Pool
struct TIsoDeleteObjectPool {
  uint8_t errorCode;
};
// 179 Change String Value
struct TIsoChangeStringValue {
  uint16_t objectId;
  uint16_t length;
  const char* text;  // encoding: the caller's length bytes; decoded: a malloc'ed NUL-terminated copy
  uint8_t errorCode;
  bool textOwned;
};
// 180 Change Child Position
struct TIsoChangeChildPosition {
  uint16_t parentId;
  uint16_t objectId;
  int16_t x;
  int16_t y;
  uint8_t errorCode;
};
// 182 Change Polygon Point
struct TIsoChangePolygonPoint {
  uint16_t objectId;
  uint8_t index;
  uint16_t x;
  uint16_t y;
  uint8_t errorCode;
};
// 192 Get Memory
struct TIsoGetMemory {
  uint32_t memoryRequired;
  uint8_t vtVersion;
  bool enoughMemory;
};
// 194 Get Number of Soft Keys
struct TIsoGetNumberOfSoftKeys {
  uint8_t xDots;
  uint8_t yDots;
  uint8_t virtualSoftKeys;
  uint8_t physicalSoftKeys;
  uint8_t navigationSoftKeys;
};
// 195 Get Text Font Data
struct TIsoGetTextFontData {
  uint8_t smallFontSizes;
  uint8_t largeFontSizes;
  uint8_t fontTypeAttributes;
};
// 199 Get Hardware
struct TIsoGetHardware {
  uint8_t bootTime;
  uint8_t graphicType;
  uint8_t hardwareFeatures;
  uint16_t xPixels;
  uint16_t yPixels;
};
// A stored-version label: 7 characters and a NUL.
struct TIsoVersionLabel {
  char text[8];
};
// 208, 209, 210 Store, Load and Delete Version
struct TIsoVersion {
  TIsoVersionLabel label;
  uint8_t errorCode;
};
// 223, 224 Get Versions and its response
struct TIsoGetVersions {
  uint8_t count;
  TIsoVersionLabel* labels;  // decoded: a calloc'ed array of count labels, owned when labelsOwned
  bool labelsOwned;
};
// 254 VT Status
struct TIsoVtStatus {
  uint8_t wsmAddress;  // source address of the working-set master with the active mask
  uint16_t visibleMaskId;
  uint16_t visibleSoftKeyMaskId;
  uint8_t busyCodes;
  uint8_t executingFunctionCode;
};
// 96 to 127 manufacturer-proprietary messages
struct TIsoProprietary {
  uint8_t bytes[7];
};

// One VT message: the function code selects the member that is meaningful.
struct TIsoCommand {
  uint8_t functionCode = 0;
  union {
    uint8_t raw[32];  // zeroes every member at construction
    TIsoKeyActivation keyActivation;  // 0, 1
    TIsoPointingEvent pointingEvent;
    TIsoVtSelectInputObject vtSelectInputObject;
    TIsoEsc vtEsc;  // 4
    TIsoVtChangeNumericValue vtChangeNumericValue;
    TIsoVtChangeActiveMask vtChangeActiveMask;
    TIsoVtChangeSoftKeyMask vtChangeSoftKeyMask;
    TIsoVtChangeStringValue vtChangeStringValue;
    TIsoEndOfObjectPool endOfObjectPool;
    TIsoAuxAssignment auxAssignment;
    TIsoPreferredAssignment preferredAssignment;
    TIsoAuxAssignment2 auxAssignment2;
    TIsoAuxInput2Status auxInput2Status;
    TIsoEsc esc;  // 146
    TIsoHideShowObject hideShowObject;
    TIsoEnableDisableObject enableDisableObject;
    TIsoSelectInputObject selectInputObject;
    TIsoControlAudioSignal controlAudioSignal;
    TIsoSetAudioVolume setAudioVolume;
    TIsoChangeChildLocation changeChildLocation;
    TIsoChangeSize changeSize;  // 166
    TIsoChangeBackgroundColour changeBackgroundColour;
    TIsoChangeNumericValue changeNumericValue;
    TIsoChangeEndPoint changeEndPoint;
    TIsoChangeFontAttributes changeFontAttributes;
    TIsoChangeLineAttributes changeLineAttributes;
    TIsoChangeFillAttributes changeFillAttributes;
    TIsoChangeActiveMask changeActiveMask;
    TIsoChangeSoftKeyMask changeSoftKeyMask;
    TIsoChangeAttribute changeAttribute;
    TIsoChangePriority changePriority;
    TIsoChangeListItem changeListItem;
    TIsoDeleteObjectPool deleteObjectPool;
    TIsoChangeStringValue changeStringValue;
    TIsoChangeChildPosition changeChildPosition;
    TIsoChangePolygonPoint changePolygonPoint;
    TIsoChangeSize changePolygonScale;  // 183
    TIsoGetMemory getMemory;
    TIsoGetNumberOfSoftKeys getNumberOfSoftKeys;
    TIsoGetTextFontData getTextFontData;
    TIsoGetHardware getHardware;
    TIsoVersion version;  // 208 to 210
    TIsoGetVersions getVersions;  // 223, 224
    TIsoVtStatus vtStatus;
    TIsoProprietary proprietary;
  };
  TIsoCommand() : raw{} {}
};
static_assert(sizeof(TIsoChangeFontAttributes) <= sizeof(TIsoCommand::raw), "raw must cover the largest member");
static_assert(sizeof(TIsoChangeStringValue) <= sizeof(TIsoCommand::raw), "raw must cover every member");

// Encodes (direction 0), decodes (1) or sizes (2, and any other value) one message in the ECU
// form (0) or the VT form (1; only the low 8 bits of form count, every non-zero value is the VT
// form). size is the number of bytes at bytes: the message length when decoding, the room when
// encoding. The length pass takes the record when one is given, else byte 0 and the length
// fields of the message. Result: the bytes written, taken or needed; 0 for an unknown function
// code, a message shorter than it claims, a buffer too small, or a record that cannot be
// encoded (a text, payload or label list it counts but does not give).
uint16_t isoCommandCodec(TIsoCommand* command, uint8_t* bytes, size_t size, uint32_t direction, uint32_t form);

// The fixed-argument calls.
uint16_t isoResponseDecode(TIsoCommand& command, const uint8_t* bytes, size_t size);  // VT form
uint16_t isoCommandDecode(TIsoCommand& command, const uint8_t* bytes, size_t size);   // ECU form
uint16_t isoResponseEncode(TIsoCommand& command, uint8_t* bytes, size_t size);        // VT form
uint16_t isoCommandEncode(TIsoCommand& command, uint8_t* bytes, size_t size);         // ECU form
uint16_t isoResponseLength(const TIsoCommand& command);                               // VT form
uint16_t isoCommandLength(const TIsoCommand& command);                                // ECU form

// Frees the memory a decoded record owns (text or label list) and clears its flag and pointer.
void isoCommandRelease(TIsoCommand& command);
