// The data mask: one screen of the working set (a Data Mask or Alarm Mask object with a full-size client container and a chain of soft-key pages), registered by its object id so that VT messages and mask-change notices reach it.
//
// Masks are built while the pool is being built and are heap objects: deleteAll deletes every
// mask, registered or left without an id (the application calls it before it finalises a new
// pool and when the VT lost the pool), always before the pool itself goes. The registry outlives
// every mask.
//
// Two roads lead into a mask, kept apart on purpose:
//   - dispatchResponse (mask id, VT message): a message decoded from the bus, for onCommand only;
//   - dispatchMaskChange (mask id, notice): the command API's mask-change hook (install it with
//     commandSetMaskChangeHook). Only a notice moves the mask through its phases (entered, left,
//     the more key taken and given back); a message from the bus never does, whatever its
//     function code.
//
// Soft keys (DataMaskSoftkeys.cpp): numbered positions (slots), each an Object Pointer that shows
// one soft-key widget, spread over as many Soft Key Mask pages as needed. With more than one page
// the last key of every page is the shared more key, which steps to the next page that has
// something to show; it is connected to the pages of the mask the VT currently shows. Slots and
// pages are made only while the pool is being built.
//
// Everything runs on the program's main event thread and locks nothing.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "base/src/sigslot/libbaseSignal.h"
#include "base/src/values/bitArray.h"
#include "protocol/ISO11783/UtWidget/src/container/UtWidgetCustomContainer.h"
#include "protocol/ISO11783/UtWidget/src/datamask/DataMaskBaseBase.h"
#include "protocol/ISO11783/base/src/vt/isoCommand.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"
#include "sw_drv/RTkernel/linux/src/libbaseParam.h"

class isoobjBaseMask;
class isoobjSoftkeyMask;

namespace UtObjPool {

class UtObjStyleGuide;
class UtWidgetMutualExclusivePtr;
class UtWidgetSoftkey;

class DataMaskBase : public DataMaskBaseBase {
public:
  using TIndex = libbase::TParam<unsigned short>;

  // The third argument is accepted and not used; alarm makes an Alarm Mask.
  DataMaskBase(ObjectPool& pool, const std::string& name, bool unused, bool alarm);
  ~DataMaskBase() override;

  libbase::Signal<> m_sigEnter;  // the mask has been made the active data mask
  libbase::Signal<> m_sigLeave;  // another mask is about to replace it
  libbase::Slot<> m_slotActivate;
  libbase::Slot<> m_slotBack;
  libbase::Slot<> m_slotSoftkeyPage;

  // ---- virtual operations ----
  // Shows the mask: Set Alarm Mask for an alarm mask, Change Active Mask for a data mask.
  virtual bool activate();
  // A VT message for the mask; empty here.
  virtual void onCommand(const TIsoCommand& message);
  // A mask-change notice for the mask, before the base acts on it (a derived mask may veto in
  // phases 4 and 1); empty here.
  virtual void onMaskChange(TVtMaskChange& notice);
  virtual void onHide() {}
  virtual bool refreshWith() { return refresh(); }
  // The client container and every soft-key slot; true when all of them were.
  virtual bool refresh();
  // 0: the current keys per page; 1: the VT's soft keys; more pages: one key less (the more key).
  virtual unsigned short softkeysPerPage(unsigned short pageCount);
  virtual bool addSoftkey(UtWidgetSoftkey* key, uint32_t page, uint32_t row, uint32_t column);
  // The blank key on that index; false without a blank key.
  virtual bool assignDefaultSoftkey(TIndex index);

  // ---- registry and dispatch ----
  // A VT message decoded from the bus for the mask with that id: its onCommand. False when no
  // mask is registered under the id.
  static bool dispatchResponse(uint16_t maskId, const TIsoCommand& message);
  // A mask-change notice of the command API for that mask: onMaskChange, then the phase's
  // action. False when no mask is registered under the id.
  static bool dispatchResponse(uint16_t maskId, TVtMaskChange& notice);
  // The command API's hook (commandSetMaskChangeHook).
  static void dispatchMaskChange(uint16_t maskId, TVtMaskChange& notice) { dispatchResponse(maskId, notice); }
  // Deletes every mask: the registered ones and those that got no id.
  static void deleteAll();
  static void refreshMaskById(uint16_t maskId);
  // In ascending id order.
  static void refreshAllMasks();
  // The mask under the id, null when none is registered.
  static DataMaskBase* findMask(uint16_t maskId);
  static size_t registeredCount();

  void responseHandlerBase(const TIsoCommand& message);
  void responseHandlerBase(TVtMaskChange& notice);

  // ---- the mask on the VT ----
  uint16_t getMaskId() const;
  bool isAlarm() const { return m_isAlarm; }
  bool isActive() const;
  // A data mask goes back to the previous mask; an alarm mask does nothing.
  void back();
  // An alarm mask returns the VT to the data mask; a data mask does nothing.
  void closeAlarm();
  static bool switchToNextVt();
  static void deleteStoredPools();
  UtObjStyleGuide& getStyleGuide() const;

