// The Container object: show, hide and size changes, scaling and its record.
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"

size_t isoobjContainer::GetRecordLength(const uint8_t* record, size_t available) {
  return isoRecordLength(record, available, 10, {{8, 6}, {9, 2}});
}

void isoobjContainer::eventHandler(TIsoEventBase& event, int32_t depth) {
  bool handled = true;
  switch (event.GetCode()) {
    case kEvShow:
      if (mHidden) {
        mHidden = false;
        notify(kEvObjectChanged, getObjectId());
      }
      break;
    case kEvHide:
      if (!mHidden) {
        mHidden = true;
        notify(kEvObjectChanged, getObjectId());
      }
      break;
    case kEvChangeSize:
      if (const auto* size = dynamic_cast<const TIsoEventSize*>(&event)) {
        if (size->GetWidth() != mWidth || size->GetHeight() != mHeight) {
          mWidth = size->GetWidth();
          mHeight = size->GetHeight();
          // A hidden container's new size reaches the VT when it is shown.
          if (!mHidden) notify(kEvObjectChanged, getObjectId());
        }
      } else {
        handled = false;
      }
      break;
    default:
      handled = false;
      break;
  }
  event.MarkHandled(handled);
  isobaseChild::eventHandler(event, depth);
}

uint32_t isoobjContainer::GetPackedSize() const {
  return 10 + 6 * GetChildCount() + 2 * static_cast<uint32_t>(GetMacroCount());
}

uint8_t* isoobjContainer::Pack(uint8_t* out) const {
  const uint32_t children = GetChildCount();
  if (children > 255 || !macrosFitRecord()) return nullptr;
  TRecordWriter w(out);
  packHeader(w);
  w.u16(mWidth);
  w.u16(mHeight);
  w.u8(mHidden ? 1 : 0);
  w.u8(children);
  w.u8(static_cast<uint32_t>(GetMacroCount()));
  PackChildren(w);
  PackMacros(w);
  return w.position();
}

const uint8_t* isoobjContainer::Unpack(const uint8_t* in, size_t available) {
  TRecordReader r(in, available);
  if (!unpackHeader(r)) return nullptr;
  mWidth = r.u16();
  mHeight = r.u16();
  mHidden = r.u8() != 0;
  const uint8_t children = r.u8();
  const uint8_t macros = r.u8();
  if (!UnpackChildren(r, children) || !UnpackMacros(r, macros)) return nullptr;
  return r.position();
}

bool isoobjContainer::Scale(float factor, const TIsoPos& offset) {
  mWidth = isoScaleSize(mWidth, factor);
  mHeight = isoScaleSize(mHeight, factor);
  return isobaseChild::Scale(factor, offset);
}

void isoobjContainer::ScaleCommand(float factor, const TIsoPos& offset, IsoPoolCodec::TIsoCommand& command) {
  if (command.functionCode == IsoPoolCodec::kChangeSize) {
    command.changeSize.width = isoScaleSize(command.changeSize.width, factor);
    command.changeSize.height = isoScaleSize(command.changeSize.height, factor);
    return;
  }
  isobaseChild::ScaleCommand(factor, offset, command);
}
