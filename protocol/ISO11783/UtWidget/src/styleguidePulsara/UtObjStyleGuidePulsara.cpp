// The nozzle-control menu style applied over the base style guide's setup.
#include "protocol/ISO11783/UtWidget/src/styleguidePulsara/UtObjStyleGuidePulsara.h"

namespace UtObjPool {

namespace {

struct TMenuScheme {
  ISO_COLOUR background, backgroundAlt, line, line2, line3, headline, pageNumber, font0, font1;
  // What the menu rows draw on the menu background: the caption, the value font (its third menu
  // font) and the tick of a switched-on row. The base's monochrome look draws them black on white;
  // on this black background they must be white.
  ISO_COLOUR caption, font2, activeIcon;
};

// By graphic type: monochrome, 16 colours, 256 colours.
constexpr TMenuScheme kSchemes[3] = {
    {0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1},
    {8, 7, 7, 8, 0, 0, 7, 7, 8, 7, 1, 1},
    {59, 7, 102, 102, 0, 0, 7, 7, 59, 7, 1, 1},
};

}  // namespace

bool UtObjStyleGuidePulsara::setup() {
  const bool first = UtObjStyleGuide::setup();
  if (first) applyMenuStyle();
  return first;
}

void UtObjStyleGuidePulsara::applyMenuStyle() {
  m_menuColour = 1;
  m_menuBorder.reset();
  m_menuCorners.clear();
  // 10 pixels on a 480-pixel mask, 16 on 800.
  const double radius = static_cast<double>(maskWidth()) * 0.021;
  const uint16_t r = static_cast<uint16_t>(static_cast<uint32_t>(radius));
  m_menuCorners.push_back(TStateStyleEntry(TStateStyle::kAll, TStateStyleEntry::kRound, TIsoSize(r, r)));

  const uint8_t type = graphicType();
  if (type <= 2) {
    const TMenuScheme& s = kSchemes[type];
    m_menuColour = s.background;
    m_menuAltColour = s.backgroundAlt;
    m_menuItemColour = s.line;
    m_menuLineColour2 = s.line2;
    m_menuLineColour3 = s.line3;
    m_headlineColour = s.headline;
    m_pageNumberColour = s.pageNumber;
    // A font id that names no object changes nothing.
    setFontAttributes(m_menuFontIds[0], s.font0, {}, {}, {});
    setFontAttributes(m_menuFontIds[1], s.font1, {}, {}, {});
    m_captionColour = s.caption;
    m_activeIconColour = s.activeIcon;
    setFontAttributes(m_menuFontIds[2], s.font2, {}, {}, {});
  }
  // The base's fill object stays in the pool, no longer the style guide's (65535 without a free id).
  m_fillId = createFillAttributes(m_menuColour);
  m_blockBorder.reset();
  m_blockCorners.clear();
  m_blockColour = m_menuColour;
}

}  // namespace UtObjPool
