// Line commands: each is parsed and range-checked here, then carried out on the state machine under the node's lock.
#include "sim/vt/node/vtConsole.h"

#include "sim/vt/node/vtScreens.h"
#include "sim/vt/pool/vtDump.h"
#include "sim/vt/server/vtNumber.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

using namespace SimVt;

namespace {

std::string rest(std::istringstream& in) {
  std::string r;
  std::getline(in, r);
  const size_t a = r.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : r.substr(a);
}

// The activation codes of an action: click is a press and a release.
bool activationCodes(const std::string& action, bool withAbort, std::vector<uint8_t>& codes) {
  if (action == "click") codes = {1, 0};
  else if (action == "press") codes = {1};
  else if (action == "release") codes = {0};
  else if (action == "hold") codes = {2};
  else if (action == "abort" && withAbort) codes = {3};
  else return false;
  return true;
}

}  // namespace

const char* TVtConsole::help() {
  return "Commands (standard input, control socket, script):\n"
         "  faults                          the faults in force\n"
         "  delay MS                        answer after MS milliseconds\n"
         "  noresponse on|off|all           no answers to commands (all: to nothing)\n"
         "  drop FC [N]                     leave the next N messages of function code FC unanswered\n"
         "  wrong on|off                    answer commands with another function code\n"
         "  memory refuse|grant             Get Memory: not enough memory\n"
         "  loadversion CODES|off           answer Load Version with these error codes\n"
         "  eoop CODES [FAULTY PARENT POOLCODES]|off   answer End of Object Pool with these codes\n"
         "  busy MS                         stay busy parsing MS before answering End of Object Pool\n"
         "  silent | talk                   stop or resume VT Status\n"
         "  restart [MS]                    lose the volatile state, quiet for MS (default 4000)\n"
         "Operator input on the shown screen (ACTION press, release, hold, abort or click = press and release):\n"
         "  softkey ID [ACTION]             a key of the shown soft-key mask\n"
         "  button ID [ACTION]              a button of the shown mask (a latchable one: press toggles)\n"
         "  point X Y [press|release|hold|click]   a touch on the data mask\n"
         "  select ID [open]                focus on an input field, button or key (open: for editing)\n"
         "  esc                             close the open input field\n"
         "  number ID VALUE                 enter a value (Input Number raw value, Input List index, Boolean 0/1)\n"
         "  string ID TEXT                  enter a text into an Input String\n"
         "  language CODE [decimal=comma|point time=24|12 date=N units=metric|imperial|us ...]\n"
         "  versions                        the stored versions of the active working set\n"
         "  status                          what the VT shows\n"
         "  dump ID                         an object of the shown pool as it is now\n"
         "  pool FILE                       write the shown pool as packed records\n"
         "  png FILE                        draw what the VT shows now\n"
         "  quit\n";
}

