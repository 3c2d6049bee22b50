// The byte layouts of the ISO 11783-6 VT messages in both forms: encode, decode and length.
//
// Each message is described once, by a length rule and a binding of its record fields to byte
// positions; the same binding writes the fields when encoding and reads them when decoding, so
// the two directions cannot drift apart. The top level checks every length against the buffer
// before the binding runs, which is what keeps a short or lying message from being read past
// its end and from leaving a half-filled record behind.
#include "protocol/ISO11783/base/src/vt/isoCommand.h"

#include <cstdlib>
#include <cstring>

#include "base/src/debuglog/cdebug.h"

namespace {

using namespace IsoVtCode;

constexpr uint16_t kFrame = 8;   // the messages padded to one CAN frame
constexpr uint8_t kUnused = 0xFF;
constexpr size_t kLabelChars = 7;

// One pass over a message.
struct Pass {
  uint32_t direction;  // ISOCODEC_ENCODE, ISOCODEC_DECODE or ISOCODEC_LENGTH
  bool vt;             // VT form
  TIsoCommand* record; // may be null in the length pass
  uint8_t* bytes;      // may be null in the length pass
  size_t size;

  bool encoding() const { return direction == ISOCODEC_ENCODE; }
  bool decoding() const { return direction == ISOCODEC_DECODE; }
  // Where the counts come from: the record when encoding or sizing a record, the message otherwise.
  bool countsFromRecord() const { return encoding() || (direction == ISOCODEC_LENGTH && record != nullptr); }
  // A byte of the message, when the buffer holds it.
  bool messageByte(size_t at, uint8_t& value) const {
    if (bytes == nullptr || at >= size) return false;
    value = bytes[at];
    return true;
  }
};

// Binds record fields to message bytes: writes them when encoding, reads them when decoding.
// The ...In calls bind a field that is read in both forms but written only in the form that
// carries it; in the other form the encoder leaves the 0xFF fill in its place.
class Fields {
public:
  Fields(bool encode, uint8_t* bytes) : mEncode(encode), mBytes(bytes) {}

  bool encoding() const { return mEncode; }
  uint8_t* at(size_t offset) const { return mBytes + offset; }

  void u8(size_t offset, uint8_t& field) {
    if (mEncode) mBytes[offset] = field;
    else field = mBytes[offset];
  }
  void u16(size_t offset, uint16_t& field) {
    if (mEncode) {
      mBytes[offset] = static_cast<uint8_t>(field);
      mBytes[offset + 1] = static_cast<uint8_t>(field >> 8);
    } else {
      field = static_cast<uint16_t>(mBytes[offset] | (mBytes[offset + 1] << 8));
    }
  }
  void s16(size_t offset, int16_t& field) {
    uint16_t raw = static_cast<uint16_t>(field);
    u16(offset, raw);
    if (!mEncode) field = static_cast<int16_t>(raw);
  }
  void u32(size_t offset, uint32_t& field) {
    uint16_t low = static_cast<uint16_t>(field);
    uint16_t high = static_cast<uint16_t>(field >> 16);
    u16(offset, low);
    u16(offset + 2, high);
    if (!mEncode) field = static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16);
  }
  // A wider field that travels as one byte: its low byte is written, the byte is zero-extended.
  template <typename T>
  void low8(size_t offset, T& field) {
    if (mEncode) mBytes[offset] = static_cast<uint8_t>(field);
    else field = static_cast<T>(mBytes[offset]);
  }
  // A flag that is set when the byte is 1; written as 1 or 0.
  void flag(size_t offset, bool& field) {
    if (mEncode) mBytes[offset] = field ? 1 : 0;
    else field = mBytes[offset] == 1;
  }
  void u8In(size_t offset, uint8_t& field) {
    if (!mEncode) field = mBytes[offset];
  }
  void u16In(size_t offset, uint16_t& field) {
    if (!mEncode) u16(offset, field);
  }
  // A stored-version label: 7 characters on the wire, a shorter one padded with spaces.
  void label(size_t offset, TIsoVersionLabel& field) {
    if (mEncode) {
      const size_t used = strnlen(field.text, kLabelChars);
      std::memcpy(mBytes + offset, field.text, used);
      std::memset(mBytes + offset + used, ' ', kLabelChars - used);
    } else {
      std::memcpy(field.text, mBytes + offset, kLabelChars);
      field.text[kLabelChars] = '\0';
    }
  }

private:
  bool mEncode;
  uint8_t* mBytes;
};

