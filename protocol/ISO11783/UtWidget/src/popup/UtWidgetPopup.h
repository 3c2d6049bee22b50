// Pop-ups laid over a data mask: a framed box with an optional header line and explanation text, with OK and Cancel buttons or with a progress bar; and the progress bar itself, a bar graph showing "done/total" in a normal colour beside the fill and an inverted one over it.
//
// A pop-up is built hidden while the pool is being built and placed once with showIn; the
// application shows and hides it and hands it the VT's Button Activation messages. The pop-up
// owns the widgets it makes (header, explanation, buttons, bar) and deletes them with itself.
// The progress numbers are two Number Variables shown by both ratio texts, so one change shows
// in both colours.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "protocol/ISO11783/UtWidget/src/bargraph/UtWidgetCustomBargraph.h"
#include "protocol/ISO11783/UtWidget/src/button/UtWidgetCustomButton.h"
#include "protocol/ISO11783/UtWidget/src/ratio/UtWidgetCustomRatio.h"
#include "protocol/ISO11783/UtWidget/src/rectangle/UtWidgetCustomRectangle.h"
#include "protocol/ISO11783/UtWidget/src/string/UtWidgetCustomStringValue.h"

namespace UtObjPool {

class UtWidgetPopupBase : public UtWidgetCustomRectangle {
public:
  enum : int { kHeader = 1, kExplanation = 2, kOk = 4, kCancel = 8, kInfo = 16 };

  UtWidgetPopupBase(ObjectPool& pool, const std::string& maskName, const std::string& widgetName, int flags,
                    TIsoSize size);
  UtWidgetPopupBase(ObjectPool& pool, const std::string& maskName, const std::string& widgetName, TIsoSize size,
                    bool withHeader);
  ~UtWidgetPopupBase() override;

  // Nothing without a header (or explanation).
  virtual void setHeader(const std::string& text);
  virtual void setHeaderTranslate(const std::string& key);
  virtual void setExplanation(const std::string& text);
  virtual void setExplanationTranslate(const std::string& key);

  // Appends the pop-up to the parent at (x, y); -1 centres it on the parent (a Data or Alarm
  // Mask: on the VT's data-mask area). False without such a parent or without a main object.
  bool showIn(unsigned short parentId, int x, int y);
  // Once: an explanation text covering the inner area as it is now.
  void addExplanation();

  uint16_t getMargin() const { return m_margin; }
  int getFlags() const { return m_flags; }
  UtWidgetCustomStringValue* getHeader() const { return m_pHeader.get(); }
  UtWidgetCustomStringValue* getExplanation() const { return m_pExplanation.get(); }

  void discardChanges() override;
  bool sendChanges() override;

protected:
  int m_flags;
  uint16_t m_margin;

private:
  void addHeader();

  std::unique_ptr<UtWidgetCustomStringValue> m_pHeader;
  std::unique_ptr<UtWidgetCustomStringValue> m_pExplanation;
};

class UtWidgetPopupOkCancel : public UtWidgetPopupBase {
public:
  // What handleButtonActivation reports.
  enum : int { kNothing = 0, kOkReleased = 1, kCancelReleased = 2 };

  // A size component below 0 (as a 16-bit value) is the style guide's default.
  UtWidgetPopupOkCancel(ObjectPool& pool, const std::string& maskName, const std::string& widgetName, int flags,
                        TIsoSize size);
  // Both buttons and an explanation.
  UtWidgetPopupOkCancel(ObjectPool& pool, const std::string& maskName, const std::string& widgetName, TIsoSize size,
                        bool withHeader);
  ~UtWidgetPopupOkCancel() override;

  // A VT Button Activation (object, code 0 released .. 3 aborted): 2 after onCancel for a
  // release of Cancel, 1 after onOk for a release of OK, else 0 (the button still takes it).
  int handleButtonActivation(uint16_t objectId, uint8_t activationCode);
  virtual void onCancel();
  virtual void onOk();
  void showCancel();
  void hideCancel();

  UtWidgetButton* getOkButton() const { return m_pOk.get(); }
  UtWidgetButton* getCancelButton() const { return m_pCancel.get(); }

  void discardChanges() override;
  bool sendChanges() override;

private:
  UtWidgetPopupOkCancel(ObjectPool& pool, const std::string& maskName, const std::string& widgetName, int baseFlags,
                        TIsoSize size, int buttons, int arrangeFlags);
  void arrangeButtons(int flags);

  std::unique_ptr<UtWidgetButton> m_pOk;
  std::unique_ptr<UtWidgetButton> m_pCancel;
};

class UtWidgetProgressBar : public UtWidgetCustomBargraph {
public:
  UtWidgetProgressBar(ObjectPool& pool, const std::string& maskName, const std::string& widgetName,
                      uint16_t width);
  ~UtWidgetProgressBar() override = default;

  // The numbers (into the Number Variables; sent at once once the pool is on the VT).
  void setCurrent(int value);
  void setTotal(int value);
  void showNumbers();
  void hideNumbers();

  UtWidgetCustomRatio& getNormalNumbers() { return m_valueNormal; }
  UtWidgetCustomRatio& getInvertedNumbers() { return m_valueInverted; }
  uint16_t getFirstVariableId() const { return m_firstVarId; }
  uint16_t getSecondVariableId() const { return m_secondVarId; }

  void discardChanges() override;
  bool sendChanges() override;

private:
  void setVariable(uint16_t numberId, uint16_t variableId, int value);

  UtWidgetCustomRatio m_valueNormal;
  UtWidgetCustomRatio m_valueInverted;
  uint16_t m_firstVarId = kNoId;
  uint16_t m_secondVarId = kNoId;
};

class UtWidgetPopupProgress : public UtWidgetPopupBase {
public:
  UtWidgetPopupProgress(ObjectPool& pool, const std::string& maskName, const std::string& widgetName,
                        bool hideNumbers);
  ~UtWidgetPopupProgress() override = default;

  // Per mille by default: 500 fills half the bar.
  void setProgress(int value) { m_progressBar.setValue(value); }
  void setCurrent(int value) { m_progressBar.setCurrent(value); }
  void setTotal(int value) { m_progressBar.setTotal(value); }
  UtWidgetProgressBar& getProgressBar() { return m_progressBar; }

  void discardChanges() override;
  bool sendChanges() override;

private:
  UtWidgetProgressBar m_progressBar;
};

}  // namespace UtObjPool
