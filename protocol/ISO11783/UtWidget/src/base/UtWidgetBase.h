// The widget base: a piece of a VT screen built at run time from objects of the pool, which keeps every later change in its local objects and in update records and sends only what changed.
//
// Life of a widget, by the pool's state: while the pool is being built (1) the widget creates
// its objects with free ids (createMainObject, createInnerObject, addBackground, addButton and
// the derived widgets' own objects), and a refresh only commits the records, since the uploaded
// pool carries the values; once the pool is on the VT (3) every change goes to the local object
// and its record, and the next refresh sends the changed records as VT commands inside the VT
// client's low-priority block, paced by one program-wide hysteresis on the low-priority queue
// (stop above 99 waiting commands, resume at 49 or fewer) and by the queue's drain count. In
// the other states a refresh does nothing. A command that the VT client refuses leaves its
// record changed for the next refresh.
//
// Ownership: the VT objects belong to the pool (the widget holds plain pointers and ids and
// leaves the objects there when it is destroyed); the background widget is not owned. All of it
// runs on the program's main event thread and locks nothing.
#pragma once

#include <cstdint>
#include <string>

#include "base/src/sigslot/libbaseSignal.h"
#include "protocol/ISO11783/UtWidget/src/records/UtUpdateRecords.h"
#include "protocol/ISO11783/base/src/vt/isoVtCmd.h"
#include "protocol/ISO11783/objpool/src/pool/objectPool.h"
#include "sw_drv/RTkernel/linux/src/libbaseParam.h"

class isobaseChild;
class isobaseObj;
class isoobjButton;
class isoobjContainer;
class isoobjFontAttrib;

namespace UtObjPool {

class UtObjStyleGuide;

class UtWidgetBase {
public:
  UtWidgetBase(ObjectPool& pool, const std::string& maskName, const std::string& name);
  virtual ~UtWidgetBase();
  UtWidgetBase(const UtWidgetBase&) = delete;
  UtWidgetBase& operator=(const UtWidgetBase&) = delete;

  // A completed press of the widget's button emits, in this order, the user value, the widget's
  // object id and the plain signal.
  libbase::Signal<> m_pressedSignal;
  libbase::Signal<unsigned short> m_pressedIdSignal;
  libbase::Signal<int> m_pressedValueSignal;
  // The new effective enabled state, whenever it changes.
  libbase::Signal<bool> m_enabledSignal;
  libbase::Slot<bool> m_visibleSlot;  // true: show
  libbase::Slot<bool> m_hiddenSlot;   // true: hide
  libbase::Slot<> m_pressSlot;
  libbase::Slot<> m_inputLockSlot;

  // ---- virtual operations, in the order derived widgets override them ----
  virtual void setUserValue(int32_t value) { m_userValue = value; }
  virtual bool isChanged() const { return m_changed; }
  // Appends the object to the inner object's children; false without an inner object.
  virtual bool addInnerChild(uint16_t childId, int16_t x, int16_t y);
  virtual bool isVisible() const;
  virtual void show();
  virtual void hide();
  virtual void setWidth(uint16_t width);
  virtual void setHeight(uint16_t height);
  virtual void setSize(uint16_t width, uint16_t height) { resize(TIsoSize(width, height)); }
  // Main object, Button, button container and background take the size.
  virtual void resize(const TIsoSize& size);
  // A child of the main object at (x, y), before the child beforeId (0xFFFF: appended; its own
  // id: at the head); false without a main object.
  virtual bool addChild(uint16_t childId, int16_t x, int16_t y, uint16_t beforeId);
  virtual int32_t reservedHook(int32_t, int32_t) { return 0; }
  virtual void setHighlightColour(ISO_COLOUR) {}
  virtual void clearHighlight() {}
  virtual void setFlat(bool) {}
  // Commits every record without sending.
  virtual void discardChanges();
  // Sends every changed record; false when the VT client refused a command (those records stay
  // changed).
  virtual bool sendChanges();
  virtual void setInnerWidth(uint16_t width);
  virtual void setInnerHeight(uint16_t height);
  virtual void setInnerSize(uint16_t width, uint16_t height) { resizeInner(TIsoSize(width, height)); }
  virtual void resizeInner(const TIsoSize& size);
  // Moves the inner object in its content parent.
  virtual void setLocationX(int16_t x);
  virtual void setLocationY(int16_t y);
  virtual void setLocation(const TIsoPos& position);
  virtual ISO_COLOUR getWidgetStyle() const;
  virtual UtWidgetBase* getBackgroundWidget() { return nullptr; }

