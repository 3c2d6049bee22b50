// The bit-status bitmap: its pattern objects, the block layout that fills the width, the padded bit layout and the pointer updates.
#include "protocol/ISO11783/UtWidget/src/bitmap/UtWidgetCustomBitmap.h"

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFillAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjLineAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjObjPointer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjRectangle.h"

namespace UtObjPool {

namespace {

constexpr const char* kCategory = "cUtWidBitmap";
constexpr ISO_COLOUR kNone = 65535;
constexpr size_t kPatterns = 255;
// An unforced show waits for this much room beyond the commands in the queue.
constexpr uint16_t kQueueReserve = 50;

uint16_t roundUp8(uint32_t v) { return static_cast<uint16_t>((v + 7) / 8 * 8); }

std::string firstHex(const BitArray& bits) { return bits.mid(0, 256).toHexString(); }

}  // namespace

UtWidgetCustomBitmap::UtWidgetCustomBitmap(ObjectPool& pool, const std::string& maskName, const std::string& name,
                                           uint16_t width, uint16_t height, ISO_COLOUR fillColour,
                                           ISO_COLOUR lineColour, uint32_t maxBits)
    : UtWidgetBase(pool, maskName, name),
      m_onSubPool([this](unsigned int number) { onSubPoolUploaded(number); }),
      m_isCopy(false),
      m_maxBits(maxBits),
      m_nBits(1),
      m_fillColour(fillColour),
      m_lineColour(lineColour) {
  m_lineAttrId = takeObjectId(m_pool, "bitmap line attributes");
  m_cellId = takeObjectId(m_pool, "bitmap cell");
  m_wideCellId = takeObjectId(m_pool, "bitmap wide cell");
  const uint16_t fillId = takeObjectId(m_pool, "bitmap fill attributes");
  const bool outline = lineColour != kNone;
  makeObjectWithId<isoobjLineAttrib>(m_pool, m_lineAttrId, static_cast<uint8_t>(outline ? 1 : 0), uint16_t{0xFFFF},
                                     outline ? lineColour : ISO_COLOUR{0});
  const bool filled = fillColour != kNone;
  makeObjectWithId<isoobjFillAttrib>(m_pool, fillId, static_cast<uint8_t>(filled ? 2 : 0),
                                     filled ? fillColour : ISO_COLOUR{0}, uint16_t{0xFFFF});
  makeObjectWithId<isoobjRectangle>(m_pool, m_cellId, m_bw, height, m_lineAttrId, uint8_t{0}, fillId);
  makeObjectWithId<isoobjRectangle>(m_pool, m_wideCellId, static_cast<uint16_t>(m_bw + 1), height, m_lineAttrId,
                                    uint8_t{0}, fillId);
  for (size_t k = 0; k < kPatterns; ++k) {
    m_patterns.push_back(idOf(makeObject<isoobjContainer>(m_pool, "bitmap pattern", uint16_t{8}, height, false)));
    m_widePatterns.push_back(
        idOf(makeObject<isoobjContainer>(m_pool, "bitmap wide pattern", uint16_t{8}, height, false)));
  }
  makePointers();
  createMainObject(width, height, true);
}

UtWidgetCustomBitmap::UtWidgetCustomBitmap(const UtWidgetCustomBitmap& source, const std::string& maskName,
                                           const std::string& name)
    : UtWidgetBase(source.getObjectPool(), maskName, name),
      m_onSubPool([this](unsigned int number) { onSubPoolUploaded(number); }),
      m_isCopy(true),
      m_maxBits(source.m_maxBits),
      m_nBits(0),
      m_fillColour(source.m_fillColour),
      m_lineColour(source.m_lineColour),
      m_lineAttrId(source.m_lineAttrId),
      m_cellId(source.m_cellId),
      m_wideCellId(source.m_wideCellId),
      m_patterns(source.m_patterns),
      m_widePatterns(source.m_widePatterns) {
  makePointers();
  createMainObject(source.getWidth(), source.getHeight(), true);
}

UtWidgetCustomBitmap::~UtWidgetCustomBitmap() = default;

void UtWidgetCustomBitmap::makePointers() {
  const uint32_t count = (m_maxBits + 7) / 8 + 2;
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t id = takeObjectId(m_pool, "bitmap object pointer");
    if (makeObjectWithId<isoobjObjPointer>(m_pool, id, kNoId) == nullptr) break;
    m_pointers.push_back(id);
  }
}

void UtWidgetCustomBitmap::addPending(uint16_t id) {
  if (id != kNoId && m_pool.isOnVt()) m_pool.AddPendingUploadId(id);
}