// A copy of n message bytes with a NUL after them, or null when memory runs out.
char* copyText(const uint8_t* from, size_t n) {
  char* text = static_cast<char*>(std::malloc(n + 1));
  if (text == nullptr) return nullptr;
  if (n > 0) std::memcpy(text, from, n);
  text[n] = '\0';
  return text;
}

// ---- length rules -------------------------------------------------------------------------

uint16_t frameLength(const Pass&) { return kFrame; }

// 8 VT Change String Value: n + 4 in the VT form (8 at least when encoding), 8 in the ECU form.
uint16_t vtChangeStringLength(const Pass& p) {
  if (!p.vt) return kFrame;
  uint8_t n = 0;
  if (p.countsFromRecord()) {
    const TIsoVtChangeStringValue& r = p.record->vtChangeStringValue;
    n = r.length;
    if (p.encoding() && n > 0 && r.text == nullptr) return 0;  // a counted text that is not there
  } else if (!p.messageByte(3, n)) {
    return 0;
  }
  const uint16_t length = static_cast<uint16_t>(n + 4u);
  return p.encoding() && length < kFrame ? kFrame : length;
}

// 179 Change String Value: n + 5 in the ECU form (8 at least when encoding), 8 in the VT form.
uint16_t changeStringLength(const Pass& p) {
  if (p.vt) return kFrame;
  uint32_t n = 0;
  if (p.countsFromRecord()) {
    const TIsoChangeStringValue& r = p.record->changeStringValue;
    n = r.length;
    if (p.encoding() && n > 0 && r.text == nullptr) return 0;
  } else {
    uint8_t low = 0;
    uint8_t high = 0;
    if (!p.messageByte(3, low) || !p.messageByte(4, high)) return 0;
    n = static_cast<uint32_t>(low | (high << 8));
  }
  if (n + 5u > 0xFFFFu) return 0;  // the result could not say how long the message is
  const uint16_t length = static_cast<uint16_t>(n + 5u);
  return p.encoding() && length < kFrame ? kFrame : length;
}

// 34 Preferred Assignment: the caller's payload after the function code in the ECU form.
uint16_t preferredAssignmentLength(const Pass& p) {
  if (p.vt) return kFrame;
  if (p.decoding()) return p.size <= 0xFFFFu ? static_cast<uint16_t>(p.size) : 0;  // the whole message
  if (p.record == nullptr) return 0;
  const TIsoPreferredAssignment& r = p.record->preferredAssignment;
  if (p.encoding() && r.payloadLength > 0 && r.payload == nullptr) return 0;
  return static_cast<uint16_t>(r.payloadLength + 1u);
}

uint16_t auxAssignment2Length(const Pass& p) { return p.vt ? 14 : kFrame; }

uint16_t changeChildPositionLength(const Pass& p) { return p.vt ? kFrame : 9; }

// 223, 224 Get Versions: 7 bytes per label after the count in the VT form, 8 without labels.
uint16_t getVersionsLength(const Pass& p) {
  if (!p.vt) return kFrame;
  uint8_t count = 0;
  if (p.countsFromRecord()) {
    const TIsoGetVersions& r = p.record->getVersions;
    count = r.count;
    if (p.encoding() && count > 0 && r.labels == nullptr) return 0;
  } else if (!p.messageByte(1, count)) {
    return 0;
  }
  return count == 0 ? kFrame : static_cast<uint16_t>(kLabelChars * count + 2u);
}

// ---- field bindings (vt: the VT form) ----------------------------------------------------

void keyActivation(Fields& f, TIsoCommand& c, bool) {
  TIsoKeyActivation& r = c.keyActivation;
  f.u8(1, r.activationCode);
  f.u16(2, r.objectId);
  f.u16(4, r.parentObjectId);
  f.u8(6, r.keyNumber);
}

void pointingEvent(Fields& f, TIsoCommand& c, bool) {
  TIsoPointingEvent& r = c.pointingEvent;
  f.u16(1, r.x);
  f.u16(3, r.y);
  f.u8(5, r.touchState);
}

