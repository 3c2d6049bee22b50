// The nozzle-control screens' style guide: the base style guide set up first, then the menus' dark look (dark background, light text and lines) by the VT's graphic type, menu backgrounds without border lines and with slightly rounded corners.
//
// The application creates it for its pool while finalising the pool for the connected VT and
// calls setup at once, before any screen widget is built (the pool owns it). On a monochrome VT
// the look is inverted (black background, white text and lines); on 16 colours the light and dark
// greys of the base swap; on 256 colours it takes the palette's dark greys (59, 102).
#pragma once

#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"

namespace UtObjPool {

class UtObjStyleGuidePulsara : public UtObjStyleGuide {
public:
  explicit UtObjStyleGuidePulsara(ObjectPool& pool) : UtObjStyleGuide(pool) {}
  ~UtObjStyleGuidePulsara() override = default;

  // The base setup, then, on its first run only, the nozzle-control menu style; the base's result.
  bool setup() override;

  // Values of the nozzle-control style that the base style guide has no place for and that no
  // widget reads yet: the second and third menu line colours and the second menu block.
  ISO_COLOUR getMenuLineColour2() const { return m_menuLineColour2; }
  ISO_COLOUR getMenuLineColour3() const { return m_menuLineColour3; }
  ISO_COLOUR getBlockColour() const { return m_blockColour; }
  const TStateStyle& getBlockBorder() const { return m_blockBorder; }
  const TCornerList& getBlockCorners() const { return m_blockCorners; }

protected:
  ISO_COLOUR m_menuLineColour2 = 0;
  ISO_COLOUR m_menuLineColour3 = 0;
  ISO_COLOUR m_blockColour = 1;
  TStateStyle m_blockBorder;
  TCornerList m_blockCorners;

private:
  void applyMenuStyle();
};

}  // namespace UtObjPool
