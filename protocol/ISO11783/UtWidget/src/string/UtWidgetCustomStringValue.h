// The string value widget: a line or block of text on a VT screen, plain or translated through the message catalogue, optionally editable by the operator.
//
// Objects (all the pool's): a String Variable holding the text, an Output String showing it in
// the inner object, its Font Attributes object and, after addInput, an Input String on the same
// variable beneath the inner object. Every change goes to the local objects and to the records,
// which send Change String Value, Change Size and Change Attribute at the next refresh once the
// pool is on the VT. While the pool is built the variable grows to the longest text set; after
// the upload a text is cut or padded with blanks to that length, so a text costs one command of
// fixed size. A translated text (setValueTranslate) is looked up again when the VT's language
// changes; the new text then travels as a sub pool (a grown variable is a new object for the
// VT), not as a command.
//
// A text that needs another code page changes the font type: an own font object through its
// record, a shared one (a style-guide font) by moving the fields to a shared variant of that
// font, which travels as a sub pool after the upload. Texts the operator enters on the VT come
// back on the three value signals and are not sent back.
//
// The copying constructors share the template's String Variable (the pool's) and string record
// (owned by the template and its copies together, so either may go first): the copy always shows
// the template's text. Main event thread only; the connections carry no thread context.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/src/sigslot/libbaseSignal.h"
#include "protocol/ISO11783/UtWidget/src/base/UtWidgetBase.h"
#include "protocol/ISO11783/base/src/vt/isoVtCmd.h"
#include "sw_drv/RTkernel/linux/src/libbaseParam.h"

class isoobjFontAttrib;
class isoobjInputString;
class isoobjOutputString;
class isoobjStringVariable;

namespace UtObjPool {

class UtWidgetCustomStringValue : public UtWidgetBase {
public:
  // Own font fitted to columns x lines of the widget (columns 0: the width does not limit it);
  // stringVariableId 0xFFFF: an own String Variable, else the pool's variable of that id.
  UtWidgetCustomStringValue(ObjectPool& pool, const std::string& maskName, const std::string& widgetName,
                            unsigned short width, unsigned short height, ISO_COLOUR fontColour, unsigned int columns,
                            unsigned int lines, unsigned short stringVariableId);
  // The pool's Font Attributes object fontAttributesId, shared with its other users.
  UtWidgetCustomStringValue(ObjectPool& pool, const std::string& maskName, const std::string& widgetName,
                            unsigned short width, unsigned short height, unsigned short fontAttributesId,
                            unsigned short stringVariableId);
  // Copies showing the template's text; unset sizes are the template's.
  UtWidgetCustomStringValue(const UtWidgetCustomStringValue& tmpl, const std::string& maskName,
                            const std::string& widgetName, libbase::TParam<unsigned short> width,
                            libbase::TParam<unsigned short> height, libbase::TParam<ISO_COLOUR> fontColour,
                            libbase::TParam<unsigned int> columns, libbase::TParam<unsigned int> lines);
  UtWidgetCustomStringValue(const UtWidgetCustomStringValue& tmpl, const std::string& maskName,
                            const std::string& widgetName, libbase::TParam<unsigned short> width,
                            libbase::TParam<unsigned short> height, libbase::TParam<unsigned short> fontAttributesId);
  UtWidgetCustomStringValue(const UtWidgetCustomStringValue& tmpl, const std::string& widgetName);
  ~UtWidgetCustomStringValue() override;

  // Texts the operator entered on the VT.
  libbase::Signal<std::string> m_sigValue;
  libbase::Slot<std::string> m_slotSetValue;
  libbase::SignalRef<const std::string&> m_sigValueRef;
  libbase::SlotRef<const std::string&> m_slotSetValueRef;
  libbase::Signal<int, std::string> m_sigUserValue;  // with the widget's user value

  // A plain text (UTF-8); leaves the translated mode.
  void setValue(const std::string& text);
  // The catalogue's text for the key, looked up again on every language change.
  void setValueTranslate(const std::string& key);
  // The same with a message context (the catalogue's context form: context, 0x04, key).
  void setValueTranslateArg(const std::string& key, const std::string& context);
  // The other widget's text, in its mode (plain or translated).
  void copyValue(const UtWidgetCustomStringValue& other);
  // The plain text or key last set, or the text last entered on the VT.
  std::string getValue() const { return m_value; }
  bool isTranslated() const { return m_translated; }

