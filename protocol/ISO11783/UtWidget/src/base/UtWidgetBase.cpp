// The widget base: object creation, the records kept beside the local objects, sending by pool state and readiness, placement, enabled state and font helpers.
#include "protocol/ISO11783/UtWidget/src/base/UtWidgetBase.h"

#include <algorithm>
#include <sstream>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/UtWidget/src/idlist/GuiObjectIdList.h"
#include "protocol/ISO11783/UtWidget/src/styleguide/UtObjStyleGuide.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/objpool/src/base/isobaseChild.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjButton.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjContainer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjMacro.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjPolygon.h"

namespace UtObjPool {

namespace {
constexpr const char* kCategory = "cUtWidget";
// Stop sending above this many waiting low-priority commands, start again at the second.
constexpr uint16_t kStopAbove = 99;
constexpr uint16_t kResumeAtOrBelow = 49;
}  // namespace

bool UtWidgetBase::s_inputLock = false;
libbase::Signal<> UtWidgetBase::s_inputLockSignal;
libbase::Slot<bool> UtWidgetBase::s_inputLockControl([](bool lock) { UtWidgetBase::setInputLock(lock); });
bool UtWidgetBase::s_ready = true;
unsigned UtWidgetBase::s_refreshNesting = 0;

UtWidgetBase::UtWidgetBase(ObjectPool& pool, const std::string& maskName, const std::string& name)
    : m_visibleSlot([this](bool visible) { setVisible(visible); }),
      m_hiddenSlot([this](bool hidden) { setVisible(!hidden); }),
      m_pressSlot([this] {
        m_pressedValueSignal.emit(m_userValue);
        m_pressedIdSignal.emit(m_objectId);
        m_pressedSignal.emit();
      }),
      m_inputLockSlot([this] { updateEnabledState(); }),
      m_pool(pool),
      m_maskName(trim(maskName, ' ')),
      m_name(trim(name, ' ')) {
  m_enabledSignal.inhibitDisconnectAll();
}

UtWidgetBase::~UtWidgetBase() { IsoVtCmd::CommandForwarder::instance().unregisterHandler(&m_pressHandler); }

// ---------------------------------------------------------------- accessors

TIsoSize UtWidgetBase::getSize() const { return m_pMain != nullptr ? m_pMain->getSize() : TIsoSize(0, 0); }

TIsoSize UtWidgetBase::getInnerSize() const { return m_pInner != nullptr ? m_pInner->getSize() : TIsoSize(0, 0); }

UtObjStyleGuide& UtWidgetBase::getStyleGuide() const { return m_pool.getStyleGuide<UtObjStyleGuide>(); }

ISO_COLOUR UtWidgetBase::getWidgetStyle() const { return getStyleGuide().getWidgetStyle(); }

// ---------------------------------------------------------------- creating objects

bool UtWidgetBase::createMainObject(uint16_t width, uint16_t height, bool visible) {
  if (m_pMain != nullptr) return false;
  isoobjContainer* main = makeObject<isoobjContainer>(m_pool, "main container", width, height, !visible);
  if (main == nullptr) return false;
  m_pMain = main;
  m_objectId = main->getObjectId();
  m_visibility.setTarget(m_objectId);
  m_visibility = !visible;
  m_size.addTarget(m_objectId, false);
  m_size = TIsoSize(width, height);
  m_parentPositions.setChild(m_objectId);
  m_childPositions.setParent(m_objectId);
  if (m_pContentParent == nullptr) m_pContentParent = m_pMain;
  return true;
}

bool UtWidgetBase::attachToObject(isobaseChild* object, bool keepId) {
  if (m_pInner != nullptr) return false;
  m_pContentParent = object;
  if (m_pMain == nullptr && !keepId && object != nullptr) m_objectId = object->getObjectId();
  return true;
}

bool UtWidgetBase::setObjectId(uint16_t id) {
  if (m_objectId != kNoId) return false;
  m_objectId = id;
  return true;
}

bool UtWidgetBase::createInnerObject(uint16_t width, uint16_t height, int16_t x, int16_t y, bool visible) {
  if (m_pContentParent == nullptr || m_pInner != nullptr) return false;
  isoobjContainer* inner = makeObject<isoobjContainer>(m_pool, "inner container", width, height, !visible);
  if (inner == nullptr) return false;
  m_pInner = inner;
  m_innerId = inner->getObjectId();
  m_innerVisibility.setTarget(m_innerId);
  m_innerVisibility = !visible;
  m_innerSize.addTarget(m_innerId, false);
  m_innerSize = TIsoSize(width, height);
  m_innerLocation.setParent(m_pContentParent->getObjectId());
  m_innerLocation.addTarget(m_innerId);
  m_innerLocation = TIsoPos(x, y);
  return m_pContentParent->AddChild(m_innerId, x, y, kNoId);
}

void UtWidgetBase::addBackground() {
  if (m_backgroundAdded) return;
  if (m_pBackground == nullptr) m_pBackground = getBackgroundWidget();
  if (m_pMain == nullptr || m_pool.getState() != ObjectPool::kStateBuilding) {
    CDEBUG_STREAM(LEV_CRITICAL, kCategory,
                  "Unable to create background! state: " << static_cast<unsigned>(m_pool.getState())
                                                          << ", m_pMain: " << static_cast<const void*>(m_pMain));
    return;
  }
  if (m_pBackground == nullptr) return;
  m_pBackground->resize(m_size.get());
  // Its own id as the before-id: the background becomes the first child, drawn below the rest.
  addChildAt(*m_pBackground, 0, 0, m_pBackground->getObjectId());
  m_backgroundAdded = true;
}

TIsoSize UtWidgetBase::getButtonContainerSize() const {
  const TIsoSize main = getSize();
  const int32_t w = std::max<int32_t>(2, static_cast<int32_t>(main.width) - 2 * m_inset);
  const int32_t h = std::max<int32_t>(2, static_cast<int32_t>(main.height) - 2 * m_inset);
  return TIsoSize(static_cast<uint16_t>(w), static_cast<uint16_t>(h));
}

void UtWidgetBase::addButton() {
  if (m_pButton != nullptr) return;
  if (m_pMain == nullptr || m_pool.getState() != ObjectPool::kStateBuilding) {
    CDEBUG_STREAM(LEV_CRITICAL, kCategory,
                  "Unable to create button! state: " << static_cast<unsigned>(m_pool.getState())
                                                      << ", m_pMain: " << static_cast<const void*>(m_pMain));
    return;
  }
  uint8_t options = 0;
  if (m_pool.getVtVersion() < 4) {
    addBackground();
    if (m_pBackground != nullptr) {
      const TIsoSize size = m_size.get();
      m_inset = static_cast<uint16_t>(static_cast<double>(std::min(size.width, size.height)) * 0.1);
    }
  } else {
    // Version 4 Buttons draw neither their background nor their border.
    options = isoobjButton::kTransparent | isoobjButton::kNoBorder;
  }
  const TIsoSize containerSize = getButtonContainerSize();
  // Both ids first, in the container's and the Button's order: without a Button there is
  // nothing to touch, and a container made for it would be left in the pool held by nothing.
  const uint16_t containerId = takeObjectId(m_pool, "button container");
  if (containerId == kNoId) return;
  const uint16_t buttonId = takeObjectId(m_pool, "button");
  if (buttonId == kNoId) return;
  isoobjContainer* container =
      makeObjectWithId<isoobjContainer>(m_pool, containerId, containerSize.width, containerSize.height, false);
  if (container == nullptr) return;
  m_pButtonContainer = container;
  addChild(containerId, static_cast<int16_t>(m_inset), static_cast<int16_t>(m_inset), containerId);
  m_buttonContainerVisibility.setTarget(containerId);
  container->setHidden(m_buttonContainerVisibility.get());
  m_buttonContainerSize.addTarget(containerId, false);
  m_buttonContainerSize = container->getSize();
  m_buttonId = buttonId;
  m_size.addTarget(m_buttonId, false);
  const TIsoSize main = getSize();
  const ISO_COLOUR colour = getWidgetStyle();
  m_pButton = makeObjectWithId<isoobjButton>(m_pool, m_buttonId, main.width, main.height, options, uint8_t{0xFF},
                                             colour, colour);
  // The Button covers the whole main object; only the part inside the container shows, so with
  // an inset its border lies outside and the background draws the frame.
  container->AddChild(m_buttonId, static_cast<int16_t>(-m_inset), static_cast<int16_t>(-m_inset), kNoId);
  GuiObjectIdList::instance().setObjectId(m_maskName, m_name, m_buttonId, kNoId);
  m_pressHandler.setObjectId(m_buttonId);
  IsoVtCmd::CommandForwarder::instance().registerHandler(&m_pressHandler);
  m_pressHandler.released.connect(&m_pressSlot);
  followInputLock();
  enable();
}

uint16_t UtWidgetBase::makeInnerMacro(bool show) {
  const uint16_t id = takeMacroId(m_pool, show ? "show-inner macro" : "hide-inner macro");
  isoobjMacro* macro = makeObjectWithId<isoobjMacro>(m_pool, id);
  if (macro == nullptr) return kNoId;
  IsoPoolCodec::TIsoCommand command;
  command.functionCode = IsoPoolCodec::kHideShowObject;
  command.objectFlag.objectId = m_innerId;
  command.objectFlag.flag = show;
  macro->AddCommand(command);
  return id;
}

uint16_t UtWidgetBase::getHideInnerMacroId() {
  if (m_hideInnerMacroId == kNoId && m_pInner != nullptr) m_hideInnerMacroId = makeInnerMacro(false);
  return m_hideInnerMacroId;
}

uint16_t UtWidgetBase::getShowInnerMacroId() {
  if (m_showInnerMacroId == kNoId && m_pInner != nullptr) m_showInnerMacroId = makeInnerMacro(true);
  return m_showInnerMacroId;
}

// ---------------------------------------------------------------- visibility and size

bool UtWidgetBase::isVisible() const { return m_pMain != nullptr && !m_pMain->isHidden(); }

void UtWidgetBase::show() {
  m_visibility = false;
  m_changed = m_changed || m_visibility.isChanged();
  if (m_pMain != nullptr) m_pMain->setHidden(m_visibility.get());
}

void UtWidgetBase::hide() {
  m_visibility = true;
  m_changed = m_changed || m_visibility.isChanged();
  if (m_pMain != nullptr) m_pMain->setHidden(m_visibility.get());
}

void UtWidgetBase::noteHiddenOnVt() {
  m_visibility = true;
  m_visibility.commit();
  if (m_pMain != nullptr) m_pMain->setHidden(true);
}

void UtWidgetBase::showInner() {
  m_innerVisibility = false;
  if (m_pInner != nullptr) m_pInner->setHidden(false);
}

void UtWidgetBase::hideInner() {
  m_innerVisibility = true;
  if (m_pInner != nullptr) m_pInner->setHidden(true);
}

void UtWidgetBase::setWidth(uint16_t width) {
  if (m_pMain != nullptr) resize(TIsoSize(width, m_pMain->GetHeight()));
}

void UtWidgetBase::setHeight(uint16_t height) {
  if (m_pMain != nullptr) resize(TIsoSize(m_pMain->GetWidth(), height));
}

void UtWidgetBase::resize(const TIsoSize& size) {
  if (m_pMain == nullptr) return;
  m_pMain->setSize(size);
  m_size = m_pMain->getSize();
  m_changed = m_changed || m_size.isChanged();
  if (m_pButton != nullptr) m_pButton->setSize(size);
  if (m_pButtonContainer != nullptr) {
    m_pButtonContainer->setSize(getButtonContainerSize());
    m_buttonContainerSize = m_pButtonContainer->getSize();
    m_changed = m_changed || m_buttonContainerSize.isChanged();
  }
  if (m_pBackground != nullptr) m_pBackground->resize(size);
}

void UtWidgetBase::setInnerWidth(uint16_t width) {
  if (m_pInner != nullptr) setInnerSize(width, m_pInner->GetHeight());
}

void UtWidgetBase::setInnerHeight(uint16_t height) {
  if (m_pInner != nullptr) setInnerSize(m_pInner->GetWidth(), height);
}

void UtWidgetBase::resizeInner(const TIsoSize& size) {
  if (m_pInner == nullptr) return;
  m_innerSize = size;
  m_pInner->setSize(size);
}

void UtWidgetBase::setLocationX(int16_t x) {
  if (m_pContentParent == nullptr) return;
  m_innerLocation.data().x = x;
  if (m_innerId != kNoId) m_pContentParent->SetChildPosition(m_innerId, m_innerLocation.get());
}

void UtWidgetBase::setLocationY(int16_t y) {
  if (m_pContentParent == nullptr) return;
  m_innerLocation.data().y = y;
  if (m_innerId != kNoId) m_pContentParent->SetChildPosition(m_innerId, m_innerLocation.get());
}

void UtWidgetBase::setLocation(const TIsoPos& position) {
  if (m_pContentParent == nullptr) return;
  m_innerLocation = position;
  if (m_innerId != kNoId) m_pContentParent->SetChildPosition(m_innerId, m_innerLocation.get());
}

// ---------------------------------------------------------------- placement

bool UtWidgetBase::addInnerChild(uint16_t childId, int16_t x, int16_t y) {
  if (m_pInner == nullptr) return false;
  return m_pInner->AddChild(childId, x, y, kNoId);
}

bool UtWidgetBase::addChild(uint16_t childId, int16_t x, int16_t y, uint16_t beforeId) {
  if (m_pMain == nullptr) return false;
  m_childPositions[childId] = TIsoPos(x, y);
  return m_pMain->AddChild(childId, x, y, beforeId);
}

bool UtWidgetBase::addToParent(isobaseChild* parent, int16_t x, int16_t y, uint16_t beforeId) {
  if (parent == nullptr || m_pMain == nullptr) return false;
  const bool result = parent->AddChild(m_objectId, x, y, beforeId);
  m_parentPositions[parent->getObjectId()] = TIsoPos(x, y);
  return result;
}

bool UtWidgetBase::addToParentById(uint16_t parentId, int16_t x, int16_t y, uint16_t beforeId) {
  return addToParent(poolObject<isobaseChild>(parentId), x, y, beforeId);
}

void UtWidgetBase::moveInParent(uint16_t parentId, int16_t x, int16_t y) {
  isobaseChild* parent = poolObject<isobaseChild>(parentId);
  if (parent == nullptr) return;
  m_parentPositions[parentId] = TIsoPos(x, y);
  parent->SetChildPosition(m_objectId, TIsoPos(x, y));
}

bool UtWidgetBase::addChildAt(const UtWidgetBase& child, int16_t x, int16_t y, uint16_t beforeId) {
  return addChild(child.getObjectId(), x, y, beforeId);
}

bool UtWidgetBase::addChildObjectAt(uint16_t childId, int16_t x, int16_t y, bool atEnd) {
  return addChild(childId, x, y, atEnd ? kNoId : m_innerId);
}

bool UtWidgetBase::addFullSizeChild(uint16_t childId, uint16_t beforeId) {
  if (m_pMain == nullptr) return false;
  m_childPositions[childId] = TIsoPos(0, 0);
  m_size.addTarget(childId, poolObject<isoobjPolygon>(childId) != nullptr);
  return m_pMain->AddChild(childId, 0, 0, beforeId);
}

bool UtWidgetBase::addFullSizeChildObject(uint16_t childId, bool atEnd) {
  return addFullSizeChild(childId, atEnd ? kNoId : m_innerId);
}

void UtWidgetBase::moveChildTo(uint16_t childId, const TIsoPos& position) {
  if (m_pMain == nullptr || childId == kNoId) return;
  m_childPositions[childId] = position;
  m_pMain->SetChildPosition(childId, position);
}

TIsoPos UtWidgetBase::alignPosition(const TIsoSize& area, const TIsoSize& object, uint32_t anchor) {
  const int16_t farX = static_cast<int16_t>(static_cast<int32_t>(area.width) - object.width);
  const int16_t farY = static_cast<int16_t>(static_cast<int32_t>(area.height) - object.height);
  const int16_t midX = static_cast<int16_t>(static_cast<double>(farX) * 0.5 + 0.5);
  const int16_t midY = static_cast<int16_t>(static_cast<double>(farY) * 0.5 + 0.5);
  switch (anchor) {
    case 0: return TIsoPos(0, 0);
    case 1: return TIsoPos(midX, 0);
    case 2: return TIsoPos(farX, 0);
    case 3: return TIsoPos(0, midY);
    case 4: return TIsoPos(midX, midY);
    case 5: return TIsoPos(farX, midY);
    case 6: return TIsoPos(0, farY);
    case 7: return TIsoPos(midX, farY);
    case 8: return TIsoPos(farX, farY);
    default: return TIsoPos(0, 0);
  }
}

void UtWidgetBase::alignChildObject(uint16_t childId, uint32_t anchor) {
  if (const isobaseObj* object = poolObject<isobaseObj>(childId))
    moveChildTo(childId, getAlignedPosition(getObjectSize(object), anchor));
}

void UtWidgetBase::alignChildWidget(const UtWidgetBase& child, uint32_t anchor) {
  moveChildTo(child.getObjectId(), getAlignedPosition(child.getSize(), anchor));
}

bool UtWidgetBase::addChildWidgetAligned(const UtWidgetBase& child, uint32_t anchor, bool atEnd) {
  return addChildWidgetAt(child, getAlignedPosition(child.getSize(), anchor), atEnd);
}

bool UtWidgetBase::addChildAligned(const UtWidgetBase& child, uint32_t anchor, uint16_t beforeId) {
  return addChildAt(child, getAlignedPosition(child.getSize(), anchor), beforeId);
}

bool UtWidgetBase::addInnerChildWidgetAligned(const UtWidgetBase& child, uint32_t anchor) {
  return addInnerChildWidget(child, getAlignedInnerPosition(child.getSize(), anchor));
}

// ---------------------------------------------------------------- enabled state

void UtWidgetBase::enable() {
  m_enableRequested = true;
  updateEnabledState();
}

void UtWidgetBase::disable() {
  m_enableRequested = false;
  updateEnabledState();
}

void UtWidgetBase::followInputLock() {
  m_ignoreInputLock = false;
  s_inputLockSignal.connect(&m_inputLockSlot);
  updateEnabledState();
}

void UtWidgetBase::ignoreInputLock() {
  m_ignoreInputLock = true;
  s_inputLockSignal.disconnect(&m_inputLockSlot);
  updateEnabledState();
}

void UtWidgetBase::updateEnabledState() {
  const bool enabled = m_enableRequested && (m_ignoreInputLock || !s_inputLock);
  if (enabled == m_enabled.get()) return;
  // A disabled widget hides its Button.
  m_buttonContainerVisibility = !enabled;
  if (m_pButtonContainer != nullptr) m_pButtonContainer->setHidden(m_buttonContainerVisibility.get());
  m_enabled = enabled;
  for (const uint16_t id : m_enabled.getTargets())
    if (isobaseObj* object = poolObject<isobaseObj>(id)) object->SetEnabled(enabled);
  m_enabledSignal.emit(enabled);
}

void UtWidgetBase::setInputLock(bool lock) {
  if (lock == s_inputLock) return;
  s_inputLock = lock;
  s_inputLockSignal.emit();
}

// ---------------------------------------------------------------- sending

bool UtWidgetBase::updateReady() {
  const uint16_t waiting = commandGetLowQueueCount();
  const bool previous = s_ready;
  s_ready = s_ready ? waiting <= kStopAbove : waiting <= kResumeAtOrBelow;
  if (s_ready != previous && Cdebug::getInstance().isEnabled(kCategory, LEV_WARNING)) {
    std::ostringstream text;
    text << "isReady " << (s_ready ? "yes " : "no  ") << waiting;
    Cdebug::getInstance().log(LEV_WARNING, kCategory, __LINE__, __FILE__, "updateReady", text.str());
  }
  return s_ready;
}

bool UtWidgetBase::refresh(bool checkReady) {
  switch (m_pool.getState()) {
    case ObjectPool::kStateBuilding:
      discardChanges();
      return true;
    case ObjectPool::kStateOnVt:
      break;
    default:
      return true;
  }
  if (checkReady && s_refreshNesting == 0) {
    // A widget sends again only once the queue was emptied since its last checked send, or
    // when the queue is empty now.
    const bool ready =
        updateReady() && (commandGetLowQueueDrainCount() != m_lastDrainCount || commandGetLowQueueCount() == 0);
    if (!ready) return false;
    commandBeginLowPriority();
    const bool result = sendChanges();
    commandEndLowPriority();
    m_lastDrainCount = commandGetLowQueueDrainCount();
    return result;
  }
  ++s_refreshNesting;
  const bool result = sendChanges();
  --s_refreshNesting;
  return result;
}

bool UtWidgetBase::sendChanges() {
  bool all = true;
  if (m_pBackground != nullptr && !m_pBackground->refresh(true)) all = false;
  if (!m_visibility.sendIfChanged()) all = false;
  if (!m_enabled.sendIfChanged()) all = false;
  if (!m_buttonContainerVisibility.sendIfChanged()) all = false;
  if (!m_size.sendIfChanged()) all = false;
  if (!m_innerVisibility.sendIfChanged()) all = false;
  if (!m_innerSize.sendIfChanged()) all = false;
  if (!m_innerLocation.sendIfChanged()) all = false;
  if (!m_buttonContainerSize.sendIfChanged()) all = false;
  if (!m_parentPositions.flush()) all = false;
  if (!m_childPositions.flush()) all = false;
  m_changed = !all;
  return all;
}

void UtWidgetBase::discardChanges() {
  if (m_pBackground != nullptr) m_pBackground->refresh(true);
  m_visibility.commit();
  m_enabled.commit();
  m_buttonContainerVisibility.commit();
  m_size.commit();
  m_innerVisibility.commit();
  m_innerSize.commit();
  m_innerLocation.commit();
  m_buttonContainerSize.commit();
  m_parentPositions.commit();
  m_childPositions.commit();
  m_changed = false;
}

// ---------------------------------------------------------------- helpers

std::string UtWidgetBase::trim(const std::string& text, char c) {
  const size_t last = text.find_last_not_of(c);
  if (last == std::string::npos) return std::string();
  const size_t first = text.find_first_not_of(c);
  return text.substr(first, last - first + 1);
}

std::string UtWidgetBase::makeObjectName(const std::string& mask, const std::string& widget,
                                         const std::string& suffix) {
  std::string name = trim(mask, ' ') + "_" + trim(widget, ' ');
  if (!suffix.empty()) name += "_" + trim(suffix, ' ');
  return name;
}

libbase::TParam<unsigned short> UtWidgetBase::makeFontDimension(uint16_t value, uint32_t divisor) {
  if (divisor == 0) return libbase::TParam<unsigned short>();
  return libbase::TParam<unsigned short>(static_cast<unsigned short>(value / divisor));
}

isoobjFontAttrib* UtWidgetBase::createFittingFont(uint16_t width, uint16_t height, uint32_t columns, uint32_t rows,
                                                  ISO_COLOUR colour, uint32_t style, uint32_t type) {
  return createFont(makeFontDimension(width, columns), makeFontDimension(height, rows), colour, style, type);
}

isoobjFontAttrib* UtWidgetBase::createFont(const libbase::TParam<unsigned short>& width,
                                           const libbase::TParam<unsigned short>& height, ISO_COLOUR colour,
                                           uint32_t style, uint32_t type) {
  isoobjFontAttrib* font = makeObject<isoobjFontAttrib>(m_pool, "font", colour, 0u, style, type);
  if (font != nullptr) font->FitSize(width, height, true);
  return font;
}

isoobjFontAttrib* UtWidgetBase::cloneFont(const isoobjFontAttrib* source) {
  if (source == nullptr) return nullptr;
  // The size code and, for a proportional font, its pixel height: a pixel height handed over as
  // a size code would name another (or no) size.
  isoobjFontAttrib* font = makeObject<isoobjFontAttrib>(m_pool, "font", source->getFontColour(), source->getFontSize(),
                                                        source->getFontStyle(), source->getFontType());
  if (font != nullptr && source->isProportional()) font->SetSizeFromHeight(source->getPixelHeight(), false);
  return font;
}

}  // namespace UtObjPool
