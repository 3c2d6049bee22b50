// Push buttons drawn by the terminal program: four pictures of the button (enabled or disabled, released or pressed) over a VT Button object that takes the operator's touches and keys.
//
// UtWidgetCustomButton shows one of its four rectangle pictures through its Object Pointer; the
// owner hands it the Button Activation messages, and the button calls its reaction (release,
// press, repeat, abort) before it switches the picture. It keeps no timer: a held button repeats
// at the VT's rate. UtWidgetButton is the standard button, dressed by the style guide.
//
// Labels: all four pictures show one String Variable. Its length is fixed when the labels are
// made (as many characters as fit the narrowest label), because the VT keeps a variable's length
// and refuses a longer text; texts are cut to it and padded with blanks, as the VT pads them.
// Log category "cTRV" for the default reactions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "protocol/ISO11783/UtWidget/src/exclusive/UtWidgetMutualExclusive.h"
#include "protocol/ISO11783/UtWidget/src/rectangle/UtWidgetCustomRectangle.h"

namespace UtObjPool {

class UtWidgetCustomButton : public UtWidgetMutualExclusivePtr {
public:
  // The state flags, which are also the index of the picture shown.
  enum : uint32_t { kPressed = 1, kDisabled = 2 };
  enum : size_t { kStates = 4 };
  // What handleActivation reports.
  enum : int { kNotForMe = 0, kWasPressed = 1, kWasReleased = 2, kWasHeld = 3, kWasAborted = 4 };

  // Colours and borders per state: enabled released, enabled pressed, disabled released,
  // disabled pressed.
  UtWidgetCustomButton(ObjectPool& pool, const std::string& maskName, const std::string& name, uint16_t width,
                       uint16_t height, const TCornerList& corners, ISO_COLOUR colour0, const TStateStyle& border0,
                       ISO_COLOUR colour1, const TStateStyle& border1, ISO_COLOUR colour2, const TStateStyle& border2,
                       ISO_COLOUR colour3, const TStateStyle& border3);
  ~UtWidgetCustomButton() override = default;

  // A Button Activation (object id, activation code 0 released, 1 pressed, 2 held, 3 aborted):
  // 0 when it is not for this button, the button is disabled or the code is unknown.
  int handleActivation(uint16_t objectId, uint8_t activationCode);
  void setPressed(bool pressed);
  // Exactly 1 enables; any other value disables.
  void setEnabled(uint8_t enabled);
  bool isEnabled() const { return (m_state & kDisabled) == 0; }
  bool isPressed() const { return (m_state & kPressed) != 0; }
  uint32_t getState() const { return m_state; }

  // Makes the label objects once; fonts per state.
  void createLabels(uint16_t font0, uint16_t font1, uint16_t font2, uint16_t font3);
  // A variable id below 65535: every label shows that String Variable. 65535: the text (an empty
  // text changes nothing and gives true).
  bool setLabel(uint16_t variableId, const std::string& text);
  // Every label shows the text; false when the pool is not on the VT or a command was refused.
  bool setLabelText(const std::string& text);

  virtual void release();
  virtual void press();
  virtual void repeat();
  virtual void abort();

  void discardChanges() override;
  bool sendChanges() override;

  // ---- read-outs ----
  uint16_t getVtButtonId() const { return m_vtButtonId; }
  uint16_t getLabelId(size_t state) const { return state < kStates ? m_labelIds[state] : kNoId; }
  uint16_t getLabelVariableId() const { return m_labelTextId; }
  UtWidgetCustomRectangle& getStatePicture(size_t state) { return *m_pictures[state < kStates ? state : 0]; }
  // The state names, which name the pictures too.
  static const char* stateName(size_t state);

protected:
  void createStateLabel(UtWidgetCustomRectangle& picture, uint16_t& labelId, uint16_t fontId);

private:
  std::unique_ptr<UtWidgetCustomRectangle> m_pictures[kStates];
  uint16_t m_vtButtonId = kNoId;
  uint16_t m_labelIds[kStates] = {kNoId, kNoId, kNoId, kNoId};
  uint16_t m_labelTextId = kNoId;
  uint16_t m_labelLength = 0;
  uint32_t m_state = 0;
};

// The standard button of the screens, in the style guide's button style; with a label when
// withLabel is not 0.
class UtWidgetButton : public UtWidgetCustomButton {
public:
  UtWidgetButton(ObjectPool& pool, const std::string& maskName, const std::string& name, uint16_t width,
                 uint16_t height, uint8_t withLabel);
  ~UtWidgetButton() override = default;
};

}  // namespace UtObjPool