  // ---- the client area ----
  bool addWidget(const UtWidgetBase& widget, int16_t x, int16_t y, uint16_t beforeId);
  TIsoPos getWidgetPosition(const UtWidgetBase& widget) const { return m_clientContainer.getChildPosition(widget); }
  void moveWidget(const UtWidgetBase& widget, const TIsoPos& position) {
    m_clientContainer.moveChildWidgetTo(widget, position);
  }
  void moveObject(uint16_t objectId, const TIsoPos& position) { m_clientContainer.moveChildTo(objectId, position); }
  void placeObject(uint16_t objectId, uint32_t placement) { m_clientContainer.alignChildObject(objectId, placement); }
  void placeWidget(const UtWidgetBase& widget, uint32_t placement) {
    m_clientContainer.alignChildWidget(widget, placement);
  }
  void setWidgetY(const UtWidgetBase& widget, int16_t y);
  UtWidgetCustomContainer& getClientContainer() { return m_clientContainer; }

  // ---- soft keys ----
  // page x (VT's soft keys - 1) + column x keys per column + row.
  unsigned short softkeyIndex(uint32_t page, uint32_t row, uint32_t column) const;
  // Mode 0 unset, 1 the first free slot, 2 the n-th key of the first column (continued on the
  // following pages), 3 of the second column; other modes 0. Modes 2 and 3 are unset on a VT
  // that reports no soft keys.
  TIndex softkeyIndexBy(uint32_t mode, uint32_t n);
  uint32_t getColumnCount() const;
  uint32_t getKeysPerColumn() const;
  uint32_t getPageCount() const { return static_cast<uint32_t>(m_pages.size()); }
  uint32_t getSlotCount() const { return static_cast<uint32_t>(m_skSlots.size()); }
  uint32_t getCurrentPage() const { return m_currentPage; }
  uint32_t getKeysPerPage() const { return m_keysPerPage; }
  // The Soft Key Mask object id of a page, 0xFFFF beyond the pages.
  uint16_t getPageId(uint32_t page) const;
  // The widget slot index shows (null when none or beyond the slots).
  UtWidgetBase* getSlotWidget(uint32_t index) const;
  UtWidgetSoftkey* getBlankSoftkey() const { return m_pSkBlank; }
  UtWidgetSoftkey* getMoreSoftkey() const { return m_pSkMore; }

  bool assignSoftkey(UtWidgetSoftkey* key, TIndex index);
  bool assignSharedSoftkey(const std::string& name, TIndex index);
  bool assignSharedSoftkeyAt(const std::string& name, uint32_t page, uint32_t row, uint32_t column);
  bool assignRepeatedSharedSoftkey(const std::string& name, uint32_t row, uint32_t column);
  bool assignDefaultSoftkeyAt(uint32_t page, uint32_t row, uint32_t column);
  bool assignSoftkeyBy(UtWidgetSoftkey* key, uint32_t mode, uint32_t n) { return assignSoftkey(key, softkeyIndexBy(mode, n)); }
  bool assignSharedSoftkeyBy(const std::string& name, uint32_t mode, uint32_t n) {
    return assignSharedSoftkey(name, softkeyIndexBy(mode, n));
  }
  bool assignDefaultSoftkeyBy(uint32_t mode, uint32_t n) { return assignDefaultSoftkey(softkeyIndexBy(mode, n)); }
  bool showSharedSoftkey(const std::string& name, bool show);
  bool hideSharedSoftkey(const std::string& name) { return showSharedSoftkey(name, false); }
  bool addSoftkeyPage();
  bool ensureSoftkeySlots(uint32_t count);
  bool ensureSoftkeyPages(uint32_t count);
  bool skPageIsEmpty(uint32_t page);
  // The more key's action: on to the next page that has something to show.
  void nextSoftkeyPage();

protected:
  // The soft key registered in the pool's widget storage under the name, null when there is none
  // or it is no soft key.
  UtWidgetSoftkey* findSharedSoftkey(const std::string& name) const;

private:
  using TRegistry = std::map<unsigned short, DataMaskBase*>;
  static TRegistry& registry();
  // The masks that got no object id (so no registry entry), for deleteAll.
  static std::vector<DataMaskBase*>& withoutId();

  uint8_t vtSoftkeys() const;

  isoobjBaseMask* m_pMask = nullptr;
  std::vector<isoobjSoftkeyMask*> m_pages;
  UtWidgetCustomContainer m_clientContainer;
  std::vector<UtWidgetMutualExclusivePtr*> m_skSlots;
  BitArray m_skAssigned;
  UtWidgetSoftkey* m_pSkBlank = nullptr;
  UtWidgetSoftkey* m_pSkMore = nullptr;
  uint32_t m_keysPerPage = 0;
  uint32_t m_currentPage = 0;
  std::list<unsigned short> m_emptyKeyIds;
  bool m_isAlarm = false;
};

}  // namespace UtObjPool