void vtSelectInputObject(Fields& f, TIsoCommand& c, bool) {
  TIsoVtSelectInputObject& r = c.vtSelectInputObject;
  f.u16(1, r.objectId);
  f.u8(3, r.selection);
  f.u8(4, r.openForInput);
}

void vtEsc(Fields& f, TIsoCommand& c, bool vt) {
  f.u16(1, c.vtEsc.objectId);
  if (vt) f.u8(3, c.vtEsc.errorCode);
}

void vtChangeNumericValue(Fields& f, TIsoCommand& c, bool) {
  f.u16(1, c.vtChangeNumericValue.objectId);
  f.u32(4, c.vtChangeNumericValue.value);
}

void vtChangeActiveMask(Fields& f, TIsoCommand& c, bool vt) {
  TIsoVtChangeActiveMask& r = c.vtChangeActiveMask;
  f.u16(1, r.activeMaskId);
  if (vt) {
    f.u8(3, r.errorCode);
    f.u16(4, r.faultyObjectId);
    f.u16(6, r.faultyParentId);
  } else {
    f.u8In(3, r.errorCode);
    f.u16In(4, r.faultyObjectId);
    f.u16In(6, r.faultyParentId);
  }
}

void vtChangeSoftKeyMask(Fields& f, TIsoCommand& c, bool vt) {
  TIsoVtChangeSoftKeyMask& r = c.vtChangeSoftKeyMask;
  f.u16(1, r.maskId);
  f.u16(3, r.softKeyMaskId);
  if (vt) f.u8(5, r.errorCode);
  else f.u8In(5, r.errorCode);
}

void vtChangeStringValue(Fields& f, TIsoCommand& c, bool vt) {
  TIsoVtChangeStringValue& r = c.vtChangeStringValue;
  if (!vt) {  // the working set's reply names the object only
    f.u16(3, r.objectId);
    return;
  }
  f.u16(1, r.objectId);
  f.u8(3, r.length);
  if (f.encoding()) {
    if (r.length > 0) std::memcpy(f.at(4), r.text, r.length);
  } else {
    r.text = copyText(f.at(4), r.length);
    r.textOwned = r.text != nullptr;
  }
}

void endOfObjectPool(Fields& f, TIsoCommand& c, bool vt) {
  if (!vt) return;
  TIsoEndOfObjectPool& r = c.endOfObjectPool;
  f.u8(1, r.errorCode);
  f.u16(2, r.faultyParentId);
  f.u16(4, r.faultyObjectId);
  f.u8(6, r.poolErrorCode);
}

void auxAssignment(Fields& f, TIsoCommand& c, bool) {
  TIsoAuxAssignment& r = c.auxAssignment;
  f.u8(1, r.inputSourceAddress);
  f.u8(2, r.inputNumber);
  f.u16(3, r.functionObjectId);
}

void preferredAssignment(Fields& f, TIsoCommand& c, bool vt) {
  TIsoPreferredAssignment& r = c.preferredAssignment;
  if (vt) {
    f.u8(1, r.errorCode);
    f.u16(2, r.faultyFunctionObjectId);
  } else if (f.encoding()) {
    if (r.payloadLength > 0) std::memcpy(f.at(1), r.payload, r.payloadLength);
  }
  // Decoding the ECU form: the length pass has taken the whole message; the payload is a view
  // into it, valid as long as the message buffer is.
}

void preferredAssignmentView(TIsoCommand& c, const uint8_t* bytes, uint16_t length) {
  c.preferredAssignment.payloadLength = static_cast<uint16_t>(length - 1);
  c.preferredAssignment.payload = length > 1 ? bytes + 1 : nullptr;
}

void auxAssignment2(Fields& f, TIsoCommand& c, bool vt) {
  TIsoAuxAssignment2& r = c.auxAssignment2;
  if (!vt) {
    f.u16(1, r.functionObjectId);
    f.u8(3, r.errorCode);
    return;
  }
  f.u32(1, r.nameLow);
  f.u32(5, r.nameHigh);
  if (f.encoding()) {
    *f.at(9) = static_cast<uint8_t>((r.functionType & 0x1F) | (r.storeAsPreferred ? 0x00 : 0x80));
  } else {
    r.functionType = *f.at(9) & 0x1F;
    r.storeAsPreferred = (*f.at(9) & 0x80) == 0;
  }
  f.u16(10, r.inputObjectId);
  f.u16(12, r.functionObjectId);
}

