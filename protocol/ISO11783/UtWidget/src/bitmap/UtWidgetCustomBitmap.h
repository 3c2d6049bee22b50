// The bit-status bitmap: a row of on/off cells, one per bit, that fills its width exactly and shows new bits with one Change Numeric Value per changed byte.
//
// The row never gains or loses objects while it is shown. At construction the widget makes a
// Container for every non-zero byte value (1 to 255) holding the cells of that byte's set bits,
// a second set of 255 with cells one dot wider, and one Object Pointer per group of eight bits
// (plus two). Showing bits points each pointer whose byte changed at the Container of the new
// value (no object for 0). A new bit count lays the row out again: the changed objects go to
// the VT as a sub pool when the pool is already there, and the widget sends nothing until that
// sub pool has arrived; then it sends every pointer once.
//
// The padded layout: bits 0 .. wb-1 (narrow cells), wb .. we-1 (wide cells) and we .. n-1
// (narrow) each start at a multiple of eight (0, ib and ie), so that no byte mixes narrow and
// wide cells; byte i of the padded layout belongs to pointer i.
//
// A byte counts as shown only once its command was taken (the local Object Pointer follows it),
// so a full command queue or a refused command leaves the byte for the next show, and sendChanges
// then reports false. Log category "cUtWidBitmap".
#pragma once

#include <cstdint>
#include <vector>

#include "base/src/sigslot/libbaseSignal.h"
#include "base/src/values/bitArray.h"
#include "protocol/ISO11783/UtWidget/src/base/UtWidgetBase.h"

namespace UtObjPool {

class UtWidgetCustomBitmap : public UtWidgetBase {
public:
  // Builds every object of the row (made while the pool is being built). A colour of 65535:
  // cells without fill, or without outline.
  UtWidgetCustomBitmap(ObjectPool& pool, const std::string& maskName, const std::string& name, uint16_t width,
                       uint16_t height, ISO_COLOUR fillColour, ISO_COLOUR lineColour, uint32_t maxBits);
  // A second row over the source's cells and pattern Containers, with Object Pointers of its own.
  UtWidgetCustomBitmap(const UtWidgetCustomBitmap& source, const std::string& maskName, const std::string& name);
  ~UtWidgetCustomBitmap() override;

  libbase::Slot<unsigned int> m_onSubPool;

  // Lays the row out for a new count (1 to the capacity) and shows the bits; the same count
  // changes nothing, the bits included.
  void setBitCount(uint32_t bitCount, const BitArray& bits);
  // Shown by the next sendChanges.
  void setBits(const BitArray& bits);
  // Brings the Object Pointers in line with the stored bits: forced, into the local objects
  // only; otherwise one command per changed byte. False when a byte could not be sent.
  bool showBitStatus(bool force);
  void updateBlockSize();
  BitArray injectBits(const BitArray& bits) const;
  BitArray cutBits(const BitArray& bits) const { return bits.mid(0, m_nBits); }
  BitArray getBits() const { return m_bits; }
  bool hasGaps() const { return m_sw != 0; }
  bool needsUpdate() const { return m_layoutBits != m_shownBits || m_resendAll; }
  void onSubPoolUploaded(unsigned int subPoolNumber);

  void discardChanges() override;
  // False while a sub pool is awaited and when a changed byte could not be sent.
  bool sendChanges() override;

  // ---- read-outs ----
  uint32_t getBitCount() const { return m_nBits; }
  uint32_t getMaxBits() const { return m_maxBits; }
  uint16_t getBlockWidth() const { return m_bw; }
  uint16_t getGapWidth() const { return m_sw; }
  uint16_t getWideBegin() const { return m_wb; }
  uint16_t getWideEnd() const { return m_we; }
  uint16_t getInjectBegin() const { return m_ib; }
  uint16_t getInjectEnd() const { return m_ie; }
  const std::vector<int16_t>& getOffsets() const { return m_offsets; }
  const std::vector<uint16_t>& getPointerIds() const { return m_pointers; }
  const std::vector<uint16_t>& getPatternIds() const { return m_patterns; }
  const std::vector<uint16_t>& getWidePatternIds() const { return m_widePatterns; }
  uint16_t getCellId() const { return m_cellId; }
  uint16_t getWideCellId() const { return m_wideCellId; }
  uint16_t getLineAttributesId() const { return m_lineAttrId; }
  uint32_t getAwaitedSubPool() const { return m_subPoolNumber; }

private:
  void makePointers();
  void addPending(uint16_t id);
  // The pattern Container for the byte at padded bit i (0xFFFF for 0).
  uint16_t patternFor(uint32_t i, uint32_t value) const;

  bool m_isCopy;
  uint32_t m_maxBits;
  uint32_t m_nBits;
  ISO_COLOUR m_fillColour;
  ISO_COLOUR m_lineColour;
  uint16_t m_lineAttrId = kNoId;
  uint16_t m_cellId = kNoId;
  uint16_t m_wideCellId = kNoId;
  std::vector<uint16_t> m_patterns;
  std::vector<uint16_t> m_widePatterns;
  std::vector<uint16_t> m_pointers;
  std::vector<int16_t> m_offsets;
  uint16_t m_wb = 0;
  uint16_t m_we = 0;
  uint16_t m_ib = 0;
  uint16_t m_ie = 0;
  uint16_t m_bw = 1;
  uint16_t m_sw = 0;
  BitArray m_bits;
  BitArray m_layoutBits;
  BitArray m_shownBits;
  uint32_t m_subPoolNumber = 0;
  bool m_resendAll = false;
};

}  // namespace UtObjPool
