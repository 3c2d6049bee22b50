// The VT message handlers of the screen elements and the two process-wide forwarders.
#include "protocol/ISO11783/base/src/vt/isoVtCmd.h"

#include <algorithm>

#include "base/src/debuglog/cdebug.h"

namespace IsoVtCmd {

namespace {

void logCleanUp(const char* function, const char* text) {
  Cdebug& debug = Cdebug::getInstance();
  if (debug.isEnabled("cUtWidget", LEV_CRITICAL)) debug.log(LEV_CRITICAL, "cUtWidget", __LINE__, __FILE__, function, text);
}

}  // namespace

bool VtSelectInputObjectHandler::handle(const TIsoCommand& command, int32_t vtVersion) {
  const TIsoVtSelectInputObject& r = command.vtSelectInputObject;
  if (r.objectId != getObjectId()) return false;
  State state = Deselected;
  if (r.selection == 1) state = vtVersion > 3 && (r.openForInput & 0x01) != 0 ? OpenForInput : Selected;
  stateChanged.emit(state);
  return true;
}

bool VtChngStrValueHandler::handle(const TIsoCommand& command, int32_t) {
  const TIsoVtChangeStringValue& r = command.vtChangeStringValue;
  if (r.objectId != getObjectId()) return false;
  // A text the codec could not copy arrives as none: the element gets an empty string.
  valueChanged.emit(r.text != nullptr ? std::string(r.text, r.length) : std::string());
  return true;
}

CommandForwarder::~CommandForwarder() {
  destroyed.emit(*this);
  if (!mHandlers.empty()) logCleanUp("~CommandForwarder", "Handler map not empty. Check command handler clean up.");
}

CommandForwarder& CommandForwarder::instance() {
  static CommandForwarder forwarder;
  return forwarder;
}

void CommandForwarder::registerHandler(CommandHandler* handler) {
  if (handler != nullptr) mHandlers.emplace(handler->getFunctionCode(), handler);
}

void CommandForwarder::unregisterHandler(CommandHandler* handler) {
  for (auto it = mHandlers.begin(); it != mHandlers.end();) {
    if (it->second == handler) it = mHandlers.erase(it);
    else ++it;
  }
}

bool CommandForwarder::registered(uint8_t functionCode, const CommandHandler* handler) const {
  const auto range = mHandlers.equal_range(functionCode);
  return std::any_of(range.first, range.second, [handler](const auto& entry) { return entry.second == handler; });
}

bool CommandForwarder::forward(const TIsoCommand& command, int32_t vtVersion) {
  // A handler's signal may lead to screen elements being torn down, and their handlers
  // unregistered, in the middle of this pass: walk a copy and skip whoever has left.
  std::vector<CommandHandler*> handlers;
  const auto range = mHandlers.equal_range(command.functionCode);
  for (auto it = range.first; it != range.second; ++it) handlers.push_back(it->second);

  bool handled = false;
  for (CommandHandler* handler : handlers) {
    if (!registered(command.functionCode, handler)) continue;
    if (handler->onMessage(command, vtVersion)) handled = true;
  }
  return handled;
}

void LangCommandHandler::notify(const TIsoLanguageInfo& info, TIsoLanguageInfo::AttribFlags changedSet) {
  if ((mMask & changedSet) == 0) return;
  languageChanged.emit(info, changedSet);
  changed.emit();
}

LangCommandForwarder::~LangCommandForwarder() {
  if (!mHandlers.empty())
    logCleanUp("~LangCommandForwarder", "Handler list not empty. Check command handler clean up.");
}

LangCommandForwarder& LangCommandForwarder::instance() {
  static LangCommandForwarder forwarder;
  return forwarder;
}

void LangCommandForwarder::registerHandler(LangCommandHandler* handler) {
  if (handler != nullptr) mHandlers.push_back(handler);
}

void LangCommandForwarder::unregisterHandler(LangCommandHandler* handler) {
  mHandlers.erase(std::remove(mHandlers.begin(), mHandlers.end(), handler), mHandlers.end());
  if (mHandlers.empty()) mLast = TIsoLanguageInfo();
}

bool LangCommandForwarder::registered(const LangCommandHandler* handler) const {
  return std::find(mHandlers.begin(), mHandlers.end(), handler) != mHandlers.end();
}

bool LangCommandForwarder::forward(const TIsoLanguageInfo& info, bool force) {
  const TIsoLanguageInfo::AttribFlags changedSet = force ? 0xFFFFu : TIsoLanguageInfo::Compare(info, mLast);
  const TIsoLanguageInfo copy = info;  // a handler may forward again, or change the caller's record
  const std::vector<LangCommandHandler*> handlers = mHandlers;
  for (LangCommandHandler* handler : handlers)
    if (registered(handler)) handler->notify(copy, changedSet);
  mLast = copy;
  return !handlers.empty();
}

}  // namespace IsoVtCmd
