// Macro references of VT objects: the growable list, its packing and the macros run on handled events.
#include "protocol/ISO11783/objpool/src/base/isobaseMacro.h"

#include <algorithm>
#include <new>

#include "protocol/ISO11783/objpool/src/objects/isoobjMacro.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"

bool isobaseMacro::Reserve(int32_t n) {
  if (n <= 0 || n == mCapacity) return false;
  std::unique_ptr<TMacroRef[]> entries(new (std::nothrow) TMacroRef[static_cast<size_t>(n)]);
  if (!entries) return false;
  mCount = std::min(mCount, n);
  if (mEntries) std::copy(mEntries.get(), mEntries.get() + mCount, entries.get());
  mEntries = std::move(entries);
  mCapacity = n;
  return true;
}

bool isobaseMacro::AddMacro(uint32_t eventId, uint16_t macroId) {
  if (mCount >= mCapacity) Reserve(mCapacity + 1);
  if (!mEntries || mCount >= mCapacity) return false;
  mEntries[mCount++] = TMacroRef{eventId, macroId};
  return true;
}

void isobaseMacro::PackMacros(TRecordWriter& out) const {
  for (int32_t i = 0; i < mCount; ++i) {
    out.u8(mEntries[i].eventId);
    out.u8(mEntries[i].macroId);
  }
}

bool isobaseMacro::UnpackMacros(TRecordReader& in, uint32_t count) {
  if (count == 0) return in.ok();
  if (in.remaining() < 2u * count) {
    in.skip(2u * count);
    return false;
  }
  if (static_cast<uint32_t>(mCapacity) < count) Reserve(static_cast<int32_t>(count));
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t eventId = in.u8();
    const uint8_t macroId = in.u8();
    AddMacro(eventId, macroId);
  }
  return in.ok();
}

void isobaseMacro::eventHandler(TIsoEventBase& event, int32_t depth) {
  ObjectPool* pool = getObjectPool();
  if (pool != nullptr && event.IsHandled() && event.GetErrorBits() == 0) {
    // The count is read anew on every step: a macro's commands may add references.
    for (int32_t i = 0; i < mCount; ++i) {
      if (mEntries[i].eventId != event.GetCode()) continue;
      isoobjMacro* macro = dynamic_cast<isoobjMacro*>(pool->GetObject(mEntries[i].macroId, 28));
      if (macro != nullptr) macro->ExecuteCommands();
    }
  }
  isobaseObj::eventHandler(event, depth);
}