void auxInput2Status(Fields& f, TIsoCommand& c, bool) {
  TIsoAuxInput2Status& r = c.auxInput2Status;
  f.u16(1, r.inputObjectId);
  f.u16(3, r.value1);
  f.u16(5, r.value2);
  f.u8(7, r.operatingState);
}

void esc(Fields& f, TIsoCommand& c, bool vt) {
  if (!vt) return;
  f.u16(1, c.esc.objectId);
  f.u8(3, c.esc.errorCode);
}

void hideShowObject(Fields& f, TIsoCommand& c, bool vt) {
  f.u16(1, c.hideShowObject.objectId);
  f.flag(3, c.hideShowObject.show);
  if (vt) f.u8(4, c.hideShowObject.errorCode);
}

void enableDisableObject(Fields& f, TIsoCommand& c, bool vt) {
  f.u16(1, c.enableDisableObject.objectId);
  f.flag(3, c.enableDisableObject.enable);
  if (vt) f.u8(4, c.enableDisableObject.errorCode);
}

void selectInputObject(Fields& f, TIsoCommand& c, bool vt) {
  f.u16(1, c.selectInputObject.objectId);
  f.u8(3, c.selectInputObject.option);
  if (vt) f.u8(4, c.selectInputObject.errorCode);
}

void controlAudioSignal(Fields& f, TIsoCommand& c, bool vt) {
  TIsoControlAudioSignal& r = c.controlAudioSignal;
  if (vt) {
    f.u8(1, r.errorCode);
    return;
  }
  f.u8(1, r.activations);
  f.u16(2, r.frequency);
  f.u16(4, r.onTime);
  f.u16(6, r.offTime);
}

void setAudioVolume(Fields& f, TIsoCommand& c, bool vt) {
  if (vt) f.u8(1, c.setAudioVolume.errorCode);
  else f.u8(1, c.setAudioVolume.volume);
}

void changeChildLocation(Fields& f, TIsoCommand& c, bool vt) {
  TIsoChangeChildLocation& r = c.changeChildLocation;
  f.u16(1, r.parentId);
  f.u16(3, r.objectId);
  if (vt) {
    f.u8(5, r.errorCode);
  } else {
    f.low8(5, r.xChange);
    f.low8(6, r.yChange);
  }
}

// 166 Change Size and 183 Change Polygon Scale share the record; only their VT forms differ.
void changeSize(Fields& f, TIsoCommand& c, bool vt) {
  TIsoChangeSize& r = c.changeSize;
  f.u16(1, r.objectId);
  if (vt) {
    f.u8(3, r.errorCode);
  } else {
    f.u16(3, r.width);
    f.u16(5, r.height);
  }
}

void changePolygonScale(Fields& f, TIsoCommand& c, bool vt) {
  TIsoChangeSize& r = c.changePolygonScale;
  f.u16(1, r.objectId);
  f.u16(3, r.width);
  f.u16(5, r.height);
  if (vt) f.u8(7, r.errorCode);
}

void changeBackgroundColour(Fields& f, TIsoCommand& c, bool vt) {
  f.u16(1, c.changeBackgroundColour.objectId);
  f.low8(3, c.changeBackgroundColour.colour);
  if (vt) f.u8(4, c.changeBackgroundColour.errorCode);
}

void changeNumericValue(Fields& f, TIsoCommand& c, bool vt) {
  TIsoChangeNumericValue& r = c.changeNumericValue;
  f.u16(1, r.objectId);
  if (vt) f.u8(3, r.errorCode);
  else f.u8In(3, r.errorCode);
  f.u32(4, r.value);
}

void changeEndPoint(Fields& f, TIsoCommand& c, bool vt) {
  TIsoChangeEndPoint& r = c.changeEndPoint;
  f.u16(1, r.objectId);
  if (vt) {
    f.u8(3, r.errorCode);
    return;
  }
  f.u16(3, r.width);
  f.u16(5, r.height);
  f.u8(7, r.lineDirection);
}

