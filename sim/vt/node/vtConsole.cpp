// Line commands: each is parsed and range-checked here, then carried out on the state machine under the node's lock.
#include "sim/vt/node/vtConsole.h"

#include "sim/vt/server/vtNumber.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

using namespace SimVt;

namespace {

std::string rest(std::istringstream& in) {
  std::string r;
  std::getline(in, r);
  const size_t a = r.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : r.substr(a);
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
         "  language CODE [decimal=comma|point time=24|12 date=N units=metric|imperial|us ...]\n"
         "  versions                        the stored versions of the active working set\n"
         "  status                          what the VT shows\n"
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
  } else {
    node_.withServer([&](TVtServer& vt, int64_t) { ok = vt.faults().apply(line, answer); });
    if (!ok) answer = "unknown command '" + line + "' (help lists them)";
  }
  return ok;
}
