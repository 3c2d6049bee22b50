// The string value widget: construction, texts plain and translated, the VT's code pages and fonts, input from the VT, justification and sizes, and the send pass.
#include "protocol/ISO11783/UtWidget/src/string/UtWidgetCustomStringValue.h"

#include <libintl.h>

#include <algorithm>
#include <cstring>

#include "base/src/debuglog/cdebug.h"
#include "protocol/ISO11783/UtWidget/src/base/UtPoolObjects.h"
#include "protocol/ISO11783/UtWidget/src/idlist/GuiObjectIdList.h"
#include "protocol/ISO11783/UtWidget/src/logtext/UtLogText.h"
#include "protocol/ISO11783/base/src/names/isoName.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjFontAttrib.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjInputString.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjOutputString.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjStringVariable.h"
#include "protocol/ISO11783/objpool/src/pool/sharedIsoObjects.h"
#include "protocol/ISO11783/objpool/src/strings/isoStrings.h"

namespace UtObjPool {

namespace {

constexpr const char* kCategory = "cUtwStringVal";
constexpr const char* kWidgetCategory = "cUtWidget";
constexpr uint32_t kProportional = 0x80;
constexpr uint32_t kBold = 0x01;
constexpr char kContextSeparator = '\x04';

// Justification values of the nine positions: bits 0-1 horizontal, bits 2-3 vertical.
constexpr uint8_t kJustifications[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
constexpr uint8_t kVerticalBits = 0x0C;

// Attribute ids of Font Attributes and of the Output String.
enum : uint8_t { kAttrFontColour = 1, kAttrFontSize = 2, kAttrFontType = 3, kAttrFontStyle = 4, kAttrJustification = 7 };

const uint8_t* bytesOf(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.c_str()); }

bool isWide(const std::string& text) {
  return text.size() >= 2 && static_cast<uint8_t>(text[0]) == 0xFF && static_cast<uint8_t>(text[1]) == 0xFE;
}

// A string object's text as bytes: its buffer holds the text and zeros after it.
std::string textOf(const uint8_t* bytes, size_t length) { return std::string(reinterpret_cast<const char*>(bytes), length); }

// The catalogue's text for a key. An empty key is an empty text (the catalogue keeps its header
// under the empty key), and a key with a context that the catalogue lacks shows without the
// context, as the catalogue's context look-up does.
std::string lookUp(const std::string& key) {
  if (key.empty()) return std::string();
  const char* found = gettext(key.c_str());
  if (found != key.c_str() && std::strcmp(found, key.c_str()) != 0) return found;
  const size_t separator = key.find(kContextSeparator);
  return separator == std::string::npos ? key : key.substr(separator + 1);
}

}  // namespace

// ---------------------------------------------------------------- construction

UtWidgetCustomStringValue::UtWidgetCustomStringValue(ObjectPool& pool, const std::string& maskName,
                                                     const std::string& widgetName, unsigned short width,
                                                     unsigned short height, ISO_COLOUR fontColour,
                                                     unsigned int columns, unsigned int lines,
                                                     unsigned short stringVariableId)
    : UtWidgetBase(pool, maskName, widgetName),
      m_slotSetValue([this](std::string text) { setValue(text); }),
      m_slotSetValueRef([this](const std::string& text) { setValue(text); }),
      m_slotVtValue([this](std::string text) { updateFromVt(text); }),
      m_slotSelect([this](IsoVtCmd::VtSelectInputObjectHandler::State state) { onSelectState(state); }),
      m_slotLanguage([this] { applyTranslation(m_value, true); }),
      m_pUpdString(std::make_shared<TUpdate_String>()) {
  m_fitFont = true;
  m_columns = columns;
  m_lines = lines;
  m_charWidth = makeFontDimension(width, columns);
  m_charHeight = makeFontDimension(height, lines);
  m_stringVarId = stringVariableId;
  if (!buildingOr("UtWidgetCustomStringValue")) return;
  m_pFontAttrib = createFittingFont(width, height, columns, lines, fontColour, kProportional, 0);
  m_sharedFont = false;
  initFontRecords(fontColour);
  if (m_pFontAttrib == nullptr) return;  // no free id: logged, nothing more is made
  setupStringVariable(pool, width, height);
}

UtWidgetCustomStringValue::UtWidgetCustomStringValue(ObjectPool& pool, const std::string& maskName,
                                                     const std::string& widgetName, unsigned short width,
                                                     unsigned short height, unsigned short fontAttributesId,
                                                     unsigned short stringVariableId)
    : UtWidgetBase(pool, maskName, widgetName),
      m_slotSetValue([this](std::string text) { setValue(text); }),
      m_slotSetValueRef([this](const std::string& text) { setValue(text); }),
      m_slotVtValue([this](std::string text) { updateFromVt(text); }),
      m_slotSelect([this](IsoVtCmd::VtSelectInputObjectHandler::State state) { onSelectState(state); }),
      m_slotLanguage([this] { applyTranslation(m_value, true); }),
      m_pUpdString(std::make_shared<TUpdate_String>()) {
  m_fitFont = false;
  m_pFontAttrib = poolObject<isoobjFontAttrib>(fontAttributesId);
  m_sharedFont = true;
  if (m_pFontAttrib != nullptr && m_pFontAttrib->GetCharHeight() != 0)
    m_lines = height / m_pFontAttrib->GetCharHeight();
  m_stringVarId = stringVariableId;
  initFontRecords(0);
  if (!buildingOr("UtWidgetCustomStringValue")) return;
  setupStringVariable(pool, width, height);
}

UtWidgetCustomStringValue::UtWidgetCustomStringValue(const UtWidgetCustomStringValue& tmpl, const std::string& maskName,
                                                     const std::string& widgetName,
                                                     libbase::TParam<unsigned short> width,
                                                     libbase::TParam<unsigned short> height,
                                                     libbase::TParam<ISO_COLOUR> fontColour,
                                                     libbase::TParam<unsigned int> columns,
                                                     libbase::TParam<unsigned int> lines)
    : UtWidgetBase(tmpl.getObjectPool(), maskName, widgetName),
      m_slotSetValue([this](std::string text) { setValue(text); }),
      m_slotSetValueRef([this](const std::string& text) { setValue(text); }),
      m_slotVtValue([this](std::string text) { updateFromVt(text); }),
      m_slotSelect([this](IsoVtCmd::VtSelectInputObjectHandler::State state) { onSelectState(state); }),
      m_slotLanguage([this] { applyTranslation(m_value, true); }),
      m_pUpdString(tmpl.m_pUpdString) {
  const uint16_t w = width.isSet() ? width.get() : tmpl.getWidth();
  const uint16_t h = height.isSet() ? height.get() : tmpl.getHeight();
  m_fitFont = true;
  m_columns = columns.isSet() ? columns.get() : tmpl.m_columns;
  m_lines = lines.isSet() ? lines.get() : tmpl.m_lines;
  m_charWidth = makeFontDimension(w, m_columns);
  m_charHeight = makeFontDimension(h, m_lines);
  m_stringVarId = tmpl.m_stringVarId;
  m_pStringVar = tmpl.m_pStringVar;
  if (!buildingOr("UtWidgetCustomStringValue")) return;
  // The colour asked for, or 0: the template's colour is not taken over.
  m_pFontAttrib = createFont(m_charWidth, m_charHeight, fontColour.get(), kProportional, 0);
  m_sharedFont = false;
  initFontRecords(fontColour.get());
  if (m_pFontAttrib == nullptr) return;  // no free id: logged, nothing more is made
  setupWidget(m_pool, w, h);
}

UtWidgetCustomStringValue::UtWidgetCustomStringValue(const UtWidgetCustomStringValue& tmpl, const std::string& maskName,
                                                     const std::string& widgetName,
                                                     libbase::TParam<unsigned short> width,
                                                     libbase::TParam<unsigned short> height,
                                                     libbase::TParam<unsigned short> fontAttributesId)
    : UtWidgetBase(tmpl.getObjectPool(), maskName, widgetName),
      m_slotSetValue([this](std::string text) { setValue(text); }),
      m_slotSetValueRef([this](const std::string& text) { setValue(text); }),
      m_slotVtValue([this](std::string text) { updateFromVt(text); }),
      m_slotSelect([this](IsoVtCmd::VtSelectInputObjectHandler::State state) { onSelectState(state); }),
      m_slotLanguage([this] { applyTranslation(m_value, true); }),
      m_pUpdString(tmpl.m_pUpdString) {
  const uint16_t w = width.isSet() ? width.get() : tmpl.getWidth();
  const uint16_t h = height.isSet() ? height.get() : tmpl.getHeight();
  m_fitFont = fontAttributesId.isSet() ? false : tmpl.m_fitFont;
  m_columns = tmpl.m_columns;
  m_lines = tmpl.m_lines;
  m_pFontAttrib = fontAttributesId.isSet() ? poolObject<isoobjFontAttrib>(fontAttributesId.get()) : tmpl.m_pFontAttrib;
  m_sharedFont = true;
  m_stringVarId = tmpl.m_stringVarId;
  m_pStringVar = tmpl.m_pStringVar;
  initFontRecords(0);
  if (!buildingOr("UtWidgetCustomStringValue")) return;
  setupWidget(m_pool, w, h);
}

UtWidgetCustomStringValue::UtWidgetCustomStringValue(const UtWidgetCustomStringValue& tmpl,
                                                     const std::string& widgetName)
    : UtWidgetBase(tmpl.getObjectPool(), tmpl.getMaskName(), widgetName),
      m_slotSetValue([this](std::string text) { setValue(text); }),
      m_slotSetValueRef([this](const std::string& text) { setValue(text); }),
      m_slotVtValue([this](std::string text) { updateFromVt(text); }),
      m_slotSelect([this](IsoVtCmd::VtSelectInputObjectHandler::State state) { onSelectState(state); }),
      m_slotLanguage([this] { applyTranslation(m_value, true); }),
      m_pUpdString(tmpl.m_pUpdString) {
  m_fitFont = tmpl.m_fitFont;
  m_columns = tmpl.m_columns;
  m_lines = tmpl.m_lines;
  m_sharedFont = tmpl.m_sharedFont;
  m_stringVarId = tmpl.m_stringVarId;
  m_pStringVar = tmpl.m_pStringVar;
  if (!buildingOr("UtWidgetCustomStringValue")) return;
  m_pFontAttrib = m_sharedFont ? tmpl.m_pFontAttrib : cloneFont(tmpl.m_pFontAttrib);
  initFontRecords(0);
  if (m_pFontAttrib == nullptr && tmpl.m_pFontAttrib != nullptr) return;  // no free id: logged
  setupWidget(m_pool, tmpl.getWidth(), tmpl.getHeight());
}

UtWidgetCustomStringValue::~UtWidgetCustomStringValue() {
  IsoVtCmd::CommandForwarder& forwarder = IsoVtCmd::CommandForwarder::instance();
  forwarder.unregisterHandler(&m_selectHandler);
  forwarder.unregisterHandler(&m_changeStringHandler);
  forwarder.unregisterHandler(&m_changeInputHandler);
  IsoVtCmd::LangCommandForwarder::instance().unregisterHandler(&m_langHandler);
}

bool UtWidgetCustomStringValue::buildingOr(const char* function) const {
  if (m_pool.getState() == ObjectPool::kStateBuilding) return true;
  CDEBUG_STREAM(LEV_WARNING, kWidgetCategory,
                function << ": objects are made only while the pool is built; state: "
                         << static_cast<unsigned>(m_pool.getState()) << ", widget: " << getName());
  return false;
}

void UtWidgetCustomStringValue::initFontRecords(ISO_COLOUR colourWithoutFont) {
  if (m_pFontAttrib != nullptr) {
    m_updFontColour = m_pFontAttrib->getFontColour();
    m_updFontSize = m_pFontAttrib->getFontHeight();
    m_updFontType = m_pFontAttrib->getFontType();
    m_updFontStyle = m_pFontAttrib->getFontStyle();
  } else {
    m_updFontColour = colourWithoutFont;
  }
}

void UtWidgetCustomStringValue::setupStringVariable(ObjectPool& pool, uint16_t width, uint16_t height) {
  if (m_stringVarId == kNoId) {
    // Without a free id the widget stops here (takeObjectId said so): nothing under 0xFFFF.
    isoobjStringVariable* variable = makeObject<isoobjStringVariable>(pool, "string variable", nullptr, uint16_t{0});
    if (variable == nullptr) return;
    m_stringVarId = variable->getObjectId();
  }
  m_pStringVar = poolObject<isoobjStringVariable>(m_stringVarId);
  m_pUpdString->addTarget(m_stringVarId);
  setupWidget(pool, width, height);
}

bool UtWidgetCustomStringValue::vtHasVerticalJustification() const {
  return m_pool.getVtVersion() >= 4 || TIsoName::fromU64(m_pool.getVtIsoName()).isOwnManufacturer();
}

uint8_t UtWidgetCustomStringValue::initialJustification() const {
  return static_cast<uint8_t>(vtHasVerticalJustification() ? 2 | 4 : 2);
}

uint8_t UtWidgetCustomStringValue::initialOptions() const {
  uint8_t options = 1;  // transparent
  if (m_lines > 1) {
    options |= 2;                                  // automatic wrapping
    if (m_pool.getVtVersion() >= 4) options |= 4;  // wrapping on hyphens
  }
  return options;
}

bool UtWidgetCustomStringValue::setupWidget(ObjectPool& pool, uint16_t width, uint16_t height) {
  if (m_pFontAttrib == nullptr) {
    CDEBUG_LOGF(LEV_FATAL, kWidgetCategory, "reason( (m_pFontAttrib != nullptr) ) - %s",
                "Font attribute object must exist");
    return false;
  }
  if (!createMainObject(width, height, true)) return false;
  if (!createInnerObject(width, height, 0, 0, true)) return false;
  if (!m_sharedFont) {
    const uint16_t fontId = m_pFontAttrib->getObjectId();
    m_updFontColour.addTarget(kAttrFontColour, fontId);
    m_updFontSize.addTarget(kAttrFontSize, fontId);
    m_updFontType.addTarget(kAttrFontType, fontId);
    m_updFontStyle.addTarget(kAttrFontStyle, fontId);
  }
  const uint8_t justification = initialJustification();
  m_pOutputString = makeObject<isoobjOutputString>(pool, "output string", width, height, m_pFontAttrib->getObjectId(),
                                                   nullptr, uint16_t{0}, m_stringVarId, initialOptions(),
                                                   justification, ISO_COLOUR{1});
  if (m_pOutputString == nullptr) return false;
  const uint16_t outputId = m_pOutputString->getObjectId();
  m_updSize.addTarget(outputId, false);
  m_updSize = TIsoSize(width, height);
  m_updJustification.addTarget(kAttrJustification, outputId);
  m_updJustification = justification;
  return addInnerChild(outputId, 0, 0);
}

// ---------------------------------------------------------------- texts

void UtWidgetCustomStringValue::applyText(const std::string& text, bool sendNow) {
  const TIsoName vtName = TIsoName::fromU64(m_pool.getVtIsoName());
  // A VT that supports none of the code pages gets the bytes as they are.
  std::string converted = text;
  const int fontType = isostrFromUtf8Best(converted, text, m_pool.getVtVersion(), vtName.toU64());
  const bool building = m_pool.getState() == ObjectPool::kStateBuilding;
  sendNow = sendNow && !building;
  if (m_pFontAttrib == nullptr || m_pStringVar == nullptr) return;

  // The variable grows while the pool is built (or when it is sent anew), never shrinks.
  uint16_t length = 0;
  if ((building || sendNow) && converted.size() > m_pStringVar->getLength())
    length = static_cast<uint16_t>(std::min<size_t>(converted.size(), 0xFFFF));
  // A UTF-16 text cut to the variable keeps whole code units.
  const size_t room = length != 0 ? length : m_pStringVar->getLength();
  if (isWide(converted) && converted.size() > room) converted.resize(room & ~size_t{1});
  // The bytes by their count: a UTF-16 text holds zero bytes and ends in no zero unit.
  m_pStringVar->SetText(bytesOf(converted), static_cast<uint16_t>(std::min<size_t>(converted.size(), 0xFFFF)), length);
  *m_pUpdString = textOf(m_pStringVar->getValue(), m_pStringVar->getLength());
  if (sendNow) {
    m_pUpdString->commit();
    m_pool.AddPendingUploadId(m_stringVarId);
  }

  if (fontType == kIsoNoFontType || fontType == static_cast<int>(kIsoWideFontType) ||
      static_cast<uint32_t>(fontType) == m_pFontAttrib->getFontType())
    return;
  if (m_sharedFont) {
    moveToSharedFont(sharedVariant(m_pFontAttrib->getFontColour(), m_pFontAttrib->getFontHeight(),
                                   m_pFontAttrib->getFontStyle(), static_cast<uint32_t>(fontType)));
  } else {
    m_pFontAttrib->setFontType(static_cast<uint32_t>(fontType));
    m_updFontType = m_pFontAttrib->getFontType();
    if (sendNow) {
      m_updFontType.commit();
      m_pool.AddPendingUploadId(m_pFontAttrib->getObjectId());
    }
  }
}

uint16_t UtWidgetCustomStringValue::sharedVariant(uint32_t colour, uint32_t size, uint32_t style, uint32_t fontType) {
  ObjectPool::TObjectIdMap* map = m_pool.getObjectIdMap();
  // The pool owns the map it is given; the first user of shared fonts makes it.
  if (map == nullptr) map = new SharedIsoObjects(&m_pool);
  auto* shared = dynamic_cast<SharedIsoObjects*>(map);
  if (shared == nullptr) {
    CDEBUG_STREAM(LEV_WARNING, kWidgetCategory, "No shared font objects in this pool: " << getName() << " keeps its font");
    return kNoId;
  }
  return shared->CreateObject(colour, size, style, fontType);
}

void UtWidgetCustomStringValue::moveToSharedFont(uint16_t fontId) {
  if (fontId == kNoId || m_pFontAttrib == nullptr || fontId == m_pFontAttrib->getObjectId()) return;
  isoobjFontAttrib* font = poolObject<isoobjFontAttrib>(fontId);
  if (font == nullptr) return;
  m_pFontAttrib = font;
  // A field that refers to another object is a changed object for the VT: it travels again.
  const bool queue = m_pool.getState() != ObjectPool::kStateBuilding;
  if (m_pOutputString != nullptr) {
    m_pOutputString->setFontAttributes(fontId);
    if (queue) m_pool.AddPendingUploadId(m_pOutputString->getObjectId());
  }
  if (m_pInputString != nullptr) {
    m_pInputString->setFontAttributes(fontId);
    if (queue) m_pool.AddPendingUploadId(m_pInputString->getObjectId());
  }
}

void UtWidgetCustomStringValue::applyTranslation(const std::string& key, bool sendNow) {
  applyText(lookUp(key), sendNow);
}

void UtWidgetCustomStringValue::setValue(const std::string& text) {
  applyText(text, false);
  m_value = text;
  if (m_translated) {
    IsoVtCmd::LangCommandForwarder::instance().unregisterHandler(&m_langHandler);
    m_translated = false;
    m_langHandler.changed.disconnect(&m_slotLanguage);
  }
  // The text is data: it never becomes a format, and goes into the line escaped.
  CDEBUG_STREAM(LEV_DEBUG, kCategory,
                "UtWidgetCustomStringValue::setString() "
                    << logText(text) << " -> " << logText(m_pUpdString->get()) << " -> "
                    << (m_pOutputString != nullptr
                            ? logText(textOf(m_pOutputString->GetValue(), m_pOutputString->GetOwnLength()))
                            : std::string()));
}

void UtWidgetCustomStringValue::setValueTranslate(const std::string& key) {
  // A key shown plain until now (setValue with the same text) still enters the translated mode.
  if (key == m_value && m_translated) return;
  m_value = key;
  if (!m_translated) {
    m_translated = true;
    IsoVtCmd::LangCommandForwarder::instance().registerHandler(&m_langHandler);
  }
  m_langHandler.changed.connect(&m_slotLanguage);  // refused when connected already
  applyTranslation(key, false);
  CDEBUG_STREAM(LEV_DEBUG, kCategory, "UtWidgetCustomStringValue::setValueTranslate() " << logText(key));
}

void UtWidgetCustomStringValue::setValueTranslateArg(const std::string& key, const std::string& context) {
  if (context.empty()) setValueTranslate(key);
  else setValueTranslate(context + kContextSeparator + key);
}

void UtWidgetCustomStringValue::copyValue(const UtWidgetCustomStringValue& other) {
  if (other.m_translated) setValueTranslate(other.m_value);
  else setValue(other.m_value);
}

// ---------------------------------------------------------------- input

void UtWidgetCustomStringValue::addInput(UtWidgetBase* parent, UtWidgetBase* hideWhileSelected) {
  if (m_pool.getState() != ObjectPool::kStateBuilding || m_pFontAttrib == nullptr || m_pInputString != nullptr) {
    CDEBUG_STREAM(LEV_WARNING, kWidgetCategory,
                  "Cannot create input at this time. State: " << static_cast<unsigned>(m_pool.getState())
                                                              << ", pObj: " << static_cast<const void*>(m_pInputString));
    return;
  }
  if (parent == nullptr) parent = this;
  isoobjInputString* input = makeObject<isoobjInputString>(
      m_pool, "input string", parent->getWidth(), parent->getHeight(), m_pFontAttrib->getObjectId(), nullptr,
      uint8_t{0}, m_stringVarId, uint16_t{kNoId}, true, initialOptions(), initialJustification(), ISO_COLOUR{1});
  if (input == nullptr) return;
  m_pInputString = input;
  const uint16_t inputId = input->getObjectId();
  // First in the parent's list, so it lies beneath the shown text; it takes the parent's size.
  parent->addFullSizeChild(inputId, inputId);
  // The parent's size record tells the VT already when the parent is this widget.
  if (parent != this) m_updSize.addTarget(inputId, false);
  addEnableTarget(inputId);
  enable();
  GuiObjectIdList::instance().setObjectId(getMaskName(), getName(), inputId, kNoId);
  m_pHideWhileSelected = hideWhileSelected;

  IsoVtCmd::CommandForwarder& forwarder = IsoVtCmd::CommandForwarder::instance();
  m_changeStringHandler.setObjectId(m_stringVarId);
  m_changeStringHandler.valueChanged.connect(&m_slotVtValue);
  forwarder.registerHandler(&m_changeStringHandler);
  m_changeInputHandler.setObjectId(inputId);
  m_changeInputHandler.valueChanged.connect(&m_slotVtValue);
  forwarder.registerHandler(&m_changeInputHandler);
  m_selectHandler.setObjectId(inputId);
  m_selectHandler.stateChanged.connect(&m_slotSelect);
  forwarder.registerHandler(&m_selectHandler);
}

void UtWidgetCustomStringValue::selectInput() {
  if (m_pInputString != nullptr) commandSelectInputObject(m_pInputString->getObjectId());
}

void UtWidgetCustomStringValue::onSelectState(IsoVtCmd::VtSelectInputObjectHandler::State state) {
  const bool visible = state == IsoVtCmd::VtSelectInputObjectHandler::Deselected;
  if (m_pHideWhileSelected != nullptr) {
    if (visible) m_pHideWhileSelected->show();
    else m_pHideWhileSelected->hide();
  } else if (visible) {
    showInner();
  } else {
    hideInner();
  }
}

void UtWidgetCustomStringValue::updateFromVt(const std::string& text) {
  if (m_pStringVar == nullptr || m_pOutputString == nullptr) return;
  // The VT's bytes by their count (a UTF-16 text holds zero bytes); the length stays.
  m_pStringVar->SetText(bytesOf(text), static_cast<uint16_t>(std::min<size_t>(text.size(), 0xFFFF)), 0);
  *m_pUpdString = textOf(m_pStringVar->getValue(), m_pStringVar->getLength());
  m_pUpdString->commit();  // the VT shows it already
  m_value = m_pUpdString->get();
  CDEBUG_STREAM(LEV_DEBUG, kCategory, "text from the VT for " << getName() << ": " << logText(m_value));
  m_sigValue.emit(m_value);
  m_sigValueRef.emit(m_value);
  m_sigUserValue.emit(getUserValue(), m_value);
}

// ---------------------------------------------------------------- look

void UtWidgetCustomStringValue::setJustification(unsigned int position) {
  if (position < 9) m_updJustification = kJustifications[position];
  if (!vtHasVerticalJustification()) m_updJustification = m_updJustification.get() & ~static_cast<unsigned>(kVerticalBits);
  // The local object carries what the record tells the VT, so a later upload shows the same.
  if (m_pOutputString != nullptr) m_pOutputString->setJustification(static_cast<uint8_t>(m_updJustification.get()));
}

void UtWidgetCustomStringValue::setFontColour(ISO_COLOUR colour) {
  if (m_pFontAttrib == nullptr) return;
  if (m_sharedFont) {
    // A shared font belongs to every field that uses it: this one moves to a variant.
    moveToSharedFont(sharedVariant(colour, m_pFontAttrib->getFontHeight(), m_pFontAttrib->getFontStyle(),
                                   m_pFontAttrib->getFontType()));
    return;
  }
  m_pFontAttrib->setFontColour(colour);
  m_updFontColour = m_pFontAttrib->getFontColour();
}

void UtWidgetCustomStringValue::setBold() {
  if (m_pFontAttrib == nullptr) return;
  if (m_sharedFont) {
    moveToSharedFont(sharedVariant(m_pFontAttrib->getFontColour(), m_pFontAttrib->getFontHeight(),
                                   m_pFontAttrib->getFontStyle() | kBold, m_pFontAttrib->getFontType()));
    return;
  }
  m_pFontAttrib->setFontStyle(m_pFontAttrib->getFontStyle() | kBold);
  m_updFontSize = m_pFontAttrib->getFontHeight();
  m_updFontStyle = m_pFontAttrib->getFontStyle();
}

void UtWidgetCustomStringValue::setWidth(uint16_t width) { resize(TIsoSize(width, getHeight())); }

void UtWidgetCustomStringValue::setHeight(uint16_t height) { resize(TIsoSize(getWidth(), height)); }

void UtWidgetCustomStringValue::setSize(uint16_t width, uint16_t height) { resize(TIsoSize(width, height)); }

void UtWidgetCustomStringValue::resize(const TIsoSize& size) {
  UtWidgetBase::resize(size);
  UtWidgetBase::resizeInner(size);
  m_updSize = size;
  if (m_pOutputString != nullptr) m_pOutputString->setSize(size);
  if (m_pInputString != nullptr) m_pInputString->setSize(size);
  // A shared font is not this widget's to refit.
  if (m_pFontAttrib != nullptr && m_fitFont && !m_sharedFont) {
    m_charWidth = makeFontDimension(size.width, m_columns);
    m_charHeight = makeFontDimension(size.height, m_lines);
    m_pFontAttrib->FitSize(m_charWidth, m_charHeight, true);
    m_updFontSize = m_pFontAttrib->getFontHeight();
  }
}

// ---------------------------------------------------------------- sending

void UtWidgetCustomStringValue::discardChanges() {
  UtWidgetBase::discardChanges();
  m_pUpdString->commit();
  m_updSize.commit();
  m_updFontColour.commit();
  m_updFontSize.commit();
  m_updFontType.commit();
  m_updFontStyle.commit();
  m_updJustification.commit();
}

bool UtWidgetCustomStringValue::sendChanges() {
  bool all = UtWidgetBase::sendChanges();
  // Every record gets its turn; a refused one stays changed for the next pass.
  if (!m_pUpdString->sendIfChanged()) all = false;
  if (!m_updSize.sendIfChanged()) all = false;
  if (!m_updFontColour.sendIfChanged()) all = false;
  if (!m_updFontSize.sendIfChanged()) all = false;
  if (!m_updFontType.sendIfChanged()) all = false;
  if (!m_updFontStyle.sendIfChanged()) all = false;
  if (!m_updJustification.sendIfChanged()) all = false;
  if (!all) m_changed = true;
  return all;
}

// ---------------------------------------------------------------- read-outs

uint16_t UtWidgetCustomStringValue::getOutputStringId() const { return idOf(m_pOutputString); }
uint16_t UtWidgetCustomStringValue::getInputStringId() const { return idOf(m_pInputString); }
uint16_t UtWidgetCustomStringValue::getFontAttributesId() const { return idOf(m_pFontAttrib); }

}  // namespace UtObjPool