void changeFontAttributes(Fields& f, TIsoCommand& c, bool vt) {
  TIsoChangeFontAttributes& r = c.changeFontAttributes;
  f.u16(1, r.objectId);
  if (vt) {
    f.u8(3, r.errorCode);
    return;
  }
  f.low8(3, r.fontColour);
  f.low8(4, r.fontSize);
  f.low8(5, r.fontType);
  f.low8(6, r.fontStyle);
}

void changeLineAttributes(Fields& f, TIsoCommand& c, bool vt) {
  TIsoChangeLineAttributes& r = c.changeLineAttributes;
  f.u16(1, r.objectId);
  if (vt) {
    f.u8(3, r.errorCode);
    return;
  }
  f.low8(3, r.lineColour);
  f.u8(4, r.lineWidth);
  f.u16(5, r.lineArt);
}

void changeFillAttributes(Fields& f, TIsoCommand& c, bool vt) {
  TIsoChangeFillAttributes& r = c.changeFillAttributes;
  f.u16(1, r.objectId);
  if (vt) {
    f.u8(3, r.errorCode);
    return;
  }
  f.u8(3, r.fillType);
  f.low8(4, r.fillColour);
  f.u16(5, r.fillPatternId);
}

void changeActiveMask(Fields& f, TIsoCommand& c, bool vt) {
  TIsoChangeActiveMask& r = c.changeActiveMask;
  if (vt) {  // the response names the new mask first
    f.u16(1, r.maskId);
    f.u8(3, r.errorCode);
    return;
  }
  f.u16(1, r.workingSetId);
  f.u16(3, r.maskId);
}

void changeSoftKeyMask(Fields& f, TIsoCommand& c, bool vt) {
  TIsoChangeSoftKeyMask& r = c.changeSoftKeyMask;
  if (vt) {
    f.u16(1, r.maskId);
    f.u16(3, r.softKeyMaskId);
    f.u8(5, r.errorCode);
    return;
  }
  f.low8(1, r.maskType);
  f.u16(2, r.maskId);
  f.u16(4, r.softKeyMaskId);
}

void changeAttribute(Fields& f, TIsoCommand& c, bool vt) {
  TIsoChangeAttribute& r = c.changeAttribute;
  f.u16(1, r.objectId);
  f.u8(3, r.attributeId);
  if (vt) {
    f.u8(4, r.errorCode);
  } else {
    for (size_t i = 0; i < 4; ++i) f.u8(4 + i, r.value[i]);
  }
}

void changePriority(Fields& f, TIsoCommand& c, bool vt) {
  f.u16(1, c.changePriority.objectId);
  f.u8(3, c.changePriority.priority);
  if (vt) f.u8(4, c.changePriority.errorCode);
}

void changeListItem(Fields& f, TIsoCommand& c, bool vt) {
  TIsoChangeListItem& r = c.changeListItem;
  f.u16(1, r.listId);
  f.u8(3, r.index);
  f.u16(4, r.newObjectId);
  if (vt) f.u8(6, r.errorCode);
}

void deleteObjectPool(Fields& f, TIsoCommand& c, bool vt) {
  if (vt) f.u8(1, c.deleteObjectPool.errorCode);
}

void changeStringValue(Fields& f, TIsoCommand& c, bool vt) {
  TIsoChangeStringValue& r = c.changeStringValue;
  if (vt) {
    f.u16(3, r.objectId);
    f.u8(5, r.errorCode);
    return;
  }
  f.u16(1, r.objectId);
  f.u16(3, r.length);
  if (f.encoding()) {
    if (r.length > 0) std::memcpy(f.at(5), r.text, r.length);
  } else {
    r.text = copyText(f.at(5), r.length);
    r.textOwned = r.text != nullptr;
  }
}

void changeChildPosition(Fields& f, TIsoCommand& c, bool vt) {
  TIsoChangeChildPosition& r = c.changeChildPosition;
  f.u16(1, r.parentId);
  f.u16(3, r.objectId);
  if (vt) {
    f.u8(5, r.errorCode);
    return;
  }
  f.s16(5, r.x);
  f.s16(7, r.y);
}

