// Routing of decoded VT messages to the screen elements that own their objects, and of the VT's
// language settings to the elements that show language-dependent text.
//
// A screen element creates a handler per message kind it cares about, gives it its VT object id
// and registers it with the process-wide forwarder; the VT client hands every decoded message to
// the forwarder, which calls every handler registered for the message's function code. Handlers
// are not owned by the forwarders: an element unregisters its handler before destroying it.
// Registration and forwarding run on the program's main thread; the forwarders take no lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/src/sigslot/libbaseSignal.h"
#include "protocol/ISO11783/base/src/vt/isoCommand.h"
#include "protocol/ISO11783/objpool/src/language/isoLanguageInfo.h"

namespace IsoVtCmd {

constexpr uint16_t kNoObject = 0xFFFF;

class CommandHandler {
public:
  CommandHandler(uint8_t functionCode, uint16_t objectId) : mFunctionCode(functionCode), mObjectId(objectId) {}
  virtual ~CommandHandler() = default;
  CommandHandler(const CommandHandler&) = delete;
  CommandHandler& operator=(const CommandHandler&) = delete;

  uint8_t getFunctionCode() const { return mFunctionCode; }
  uint16_t getObjectId() const { return mObjectId; }
  // The id is given once: a handler that already has one keeps it.
  void setObjectId(uint16_t objectId) {
    if (mObjectId == kNoObject) mObjectId = objectId;
  }
  // False for a message of another function code, else whether the handler took it.
  bool onMessage(const TIsoCommand& command, int32_t vtVersion) {
    return command.functionCode == mFunctionCode && handle(command, vtVersion);
  }

protected:
  virtual bool handle(const TIsoCommand& command, int32_t vtVersion) = 0;

private:
  uint8_t mFunctionCode;
  uint16_t mObjectId;
};

// Soft Key Activation (0) and Button Activation (1) of one key or button.
template <uint8_t F>
class VtPressActivationHandler : public CommandHandler {
  static_assert(F == IsoVtCode::kSoftKeyActivation || F == IsoVtCode::kButtonActivation,
                "a press handler serves soft keys or buttons");

public:
  explicit VtPressActivationHandler(uint16_t objectId = kNoObject) : CommandHandler(F, objectId) {}

  libbase::Signal<> released;
  libbase::Signal<> pressed;
  libbase::Signal<> held;
  libbase::Signal<> aborted;

protected:
  bool handle(const TIsoCommand& command, int32_t) override {
    if (command.keyActivation.objectId != getObjectId()) return false;
    switch (command.keyActivation.activationCode) {
      case 0: released.emit(); break;
      case 1: pressed.emit(); break;
      case 2: held.emit(); break;
      case 3: aborted.emit(); break;
      default: break;  // a code this VT version does not know: taken, nothing to tell
    }
    return true;
  }
};

using VtSoftKeyActivationHandler = VtPressActivationHandler<IsoVtCode::kSoftKeyActivation>;
using VtButtonActivationHandler = VtPressActivationHandler<IsoVtCode::kButtonActivation>;

// VT Select Input Object (3): the input field's new state.
class VtSelectInputObjectHandler : public CommandHandler {
public:
  enum State : uint8_t { Deselected = 0, Selected = 1, OpenForInput = 2 };

  explicit VtSelectInputObjectHandler(uint16_t objectId = kNoObject)
      : CommandHandler(IsoVtCode::kVtSelectInputObject, objectId) {}

  libbase::Signal<State> stateChanged;

protected:
  bool handle(const TIsoCommand& command, int32_t vtVersion) override;
};

// VT Change String Value (8): the text the operator entered.
class VtChngStrValueHandler : public CommandHandler {
public:
  explicit VtChngStrValueHandler(uint16_t objectId = kNoObject)
      : CommandHandler(IsoVtCode::kVtChangeStringValue, objectId) {}

  libbase::Signal<std::string> valueChanged;

protected:
  bool handle(const TIsoCommand& command, int32_t vtVersion) override;
};

// The process-wide router of decoded VT messages.
class CommandForwarder {
public:
  CommandForwarder() = default;
  virtual ~CommandForwarder();
  CommandForwarder(const CommandForwarder&) = delete;
  CommandForwarder& operator=(const CommandForwarder&) = delete;

  static CommandForwarder& instance();

  // Registering a handler twice calls it twice.
  void registerHandler(CommandHandler* handler);
  // Removes every registration of the handler.
  void unregisterHandler(CommandHandler* handler);
  // Calls every handler of the message's function code in registration order; true when any
  // of them took the message. A handler may unregister itself or others while it runs: a
  // handler unregistered during the pass is not called any more.
  bool forward(const TIsoCommand& command, int32_t vtVersion);

  // Emitted with the forwarder itself when it is destroyed, so that holders drop it.
  libbase::SignalRef<const CommandForwarder&> destroyed;

private:
  bool registered(uint8_t functionCode, const CommandHandler* handler) const;

  std::multimap<uint8_t, CommandHandler*> mHandlers;
};

// A receiver of the VT's language settings, for the attributes named by its mask.
class LangCommandHandler {
public:
  explicit LangCommandHandler(TIsoLanguageInfo::AttribFlags mask) : mMask(mask) {}
  virtual ~LangCommandHandler() = default;
  LangCommandHandler(const LangCommandHandler&) = delete;
  LangCommandHandler& operator=(const LangCommandHandler&) = delete;

  // Emits both signals when the changed set shares a bit with the mask.
  void notify(const TIsoLanguageInfo& info, TIsoLanguageInfo::AttribFlags changed);
  TIsoLanguageInfo::AttribFlags getMask() const { return mMask; }

  libbase::SignalRef<const TIsoLanguageInfo&, TIsoLanguageInfo::AttribFlags> languageChanged;
  libbase::Signal<> changed;  // right after languageChanged

private:
  TIsoLanguageInfo::AttribFlags mMask;
};

// The process-wide distributor of the VT's language settings.
class LangCommandForwarder {
public:
  LangCommandForwarder() = default;
  virtual ~LangCommandForwarder();
  LangCommandForwarder(const LangCommandForwarder&) = delete;
  LangCommandForwarder& operator=(const LangCommandForwarder&) = delete;

  static LangCommandForwarder& instance();

  void registerHandler(LangCommandHandler* handler);
  // Removes every entry of the handler; once none is left the next forward compares against
  // the default record.
  void unregisterHandler(LangCommandHandler* handler);
  // Tells every handler which attributes differ from the last record forwarded (all of them
  // when forced), then keeps the record; true when there is any handler.
  bool forward(const TIsoLanguageInfo& info, bool force);

  const TIsoLanguageInfo& lastForwarded() const { return mLast; }

private:
  bool registered(const LangCommandHandler* handler) const;

  std::vector<LangCommandHandler*> mHandlers;
  TIsoLanguageInfo mLast;
};

}  // namespace IsoVtCmd
