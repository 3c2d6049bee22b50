// The object-pointer widget: one place on a screen that shows one of several prepared widgets or VT objects through an Object Pointer, redirected at run time with one Change Numeric Value.
//
// With a size of 0 x 0 the Object Pointer is the widget's own object (placed by its parent);
// otherwise a Container of that size holds it at (0, 0). A widget shown with tracking is
// refreshed together with the pointer. The pointer does not own that widget: its owner (the
// data mask that holds both) keeps it alive, and clears the pointer or points it elsewhere
// before destroying it. Should the shown widget go first all the same, the pointer notices it
// and stops refreshing it, so it never touches a destroyed widget. The VT objects belong to the
// pool.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/ISO11783/UtWidget/src/base/UtWidgetBase.h"

class isoobjObjPointer;

namespace UtObjPool {

class UtWidgetCustomObjectPointer : public UtWidgetBase {
public:
  UtWidgetCustomObjectPointer(ObjectPool& pool, const std::string& maskName, const std::string& name, uint16_t width,
                              uint16_t height);
  ~UtWidgetCustomObjectPointer() override = default;

  // Points at the object (0xFFFF: nothing) and forgets the shown widget; the VT follows with the
  // next sendChanges. An id that names no object is sent as it is.
  void setValue(uint16_t objectId);
  void clear() { setValue(kNoId); }
  // Points at the widget's object; with track the widget is refreshed with the pointer until the
  // pointer is pointed elsewhere. Nothing for a null widget.
  void showWidget(UtWidgetBase* widget, bool track);

  uint16_t getValue() const { return static_cast<uint16_t>(m_value.get()); }
  // The tracked widget, null when none is tracked or it no longer exists.
  UtWidgetBase* getShownWidget() const { return m_shownGuard.isConnected() ? m_shown : nullptr; }
  isoobjObjPointer* getPointer() const { return m_pPointer; }

  void discardChanges() override;
  bool sendChanges() override;

protected:
  void forgetShownWidget();

  isoobjObjPointer* m_pPointer = nullptr;
  TUpdate_Num m_value{0xFFFFu};
  UtWidgetBase* m_shown = nullptr;
  // Linked to the shown widget's enabled signal, whose links only its destruction cuts: while
  // linked, the shown widget exists.
  libbase::Slot<bool> m_shownGuard{[](bool) {}};
};

}  // namespace UtObjPool