void UtWidgetCustomBitmap::updateBlockSize() {
  const uint32_t W = getWidth();
  m_offsets.clear();
  m_wb = m_we = m_ib = m_ie = static_cast<uint16_t>(m_nBits);
  m_sw = (m_nBits < 44 && 8 * m_nBits <= W) ? 2 : 0;
  const uint32_t total = W + m_sw;
  m_bw = static_cast<uint16_t>(m_nBits != 0 ? total / m_nBits : 0);
  uint16_t rest = static_cast<uint16_t>(total - static_cast<uint32_t>(m_bw) * m_nBits);
  if (rest != 0) m_wb = static_cast<uint16_t>((m_nBits - rest) / 2);
  int32_t x = 0;
  for (uint32_t i = 0; i <= m_nBits; ++i) {
    m_offsets.push_back(static_cast<int16_t>(x));
    x += m_bw;
    if (i >= m_wb && rest != 0) {
      ++x;
      --rest;
      m_we = static_cast<uint16_t>(i + 1);
    }
  }
  m_offsets.push_back(static_cast<int16_t>(x));
  m_ib = roundUp8(m_wb);
  m_ie = roundUp8(static_cast<uint32_t>(m_ib) + m_we - m_wb);
  CDEBUG_STREAM(LEV_DEBUG, kCategory,
                "nBit " << m_nBits << ", ww " << W << ", bw " << m_bw << ", sw " << m_sw << ", off0 "
                        << m_offsets.front() << ", off# " << m_offsets.back() << " -> "
                        << (m_nBits * m_bw + m_we - m_wb));
}

BitArray UtWidgetCustomBitmap::injectBits(const BitArray& bits) const {
  const BitArray left = bits.mid(0, m_wb);
  const BitArray middle = bits.mid(m_wb, static_cast<uint32_t>(m_we - m_wb));
  const BitArray right = bits.mid(m_we, m_nBits > m_we ? m_nBits - m_we : 0);
  BitArray out;
  out.setBitsFrom(0, m_wb, left);
  out.setBitsFrom(m_ib, static_cast<uint32_t>(m_we - m_wb), middle);
  out.setBitsFrom(m_ie, m_nBits > m_we ? m_nBits - m_we : 0, right);
  if (Cdebug::getInstance().isEnabled(kCategory, LEV_DEBUG)) {
    CDEBUG_STREAM(LEV_DEBUG, kCategory, "nSect New: " << m_nBits);
    CDEBUG_STREAM(LEV_DEBUG, kCategory, "Pre inj: " << firstHex(bits));
    CDEBUG_STREAM(LEV_DEBUG, kCategory, "Pst inj: " << firstHex(out));
    CDEBUG_STREAM(LEV_DEBUG, kCategory, "  l inj: " << firstHex(left));
    CDEBUG_STREAM(LEV_DEBUG, kCategory, "  m inj: " << firstHex(middle));
    CDEBUG_STREAM(LEV_DEBUG, kCategory, "  r inj: " << firstHex(right));
  }
  return out;
}

void UtWidgetCustomBitmap::setBits(const BitArray& bits) {
  m_bits = cutBits(bits);
  m_layoutBits = injectBits(m_bits);
}