bool TVtConsole::execute(const std::string& line, std::string& answer) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  answer.clear();
  long long v = 0;
  bool ok = true;
  if (word.empty()) return true;
  if (word == "help") {
    answer = help();
  } else if (word == "quit") {
    stop_ = true;
  } else if (word == "faults") {
    node_.withServer([&](TVtServer& vt, int64_t) { answer = vt.faults().describe(); });
  } else if (word == "restart") {
    std::string ms;
    in >> ms;
    if (!ms.empty() && !parseNumber(ms, 0, 600000, v)) {
      answer = "restart takes milliseconds from 0 to 600000";
      return false;
    }
    const uint32_t quiet = ms.empty() ? 4000 : static_cast<uint32_t>(v);
    node_.withServer([&](TVtServer& vt, int64_t now) { vt.restart(now, quiet); });
  } else if (word == "language") {
    node_.withServer([&](TVtServer& vt, int64_t now) {
      TVtLanguage language = vt.profile().language;
      ok = parseLanguage(language, rest(in), answer);
      if (ok) vt.setLanguage(language, now);
    });
  } else if (word == "versions") {
    node_.withServer([&](TVtServer& vt, int64_t) {
      const TWsSession* s = vt.activeSession();
      if (s == nullptr) {
        answer = "no working set";
        return;
      }
      for (const TVersionLabel& label : vt.versions().labels(s->ws.name)) answer += "'" + label + "'\n";
      if (!answer.empty()) answer.pop_back();
    });
  } else if (word == "status") {
    node_.withServer([&](TVtServer& vt, int64_t) {
      const TWsSession* s = vt.activeSession();
      std::ostringstream out;
      out << "working set " << (s ? std::to_string(s->ws.address) : std::string("none")) << " mask "
          << vt.shownMask() << " soft keys " << vt.shownSoftKeyMask() << " pool "
          << (s && s->hasPool ? std::to_string(s->shadow.size()) + " objects" : std::string("none"));
      answer = out.str();
    });
  } else if (word == "softkey" || word == "button") {
    std::string id, action;
    in >> id >> action;
    if (!parseNumber(id, 0, 0xFFFE, v)) {
      answer = word + " takes an object id";
      return false;
    }
    std::vector<uint8_t> codes;
    if (!activationCodes(action.empty() ? "click" : action, true, codes)) {
      answer = "the action is press, release, hold, abort or click";
      return false;
    }
    node_.withServer([&](TVtServer& vt, int64_t now) {
      for (uint8_t code : codes) {
        ok = word == "softkey" ? vt.operatorKey(static_cast<uint16_t>(v), code, now, answer)
                               : vt.operatorButton(static_cast<uint16_t>(v), code, now, answer);
        if (!ok) break;
      }
    });
  } else if (word == "point") {
    std::string xs, ys, action;
    in >> xs >> ys >> action;
    long long x = 0, y = 0;
    std::vector<uint8_t> codes;
    if (!parseNumber(xs, 0, 0xFFFF, x) || !parseNumber(ys, 0, 0xFFFF, y) ||
        !activationCodes(action.empty() ? "click" : action, false, codes)) {
      answer = "point takes X Y [press|release|hold|click]";
      return false;
    }
    node_.withServer([&](TVtServer& vt, int64_t now) {
      for (uint8_t code : codes)
        if (!(ok = vt.operatorPoint(static_cast<int>(x), static_cast<int>(y), code, now, answer))) break;
    });
  } else if (word == "select") {
    std::string id, open;
    in >> id >> open;
    if (!parseNumber(id, 0, 0xFFFE, v) || (!open.empty() && open != "open")) {
      answer = "select takes an object id and optionally 'open'";
      return false;
    }
    node_.withServer([&](TVtServer& vt, int64_t now) { ok = vt.operatorSelect(static_cast<uint16_t>(v), !open.empty(), now, answer); });
  } else if (word == "esc") {
    node_.withServer([&](TVtServer& vt, int64_t now) { ok = vt.operatorEsc(now, answer); });
  } else if (word == "number") {
    std::string id, value;
    in >> id >> value;
    long long n = 0;
    if (!parseNumber(id, 0, 0xFFFE, v) || !parseNumber(value, 0, 0xFFFFFFFFll, n)) {
      answer = "number takes an object id and a value from 0 to 4294967295";
      return false;
    }
    node_.withServer([&](TVtServer& vt, int64_t now) {
      ok = vt.operatorNumber(static_cast<uint16_t>(v), static_cast<uint32_t>(n), now, answer);
    });
  } else if (word == "string") {
    std::string id;
    in >> id;
    std::string text = rest(in);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    if (!parseNumber(id, 0, 0xFFFE, v)) {
      answer = "string takes an object id and a text";
      return false;
    }
    node_.withServer([&](TVtServer& vt, int64_t now) { ok = vt.operatorString(static_cast<uint16_t>(v), text, now, answer); });
  } else if (word == "dump") {
    std::string id;
    in >> id;
    if (!parseNumber(id, 0, 0xFFFE, v)) {
      answer = "dump takes an object id from 0 to 65534";
      return false;
    }
    node_.withServer([&](TVtServer& vt, int64_t) {
      const TWsSession* s = vt.activeSession();
      const TPoolObject* o = s && s->hasPool ? s->shadow.find(static_cast<uint16_t>(v)) : nullptr;
      ok = o != nullptr;
      answer = ok ? dumpObject(*o) : s && s->hasPool ? "no object " + id : std::string("no pool");
    });
  } else if (word == "png") {
    const std::string file = rest(in);
    if (file.empty()) {
      answer = "png takes a file name";
      return false;
    }
    node_.withServer([&](TVtServer& vt, int64_t) { ok = writeShownPng(vt, file, answer); });
    if (ok) answer = "wrote " + file;
  } else if (word == "pool") {
    const std::string file = rest(in);
    if (file.empty()) {
      answer = "pool takes a file name";
      return false;
    }
    std::vector<uint8_t> records;
    node_.withServer([&](TVtServer& vt, int64_t) {
      const TWsSession* s = vt.activeSession();
      ok = s && s->hasPool;
      if (ok) records = s->shadow.pack();
    });
    if (!ok) {
      answer = "no pool";
      return false;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(records.size()));
    ok = static_cast<bool>(out.flush());
    answer = ok ? "wrote " + std::to_string(records.size()) + " bytes to " + file : "cannot write " + file;
  } else {
    node_.withServer([&](TVtServer& vt, int64_t) { ok = vt.faults().apply(line, answer); });
    if (!ok) answer = "unknown command '" + line + "' (help lists them)";
  }
  return ok;
}