  // Makes the text editable: an Input String on the variable as the first child of the parent
  // (null: this widget), under the widget's enabled state; while the VT has it selected the
  // hideWhileSelected widget (null: this widget's inner object) is hidden. Only while the pool
  // is built, once.
  void addInput(UtWidgetBase* parent, UtWidgetBase* hideWhileSelected);
  // Moves the VT's input focus to the Input String (at once, not at the refresh).
  void selectInput();

  // Position 0..8 on the 3 x 3 grid (0 top left, 4 centre, 8 bottom right); a VT without
  // vertical justification (below version 4, not the own maker's) gets the horizontal part.
  void setJustification(unsigned int position);
  void setFontColour(ISO_COLOUR colour);
  void setBold();

  void setWidth(uint16_t width) override;
  void setHeight(uint16_t height) override;
  void setSize(uint16_t width, uint16_t height) override;
  void resize(const TIsoSize& size) override;
  void discardChanges() override;
  bool sendChanges() override;

  // ---- read-outs ----
  uint16_t getStringVariableId() const { return m_stringVarId; }
  uint16_t getOutputStringId() const;
  uint16_t getInputStringId() const;
  uint16_t getFontAttributesId() const;
  isoobjFontAttrib* getFontAttributes() const { return m_pFontAttrib; }
  bool hasSharedFont() const { return m_sharedFont; }
  // The text the string record holds for the VT (the variable's whole value).
  const std::string& getSentText() const { return m_pUpdString->get(); }

private:
  // The pool's state rule: objects only while the pool is built.
  bool buildingOr(const char* function) const;
  void bindSlots();
  void setupStringVariable(ObjectPool& pool, uint16_t width, uint16_t height);
  bool setupWidget(ObjectPool& pool, uint16_t width, uint16_t height);
  void applyText(const std::string& text, bool sendNow);
  void applyTranslation(const std::string& key, bool sendNow);
  void updateFromVt(const std::string& text);
  void onSelectState(IsoVtCmd::VtSelectInputObjectHandler::State state);
  uint8_t initialJustification() const;
  uint8_t initialOptions() const;
  bool vtHasVerticalJustification() const;
  // A shared variant of the font with these attributes; the fields move to it.
  void moveToSharedFont(uint16_t fontId);
  uint16_t sharedVariant(uint32_t colour, uint32_t size, uint32_t style, uint32_t fontType);
  void initFontRecords(ISO_COLOUR colourWithoutFont);

  libbase::Slot<std::string> m_slotVtValue;
  libbase::Slot<IsoVtCmd::VtSelectInputObjectHandler::State> m_slotSelect;
  libbase::Slot<> m_slotLanguage;
  bool m_fitFont = false;
  unsigned int m_columns = 0;
  unsigned int m_lines = 0;
  libbase::TParam<unsigned short> m_charWidth;
  libbase::TParam<unsigned short> m_charHeight;
  isoobjFontAttrib* m_pFontAttrib = nullptr;
  bool m_sharedFont = false;
  uint16_t m_stringVarId = kNoId;
  isoobjOutputString* m_pOutputString = nullptr;
  isoobjInputString* m_pInputString = nullptr;
  isoobjStringVariable* m_pStringVar = nullptr;
  UtWidgetBase* m_pHideWhileSelected = nullptr;
  std::string m_value;
  // The string record in use: the widget's own, or the template's for a copy.
  std::shared_ptr<TUpdate_String> m_pUpdString;
  TUpdate_IsoSize m_updSize{TIsoSize(0, 0)};
  TUpdate_Attrib m_updFontColour{0};
  TUpdate_Attrib m_updFontSize{0};
  TUpdate_Attrib m_updFontType{0};
  TUpdate_Attrib m_updFontStyle{0};
  TUpdate_Attrib m_updJustification{2};
  IsoVtCmd::VtSelectInputObjectHandler m_selectHandler{IsoVtCmd::kNoObject};
  // The VT reports an entered text under the Input String's id; some report the variable's.
  IsoVtCmd::VtChngStrValueHandler m_changeStringHandler{IsoVtCmd::kNoObject};
  IsoVtCmd::VtChngStrValueHandler m_changeInputHandler{IsoVtCmd::kNoObject};
  IsoVtCmd::LangCommandHandler m_langHandler{TIsoLanguageInfo::kLanguageCode};
  bool m_translated = false;
};

}  // namespace UtObjPool
