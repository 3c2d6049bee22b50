// The icon widget: its picture, the icon written into it, scaling and alignment.
#include "protocol/ISO11783/UtWidget/src/icon/UtWidgetIcon.h"

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/UtWidget/src/icons/UtIconFactory.h"
#include "protocol/ISO11783/objpool/src/helpers/pictureCopy.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPictureGraphic.h"

namespace UtObjPool {

namespace {
const char* const kCategory = "cUtwIcon";
}

UtWidgetIcon::UtWidgetIcon(ObjectPool& pool, const std::string& maskName, const std::string& name, uint16_t width,
                           uint16_t height, UtIconId iconId, uint32_t alignment, bool scale)
    : UtWidgetBase(pool, maskName, name) {
  createPicture(width, height, scale);
  setIconId(iconId, alignment, scale);
}

UtWidgetIcon::UtWidgetIcon(ObjectPool& pool, const std::string& maskName, const std::string& name, uint16_t width,
                           uint16_t height, const std::string& bitmapFile, UtIconId fallbackId, uint32_t alignment,
                           bool scale)
    : UtWidgetBase(pool, maskName, name) {
  createPicture(width, height, scale);
  setIconBitmap(bitmapFile, fallbackId, alignment, scale);
}

void UtWidgetIcon::createPicture(uint16_t width, uint16_t height, bool scale) {
  m_pPicture = makeObject<isoobjPictureGraphic>(m_pool, "icon picture", uint16_t{0}, uint16_t{0}, uint32_t{0},
                                                 static_cast<const uint8_t*>(nullptr), uint8_t{0}, uint8_t{0},
                                                 ISO_COLOUR{1}, uint16_t{0});
  m_pictureId = idOf(m_pPicture);
  CDEBUG_STREAM(LEV_DEBUG, kCategory, "size: " << width << "x" << height << ", scale: " << (scale ? 1 : 0));
  createMainObject(width, height, true);
  if (m_pPicture != nullptr) addChild(m_pictureId, 0, 0, kNoId);
}

void UtWidgetIcon::setIconBitmap(const std::string& bitmapFile, UtIconId fallbackId, uint32_t alignment, bool scale) {
  const UtIcon icon(bitmapFile, UtIcon::kNoTransparencyColour, false);
  if (icon.isValid()) setIcon(icon, kIconNone, alignment, scale);
  else setIconId(fallbackId, alignment, scale);
}

void UtWidgetIcon::setIconId(UtIconId iconId, const libbase::TParam<TIsoSize>& size, uint32_t alignment, bool scale) {
  const TIsoSize room = size.isSet() ? size.get() : getSize();
  setIcon(UtIconFactory::instance()->getIcon(iconId, room), iconId, alignment, scale);
}

void UtWidgetIcon::emptyPicture() {
  isoobjPictureGraphic empty(nullptr, m_pictureId, 0, 0, 0, nullptr, 0, 0, 1, 0);
  empty.SetScalingFlags(m_pPicture->GetScalingFlags());
  objpoolFinalizeCopyPicture(m_pPicture, &empty);
  m_iconId = kIconNone;
}

void UtWidgetIcon::setIcon(const UtIcon& icon, UtIconId iconId, uint32_t alignment, bool scale) {
  if (!m_pool.isState(ObjectPool::kStateBuilding)) {
    CDEBUG_LOG(LEV_WARNING, "cGui", "This method shall only be called during object pool creation");
    return;
  }
  if (m_pPicture == nullptr) return;  // the pool had no id for it (logged when it was made)
  if (!icon.isValid()) {
    emptyPicture();
    if (iconId != kIconNone) CDEBUG_STREAM(LEV_WARNING, kCategory, "Invalid iconId " << static_cast<uint32_t>(iconId));
    return;
  }
  // Data that does not hold exactly its pixels would make the VT read past it or show rubbish.
  if (!icon.dataMatchesSize()) {
    emptyPicture();
    CDEBUG_STREAM(LEV_WARNING, kCategory,
                  "Bitmap refused, its data does not match its size: icon " << static_cast<uint32_t>(iconId) << ", "
                      << icon.getWidth() << "x" << icon.getHeight() << ", format " << unsigned{icon.getFormat()}
                      << (icon.isRunLengthEncoded() ? ", run-length coded, " : ", raw, ") << icon.getDataSize()
                      << " bytes");
    return;
  }
  m_pPicture->SetActualSize(icon.getWidth(), icon.getHeight());
  m_pPicture->SetFormat(icon.getFormat());
  uint8_t options = icon.isRunLengthEncoded() ? isoobjPictureGraphic::kRunLength : 0;
  if (icon.isTransparent()) {
    options |= 1;
    m_pPicture->SetTransparencyColour(icon.getTransparencyColour());
  }
  m_pPicture->SetOptions(options);
  m_pPicture->SetRawData(icon.getDataSize(), icon.getData());
  uint16_t width = icon.getWidth();
  if (scale) {
    const TIsoSize area = getSize();
    const double sx = static_cast<double>(area.width) / icon.getWidth();
    const double sy = static_cast<double>(area.height) / icon.getHeight();
    if (sx < sy) {
      width = area.width;
    } else {
      const double scaled = icon.getWidth() * sy;
      width = static_cast<uint16_t>(scaled >= 65535.0 ? 65535u : static_cast<uint32_t>(scaled));
    }
    CDEBUG_STREAM(LEV_DEBUG, kCategory,
                  "Size" << area.width << "x" << area.height << ", scale " << sx << " < " << sy << " : "
                         << icon.getWidth() << "-> " << width);
  }
  m_pPicture->SetWidth(width);
  // The position is part of the pool being built, as the picture is: recorded, but never a command.
  alignChildObject(m_pictureId, alignment);
  m_childPositions[m_pictureId].commit();
  m_iconId = iconId;
}

}  // namespace UtObjPool