void changePolygonPoint(Fields& f, TIsoCommand& c, bool vt) {
  TIsoChangePolygonPoint& r = c.changePolygonPoint;
  f.u16(1, r.objectId);
  if (vt) {
    f.u8(3, r.errorCode);
    return;
  }
  f.u8(3, r.index);
  f.u16(4, r.x);
  f.u16(6, r.y);
}

void getMemory(Fields& f, TIsoCommand& c, bool vt) {
  TIsoGetMemory& r = c.getMemory;
  if (!vt) {
    f.u32(2, r.memoryRequired);
    return;
  }
  f.u8(1, r.vtVersion);
  // Status 0 means there is enough memory.
  if (f.encoding()) *f.at(2) = r.enoughMemory ? 0 : 1;
  else r.enoughMemory = *f.at(2) == 0;
}

void getNumberOfSoftKeys(Fields& f, TIsoCommand& c, bool vt) {
  if (!vt) return;
  TIsoGetNumberOfSoftKeys& r = c.getNumberOfSoftKeys;
  f.u8(1, r.navigationSoftKeys);
  f.u8(4, r.xDots);
  f.u8(5, r.yDots);
  f.u8(6, r.virtualSoftKeys);
  f.u8(7, r.physicalSoftKeys);
}

void getTextFontData(Fields& f, TIsoCommand& c, bool vt) {
  if (!vt) return;
  f.u8(5, c.getTextFontData.smallFontSizes);
  f.u8(6, c.getTextFontData.largeFontSizes);
  f.u8(7, c.getTextFontData.fontTypeAttributes);
}

void getHardware(Fields& f, TIsoCommand& c, bool vt) {
  if (!vt) return;
  TIsoGetHardware& r = c.getHardware;
  f.u8(1, r.bootTime);
  f.u8(2, r.graphicType);
  f.u8(3, r.hardwareFeatures);
  f.u16(4, r.xPixels);
  f.u16(6, r.yPixels);
}

void version(Fields& f, TIsoCommand& c, bool vt) {
  if (vt) f.u8(5, c.version.errorCode);
  else f.label(1, c.version.label);
}

void getVersions(Fields& f, TIsoCommand& c, bool vt) {
  TIsoGetVersions& r = c.getVersions;
  if (f.encoding()) *f.at(0) = vt ? kGetVersionsResponse : kGetVersions;
  if (!vt) {
    if (!f.encoding()) {
      r.count = 0;
      r.labels = nullptr;
      r.labelsOwned = false;
    }
    return;
  }
  f.u8(1, r.count);
  if (f.encoding()) {
    for (size_t i = 0; i < r.count; ++i) f.label(2 + kLabelChars * i, r.labels[i]);
    if (r.labelsOwned) {
      std::free(r.labels);
      r.labels = nullptr;
      r.labelsOwned = false;
    }
    return;
  }
  r.labels = nullptr;
  r.labelsOwned = false;
  if (r.count == 0) return;
  r.labels = static_cast<TIsoVersionLabel*>(std::calloc(r.count, sizeof(TIsoVersionLabel)));
  if (r.labels == nullptr) return;
  r.labelsOwned = true;
  for (size_t i = 0; i < r.count; ++i) f.label(2 + kLabelChars * i, r.labels[i]);
}

void vtStatus(Fields& f, TIsoCommand& c, bool) {
  TIsoVtStatus& r = c.vtStatus;
  f.u8(1, r.wsmAddress);
  f.u16(2, r.visibleMaskId);
  f.u16(4, r.visibleSoftKeyMaskId);
  f.u8(6, r.busyCodes);
  f.u8(7, r.executingFunctionCode);
}

void proprietary(Fields& f, TIsoCommand& c, bool) {
  for (size_t i = 0; i < sizeof c.proprietary.bytes; ++i) f.u8(1 + i, c.proprietary.bytes[i]);
}

// ---- dispatch -------------------------------------------------------------------------------

struct MessageCodec {
  uint16_t (*length)(const Pass&);
  void (*bind)(Fields&, TIsoCommand&, bool vt);
};

