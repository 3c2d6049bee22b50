// Base of VT objects with macro references: the (event, macro) list, its packing and the running of macros on events.
#pragma once

#include <cstdint>
#include <memory>

#include "protocol/ISO11783/objpool/src/base/isobaseObj.h"

class isobaseMacro : public isobaseObj {
public:
  struct TMacroRef {
    uint32_t eventId;
    uint16_t macroId;
  };

  isobaseMacro(ObjectPool* pool, uint16_t objectId, uint32_t objectType) : isobaseObj(pool, objectId, objectType) {}
  ~isobaseMacro() override = default;

  // Appends a reference; beyond the reserved entries the array grows by exactly one.
  bool AddMacro(uint32_t eventId, uint16_t macroId) override;
  // Makes room for n entries (clipping the list when n is smaller); false for 0, for the
  // current capacity or when the memory cannot be had.
  bool Reserve(int32_t n);
  int32_t GetMacroCount() const { return mCount; }
  int32_t GetMacroCapacity() const { return mCapacity; }
  TMacroRef GetMacro(int32_t index) const { return index >= 0 && index < mCount ? mEntries[index] : TMacroRef{0, kIsoNoObject}; }

  // Two bytes per reference: the event id's and the macro id's low bytes.
  void PackMacros(TRecordWriter& out) const;
  // Reads count references and adds each through AddMacro; false when they do not fit.
  bool UnpackMacros(TRecordReader& in, uint32_t count);

  // Runs the macros registered for the code of a handled, error-free event.
  void eventHandler(TIsoEventBase& event, int32_t depth) override;
  void ScaleCommand(float, const TIsoPos&, IsoPoolCodec::TIsoCommand&) override {}

protected:
  // True when the macro list fits the one count byte of a record.
  bool macrosFitRecord() const { return mCount <= 255; }

private:
  int32_t mCapacity = 0;
  int32_t mCount = 0;
  std::unique_ptr<TMacroRef[]> mEntries;
};