  // ---- accessors ----
  ObjectPool& getObjectPool() const { return m_pool; }
  uint16_t getObjectId() const { return m_objectId; }
  uint16_t getInnerObjectId() const { return m_innerId; }
  const std::string& getMaskName() const { return m_maskName; }
  const std::string& getName() const { return m_name; }
  isoobjContainer* getMainObject() const { return m_pMain; }
  isoobjContainer* getInnerObject() const { return m_pInner; }
  TIsoSize getSize() const;
  uint16_t getWidth() const { return getSize().width; }
  uint16_t getHeight() const { return getSize().height; }
  TIsoSize getInnerSize() const;
  uint16_t getInnerWidth() const { return getInnerSize().width; }
  uint16_t getInnerHeight() const { return getInnerSize().height; }
  TIsoPos getLocation() const { return m_innerLocation.get(); }
  uint16_t getButtonId() const { return m_buttonId; }
  int32_t getUserValue() const { return m_userValue; }
  // The pool's style guide; std::bad_cast when the application has not created one yet.
  UtObjStyleGuide& getStyleGuide() const;

  // ---- creating VT objects (none replaces an object that exists) ----
  bool createMainObject(uint16_t width, uint16_t height, bool visible);
  bool attachToObject(isobaseChild* object, bool keepId);
  bool setObjectId(uint16_t id);
  bool createInnerObject(uint16_t width, uint16_t height, int16_t x, int16_t y, bool visible);
  void addBackground();
  void addButton();
  void setBackgroundWidgetIfNone(UtWidgetBase* background) {
    if (m_pBackground == nullptr) m_pBackground = background;
  }
  uint16_t getHideInnerMacroId();
  uint16_t getShowInnerMacroId();

  // ---- placement ----
  bool addToParent(isobaseChild* parent, int16_t x, int16_t y, uint16_t beforeId);
  bool addToParentById(uint16_t parentId, int16_t x, int16_t y, uint16_t beforeId);
  void moveInParent(uint16_t parentId, int16_t x, int16_t y);
  bool addChildAt(const UtWidgetBase& child, int16_t x, int16_t y, uint16_t beforeId);
  bool addChildAt(const UtWidgetBase& child, const TIsoPos& position, uint16_t beforeId) {
    return addChildAt(child, position.x, position.y, beforeId);
  }
  // atEnd: appended, drawn over everything; otherwise just before the inner object.
  bool addChildObjectAt(uint16_t childId, int16_t x, int16_t y, bool atEnd);
  bool addChildWidgetAt(const UtWidgetBase& child, int16_t x, int16_t y, bool atEnd) {
    return addChildObjectAt(child.getObjectId(), x, y, atEnd);
  }
  bool addChildWidgetAt(const UtWidgetBase& child, const TIsoPos& position, bool atEnd) {
    return addChildObjectAt(child.getObjectId(), position.x, position.y, atEnd);
  }
  // A child at (0, 0) that follows the widget's size.
  bool addFullSizeChild(uint16_t childId, uint16_t beforeId);
  bool addFullSizeChildObject(uint16_t childId, bool atEnd);
  bool addInnerChildWidget(const UtWidgetBase& child, int16_t x, int16_t y) {
    return addInnerChild(child.getObjectId(), x, y);
  }
  bool addInnerChildWidget(const UtWidgetBase& child, const TIsoPos& position) {
    return addInnerChild(child.getObjectId(), position.x, position.y);
  }
  void moveChildTo(uint16_t childId, const TIsoPos& position);
  void moveChildWidgetTo(const UtWidgetBase& child, const TIsoPos& position) {
    moveChildTo(child.getObjectId(), position);
  }
  TIsoPos getChildPosition(const UtWidgetBase& child) const { return getChildPositionById(child.getObjectId()); }
  TIsoPos getChildPositionById(uint16_t childId) const { return m_childPositions.get(childId); }
  // Anchor codes on a 3 x 3 grid, row by row: 0 top left ... 4 centre ... 8 bottom right; other
  // codes give (0, 0). Centre offsets are half the free space, an exact half rounded up.
  static TIsoPos alignPosition(const TIsoSize& area, const TIsoSize& object, uint32_t anchor);
  TIsoPos getAlignedPosition(const TIsoSize& object, uint32_t anchor) const {
    return alignPosition(getSize(), object, anchor);
  }
  TIsoPos getAlignedInnerPosition(const TIsoSize& object, uint32_t anchor) const {
    return alignPosition(getInnerSize(), object, anchor);
  }
  void alignChildObject(uint16_t childId, uint32_t anchor);
  void alignChildWidget(const UtWidgetBase& child, uint32_t anchor);
  bool addChildWidgetAligned(const UtWidgetBase& child, uint32_t anchor, bool atEnd);
  bool addChildAligned(const UtWidgetBase& child, uint32_t anchor, uint16_t beforeId);
  bool addInnerChildWidgetAligned(const UtWidgetBase& child, uint32_t anchor);