const MessageCodec* codecFor(uint8_t code) {
  static const MessageCodec kFixed[] = {
      {frameLength, keyActivation},            // 0
      {frameLength, keyActivation},            // 1
      {frameLength, pointingEvent},            // 2
      {frameLength, vtSelectInputObject},      // 3
      {frameLength, vtEsc},                    // 4
      {frameLength, vtChangeNumericValue},     // 5
      {frameLength, vtChangeActiveMask},       // 6
      {frameLength, vtChangeSoftKeyMask},      // 7
      {vtChangeStringLength, vtChangeStringValue},  // 8
  };
  static const MessageCodec kCommands[] = {
      {frameLength, hideShowObject},            // 160
      {frameLength, enableDisableObject},       // 161
      {frameLength, selectInputObject},         // 162
      {frameLength, controlAudioSignal},        // 163
      {frameLength, setAudioVolume},            // 164
      {frameLength, changeChildLocation},       // 165
      {frameLength, changeSize},                // 166
      {frameLength, changeBackgroundColour},    // 167
      {frameLength, changeNumericValue},        // 168
      {frameLength, changeEndPoint},            // 169
      {frameLength, changeFontAttributes},      // 170
      {frameLength, changeLineAttributes},      // 171
      {frameLength, changeFillAttributes},      // 172
      {frameLength, changeActiveMask},          // 173
      {frameLength, changeSoftKeyMask},         // 174
      {frameLength, changeAttribute},           // 175
      {frameLength, changePriority},            // 176
      {frameLength, changeListItem},            // 177
      {frameLength, deleteObjectPool},          // 178
      {changeStringLength, changeStringValue},  // 179
      {changeChildPositionLength, changeChildPosition},  // 180
  };
  static const MessageCodec cEndOfObjectPool{frameLength, endOfObjectPool};
  static const MessageCodec cAuxAssignment{frameLength, auxAssignment};
  static const MessageCodec cPreferred{preferredAssignmentLength, preferredAssignment};
  static const MessageCodec cAuxAssignment2{auxAssignment2Length, auxAssignment2};
  static const MessageCodec cAuxInput2{frameLength, auxInput2Status};
  static const MessageCodec cEscape{frameLength, esc};
  static const MessageCodec cPolygonPoint{frameLength, changePolygonPoint};
  static const MessageCodec cPolygonScale{frameLength, changePolygonScale};
  static const MessageCodec cMemory{frameLength, getMemory};
  static const MessageCodec cSoftKeys{frameLength, getNumberOfSoftKeys};
  static const MessageCodec cFontData{frameLength, getTextFontData};
  static const MessageCodec cHardware{frameLength, getHardware};
  static const MessageCodec cVersion{frameLength, version};
  static const MessageCodec cVersions{getVersionsLength, getVersions};
  static const MessageCodec cStatus{frameLength, vtStatus};
  static const MessageCodec cProprietary{frameLength, proprietary};

  if (code <= kVtChangeStringValue) return &kFixed[code];
  if (code >= kHideShowObject && code <= kChangeChildPosition) return &kCommands[code - kHideShowObject];
  if (code >= kProprietaryFirst && code <= kProprietaryLast) return &cProprietary;
  switch (code) {
    case kEndOfObjectPool: return &cEndOfObjectPool;
    case kAuxAssignmentType1: return &cAuxAssignment;
    case kPreferredAssignment: return &cPreferred;
    case kAuxAssignmentType2: return &cAuxAssignment2;
    case kAuxInputType2Status: return &cAuxInput2;
    case kEsc: return &cEscape;
    case kChangePolygonPoint: return &cPolygonPoint;
    case kChangePolygonScale: return &cPolygonScale;
    case kGetMemory: return &cMemory;
    case kGetNumberOfSoftKeys: return &cSoftKeys;
    case kGetTextFontData: return &cFontData;
    case kGetHardware: return &cHardware;
    case kStoreVersion:
    case kLoadVersion:
    case kDeleteVersion: return &cVersion;
    case kGetVersions:
    case kGetVersionsResponse: return &cVersions;
    case kVtStatus: return &cStatus;
    default: return nullptr;
  }
}

void logSoftKeyActivation(const TIsoCommand& command) {
  Cdebug& debug = Cdebug::getInstance();
  if (debug.isEnabled("cEvent", LEV_INFO))
    debug.logf(LEV_INFO, "cEvent", __LINE__, __FILE__, "SoftKeyActivation", "Code = %d, KeyNumber = %d",
               command.keyActivation.activationCode, command.keyActivation.keyNumber);
}

}  // namespace

