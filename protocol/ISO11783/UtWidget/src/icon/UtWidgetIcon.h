// The icon widget: a Container of the widget's size holding one Picture Graphic, into which an icon of the icon factory is written while the pool is being built.
//
// The icon comes from the icon factory by id or from a Windows BMP file (with an id to fall back
// on when the file cannot be read). It travels to the VT with the uploaded pool; afterwards it
// cannot change (setIcon only warns). The picture sits at one of nine alignment codes (0 top left ... 4 centre ... 8 bottom
// right, any other code top left) and, with scaling, is shrunk or enlarged to fit the widget in
// both directions, keeping its aspect ratio. The Picture Graphic belongs to the pool.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/ISO11783/UtWidget/src/base/UtWidgetBase.h"
#include "protocol/ISO11783/UtWidget/src/icons/UtIcon.h"
#include "protocol/ISO11783/UtWidget/src/icons/UtIconId.h"

class isoobjPictureGraphic;

namespace UtObjPool {

class UtWidgetIcon : public UtWidgetBase {
public:
  UtWidgetIcon(ObjectPool& pool, const std::string& maskName, const std::string& name, uint16_t width,
               uint16_t height, UtIconId iconId, uint32_t alignment, bool scale);
  UtWidgetIcon(ObjectPool& pool, const std::string& maskName, const std::string& name, uint16_t width,
               uint16_t height, const std::string& bitmapFile, UtIconId fallbackId, uint32_t alignment, bool scale);
  ~UtWidgetIcon() override = default;

  // The icon of the id for the given room (unset: the widget's own size).
  void setIconId(UtIconId iconId, uint32_t alignment, bool scale) {
    setIconId(iconId, libbase::TParam<TIsoSize>(), alignment, scale);
  }
  void setIconId(UtIconId iconId, const libbase::TParam<TIsoSize>& size, uint32_t alignment, bool scale);
  // The picture of the BMP file (opaque, icon id 0 from then on), or the fallback icon when the
  // file cannot be read.
  void setIconBitmap(const std::string& bitmapFile, UtIconId fallbackId, uint32_t alignment, bool scale);
  // Writes the icon into the picture; only while the pool is being built. An icon without data,
  // or whose data does not fit its size, empties the picture.
  void setIcon(const UtIcon& icon, UtIconId iconId, uint32_t alignment, bool scale);

  // The id of the icon last applied; 0 after an empty or refused one.
  UtIconId getIconId() const { return m_iconId; }
  uint16_t getPictureId() const { return m_pictureId; }
  isoobjPictureGraphic* getPicture() const { return m_pPicture; }

protected:
  uint16_t m_pictureId = kNoId;
  isoobjPictureGraphic* m_pPicture = nullptr;
  UtIconId m_iconId = kIconNone;

private:
  void createPicture(uint16_t width, uint16_t height, bool scale);
  void emptyPicture();
};

}  // namespace UtObjPool