void UtWidgetCustomBitmap::setBitCount(uint32_t bitCount, const BitArray& bits) {
  uint32_t n = bitCount;
  if (n > m_maxBits) {
    CDEBUG_STREAM(LEV_CRITICAL, kCategory, "nBits too high! nBits " << n << " > maxBits " << m_maxBits);
    n = m_maxBits;
  }
  if (n == 0) {
    CDEBUG_LOG(LEV_CRITICAL, kCategory, "nBits is zero! It must be at least 1");
    n = 1;
  }
  if (n == m_nBits || m_pMain == nullptr) return;
  m_nBits = n;
  updateBlockSize();
  m_pMain->DeleteAllChildren();
  CDEBUG_STREAM(LEV_DEBUG, kCategory, "nBits " << n);
  CDEBUG_STREAM(LEV_DEBUG, kCategory, "  wb " << m_wb << ", we " << m_we);
  CDEBUG_STREAM(LEV_DEBUG, kCategory, "  ib " << m_ib << ", ie " << m_ie);
  if (m_wb > m_we || m_wb > m_nBits) {
    CDEBUG_STREAM(LEV_CRITICAL, kCategory, "Invalid data. wb " << m_wb << ", we " << m_we << ", nb " << m_nBits);
    return;
  }
  // One pointer per byte of each segment, at the x of the segment's bit.
  size_t next = 0;
  auto place = [&](uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to && next < m_pointers.size(); i += 8)
      m_pMain->AddChild(m_pointers[next++], m_offsets[i], 0, kNoId);
  };
  place(0, m_wb);
  place(m_wb, m_we);
  place(m_we, m_nBits);
  if (m_pool.isOnVt()) {
    addPending(m_objectId);
    for (uint32_t i = 0; i < m_pMain->GetChildCount(); ++i) addPending(m_pMain->GetChildAt(i));
  }
  m_subPoolNumber = m_pool.GetPendingSubPoolNumber();
  m_pool.getValueSignal().connect(&m_onSubPool);
  setBits(bits);
  showBitStatus(true);
  if (m_isCopy) return;

  // The cells: a gap of m_sw between neighbours, the wide ones a dot wider.
  if (isoobjRectangle* cell = poolObject<isoobjRectangle>(m_cellId)) cell->SetWidth(static_cast<uint16_t>(m_bw - m_sw));
  if (isoobjRectangle* cell = poolObject<isoobjRectangle>(m_wideCellId))
    cell->SetWidth(static_cast<uint16_t>(m_bw - m_sw + 1));
  addPending(m_cellId);
  addPending(m_wideCellId);
  // Touching cells merge into one bar: their outline takes the fill colour.
  const ISO_COLOUR outline = m_sw != 0 ? m_lineColour : m_fillColour;
  if (isoobjLineAttrib* line = poolObject<isoobjLineAttrib>(m_lineAttrId)) {
    const ISO_COLOUR colour = outline == kNone ? ISO_COLOUR{0} : outline;
    if (line->getLineColour() != colour) {
      line->setLineColour(colour);
      line->setLineWidth(static_cast<uint8_t>(outline == kNone ? 0 : 1));
      addPending(m_lineAttrId);
    }
  }
  if (m_patterns.size() < kPatterns || m_widePatterns.size() < kPatterns) {
    CDEBUG_LOG(LEV_CRITICAL, kCategory, "Too few nozzle container objects.");
    return;
  }
  for (size_t k = 0; k < kPatterns; ++k) {
    isoobjContainer* narrow = poolObject<isoobjContainer>(m_patterns[k]);
    isoobjContainer* wide = poolObject<isoobjContainer>(m_widePatterns[k]);
    if (narrow == nullptr || wide == nullptr) continue;
    narrow->DeleteAllChildren();
    wide->DeleteAllChildren();
    narrow->setSize(TIsoSize(static_cast<uint16_t>(8 * m_bw), narrow->GetHeight()));
    wide->setSize(TIsoSize(static_cast<uint16_t>(8 * (m_bw + 1)), wide->GetHeight()));
    const uint32_t value = static_cast<uint32_t>(k + 1);
    for (uint32_t j = 0; j < 8; ++j) {
      if ((value & (1u << j)) == 0) continue;
      narrow->AddChild(m_cellId, static_cast<int16_t>(j * m_bw), 0, kNoId);
      wide->AddChild(m_wideCellId, static_cast<int16_t>(j * (m_bw + 1u)), 0, kNoId);
    }
    addPending(m_patterns[k]);
    addPending(m_widePatterns[k]);
  }
}

uint16_t UtWidgetCustomBitmap::patternFor(uint32_t i, uint32_t value) const {
  const std::vector<uint16_t>& list = (i >= m_ib && i < m_ie) ? m_widePatterns : m_patterns;
  if (value == 0 || list.size() < value) return kNoId;
  return list[value - 1];
}

bool UtWidgetCustomBitmap::showBitStatus(bool force) {
  if (m_we < m_wb || m_nBits < m_wb) {
    CDEBUG_STREAM(LEV_CRITICAL, kCategory, "Invalid data. wb " << m_wb << ", we " << m_we << ", nb " << m_nBits);
    return false;
  }
  if (!force && commandGetTxQueueFree() <= commandGetTxQueueCount() + kQueueReserve) {
    CDEBUG_LOG(LEV_INFO, kCategory, "Command buffer full");
    return false;
  }
  bool all = true;
  const uint32_t end = m_nBits + m_ie - m_we;
  size_t p = 0;
  for (uint32_t i = 0; p < m_pointers.size() && i < end; i += 8, ++p) {
    const uint32_t wanted = m_layoutBits.getBits(i, 8);
    const uint32_t shown = m_shownBits.getBits(i, 8);
    if (!force && wanted == shown && !m_resendAll) continue;
    const uint16_t target = patternFor(i, wanted);
    isoobjObjPointer* pointer = poolObject<isoobjObjPointer>(m_pointers[p]);
    if (!force && !commandChangeNumericValue(m_pointers[p], target)) {
      // Not sent: the byte stays different and goes with a later show.
      all = false;
      continue;
    }
    if (pointer != nullptr) pointer->SetValue(static_cast<uint16_t>(target));
    m_shownBits.setBits(i, 8, wanted);
  }
  if (all) m_resendAll = false;
  // The bytes past the layout belong to no placed pointer: after a fall of the bit count they
  // would keep the shown bits unlike the wanted ones, and every refresh would send again.
  m_shownBits = m_shownBits.mid(0, roundUp8(end));
  return all;
}

void UtWidgetCustomBitmap::onSubPoolUploaded(unsigned int subPoolNumber) {
  if (subPoolNumber != m_subPoolNumber || m_subPoolNumber == 0) return;
  m_resendAll = true;
  m_subPoolNumber = 0;
  m_pool.getValueSignal().disconnect(&m_onSubPool);
}

void UtWidgetCustomBitmap::discardChanges() {
  UtWidgetBase::discardChanges();
  showBitStatus(true);
}

bool UtWidgetCustomBitmap::sendChanges() {
  if (!UtWidgetBase::sendChanges() || m_subPoolNumber != 0) return false;
  return showBitStatus(false);
}

}  // namespace UtObjPool