uint16_t isoCommandCodec(TIsoCommand* command, uint8_t* bytes, size_t size, uint32_t direction, uint32_t form) {
  if (direction != ISOCODEC_ENCODE && direction != ISOCODEC_DECODE) direction = ISOCODEC_LENGTH;
  if (bytes == nullptr) size = 0;
  Pass pass{direction, static_cast<uint8_t>(form) != 0, command, bytes, size};

  uint8_t code = 0;
  if (direction == ISOCODEC_ENCODE) {
    if (command == nullptr || bytes == nullptr) return 0;
    code = command->functionCode;
  } else if (direction == ISOCODEC_DECODE) {
    if (command == nullptr || size < 1) return 0;
    code = bytes[0];
  } else if (command != nullptr) {
    code = command->functionCode;
  } else if (!pass.messageByte(0, code)) {
    return 0;
  }

  const MessageCodec* codec = codecFor(code);
  if (codec == nullptr) return 0;
  const uint16_t length = codec->length(pass);
  if (direction != ISOCODEC_LENGTH) {
    if (length == 0 || length > size) return 0;  // nothing read, nothing written
    Fields fields(direction == ISOCODEC_ENCODE, bytes);
    if (direction == ISOCODEC_ENCODE) {
      std::memset(bytes + 1, kUnused, length - 1u);
      bytes[0] = code;
    } else {
      command->functionCode = code;
    }
    codec->bind(fields, *command, pass.vt);
    if (direction == ISOCODEC_DECODE && code == kPreferredAssignment && !pass.vt)
      preferredAssignmentView(*command, bytes, length);
  }
  if (code == kSoftKeyActivation && command != nullptr && length != 0) logSoftKeyActivation(*command);
  return length;
}

uint16_t isoResponseDecode(TIsoCommand& command, const uint8_t* bytes, size_t size) {
  // Decoding only reads the buffer.
  return isoCommandCodec(&command, const_cast<uint8_t*>(bytes), size, ISOCODEC_DECODE, ISOCODEC_VT_FORM);
}

uint16_t isoCommandDecode(TIsoCommand& command, const uint8_t* bytes, size_t size) {
  return isoCommandCodec(&command, const_cast<uint8_t*>(bytes), size, ISOCODEC_DECODE, ISOCODEC_ECU_FORM);
}

uint16_t isoResponseEncode(TIsoCommand& command, uint8_t* bytes, size_t size) {
  return isoCommandCodec(&command, bytes, size, ISOCODEC_ENCODE, ISOCODEC_VT_FORM);
}

uint16_t isoCommandEncode(TIsoCommand& command, uint8_t* bytes, size_t size) {
  return isoCommandCodec(&command, bytes, size, ISOCODEC_ENCODE, ISOCODEC_ECU_FORM);
}

uint16_t isoResponseLength(const TIsoCommand& command) {
  // The length pass neither writes the record nor frees anything.
  return isoCommandCodec(const_cast<TIsoCommand*>(&command), nullptr, 0, ISOCODEC_LENGTH, ISOCODEC_VT_FORM);
}

uint16_t isoCommandLength(const TIsoCommand& command) {
  return isoCommandCodec(const_cast<TIsoCommand*>(&command), nullptr, 0, ISOCODEC_LENGTH, ISOCODEC_ECU_FORM);
}

void isoCommandRelease(TIsoCommand& command) {
  switch (command.functionCode) {
    case kVtChangeStringValue:
      if (command.vtChangeStringValue.textOwned) {
        std::free(command.vtChangeStringValue.text);
        command.vtChangeStringValue.text = nullptr;
      }
      command.vtChangeStringValue.textOwned = false;
      break;
    case kChangeStringValue:
      if (command.changeStringValue.textOwned) {
        std::free(const_cast<char*>(command.changeStringValue.text));
        command.changeStringValue.text = nullptr;
      }
      command.changeStringValue.textOwned = false;
      break;
    case kGetVersions:
    case kGetVersionsResponse:
      if (command.getVersions.labelsOwned) {
        std::free(command.getVersions.labels);
        command.getVersions.labels = nullptr;
      }
      command.getVersions.labelsOwned = false;
      break;
    default:
      break;
  }
}