  // ---- visibility and enabled state ----
  void showInner();
  void hideInner();
  void setVisible(bool visible) {
    if (visible) show();
    else hide();
  }
  // The visibility record goes out at the next send even when unchanged.
  void forceVisibilityUpdate() { m_visibility.force(true); }
  // The VT hid the main object by itself (a macro of a mutually exclusive group): the local
  // object and the record follow without a command.
  void noteHiddenOnVt();
  void enable();
  void disable();
  bool isEnabled() const { return m_enabled.get(); }
  void followInputLock();
  void ignoreInputLock();
  void addEnableTarget(uint16_t id) { m_enabled.addTarget(id); }
  void updateEnabledState();
  static void setInputLock(bool lock);
  static bool getInputLock() { return s_inputLock; }
  static libbase::Signal<>& inputLockSignal() { return s_inputLockSignal; }
  static libbase::Slot<bool>& inputLockControl() { return s_inputLockControl; }

  // ---- sending ----
  // By the pool's state: commit (being built), send (on the VT; checked: only when the VT client
  // is ready), nothing otherwise. False when a checked send was not ready or the send refused.
  bool refresh(bool checkReady);
  // The hysteresis on the VT client's low-priority queue.
  static bool updateReady();
  static bool isReady() { return s_ready; }
  // Back to the start values (tests, a new VT client).
  static void resetReadiness() {
    s_ready = true;
    s_refreshNesting = 0;
  }

  // ---- helpers ----
  static std::string makeObjectName(const std::string& mask, const std::string& widget, const std::string& suffix);
  static std::string trim(const std::string& text, char c);
  isoobjFontAttrib* createFittingFont(uint16_t width, uint16_t height, uint32_t columns, uint32_t rows,
                                      ISO_COLOUR colour, uint32_t style, uint32_t type);
  static libbase::TParam<unsigned short> makeFontDimension(uint16_t value, uint32_t divisor);
  isoobjFontAttrib* createFont(const libbase::TParam<unsigned short>& width,
                               const libbase::TParam<unsigned short>& height, ISO_COLOUR colour, uint32_t style,
                               uint32_t type);
  isoobjFontAttrib* cloneFont(const isoobjFontAttrib* source);

protected:
  TIsoSize getButtonContainerSize() const;
  // The pool's object with that id when it is a T (new objects first).
  template <typename T>
  T* poolObject(uint16_t id) const {
    return id == kNoId ? nullptr : m_pool.getObject<T>(id);
  }

  ObjectPool& m_pool;
  uint16_t m_objectId = kNoId;
  uint16_t m_innerId = kNoId;
  isoobjContainer* m_pMain = nullptr;
  isobaseChild* m_pContentParent = nullptr;
  isoobjContainer* m_pInner = nullptr;
  isoobjContainer* m_pButtonContainer = nullptr;
  uint16_t m_inset = 0;
  isoobjButton* m_pButton = nullptr;
  uint16_t m_buttonId = kNoId;
  uint16_t m_hideInnerMacroId = kNoId;
  uint16_t m_showInnerMacroId = kNoId;
  UtWidgetBase* m_pBackground = nullptr;
  bool m_backgroundAdded = false;
  uint32_t m_lastDrainCount = 0;
  bool m_ignoreInputLock = false;
  bool m_enableRequested = false;
  TUpdate_ShowHide m_visibility{false};
  TUpdate_Enable m_enabled{false};
  TUpdate_ShowHide m_buttonContainerVisibility{false};
  TUpdate_IsoSize m_size{TIsoSize(0, 0)};
  TUpdate_ShowHide m_innerVisibility{false};
  TUpdate_IsoSize m_innerSize{TIsoSize(0, 0)};
  TUpdate_IsoPos m_innerLocation{TIsoPos(0, 0)};
  TUpdate_IsoSize m_buttonContainerSize{TIsoSize(0, 0)};
  TUpdate_ParentPosMap m_parentPositions;
  TUpdate_ChildPosMap m_childPositions;
  IsoVtCmd::VtButtonActivationHandler m_pressHandler;
  std::string m_maskName;
  std::string m_name;
  int32_t m_userValue = 0;
  bool m_changed = false;

private:
  uint16_t makeInnerMacro(bool show);

  static bool s_inputLock;
  static libbase::Signal<> s_inputLockSignal;
  static libbase::Slot<bool> s_inputLockControl;
  static bool s_ready;
  static unsigned s_refreshNesting;
};

}  // namespace UtObjPool
