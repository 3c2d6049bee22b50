// The terminal's Ethernet set-up from the configuration file: the eth0 stanza and the interface restart.
//
// The value comes from a file on a thumb drive or a file server as much as from the installer, and
// it ends up in the system's network configuration: every address is checked to be exactly four
// decimal numbers 0..255 (no signs, blanks or leading zeros, which some tools read as octal) before
// anything is written, and the restart runs ifdown and ifup with an argument vector, never a shell.
#include <iostream>
#include <sstream>

#include "base/src/text/stringHelpers.h"
#include "implment/pulsara/src/config/configfile.h"
#include "platform/linux/base/src/files/deviceRoot.h"
#include "platform/linux/base/src/files/filefunc.h"
#include "platform/linux/base/src/util/commandRunner.h"

namespace {

void printLine(const std::string& text) { std::cout << text + "\n" << std::flush; }

bool isByte(const std::string& part) {
  if (!isAllDigits(part) || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
  return std::stoi(part) <= 255;
}

bool isAddress(const std::string& text) {
  const std::vector<std::string> parts = stringSplit(text, '.');
  if (parts.size() != 4 || text.back() == '.') return false;
  for (const std::string& part : parts)
    if (!isByte(part)) return false;
  return true;
}

bool isDhcp(const std::vector<std::string>& fields) { return fields.size() == 1 && fields[0] == "dhcp"; }

// Address, optional gateway, optional netmask: each four decimal numbers 0..255.
bool isStatic(const std::vector<std::string>& fields) {
  if (fields.empty() || fields.size() > 3) return false;
  for (const std::string& field : fields)
    if (!isAddress(field)) return false;
  return true;
}

// The stanza for the value; empty when the value is not of the accepted form.
std::string stanzaFor(const std::string& value) {
  const std::vector<std::string> fields = stringSplit(value, ';');
  if (isDhcp(fields)) {
    printLine("network interface: dhcp");
    return "iface eth0 inet dhcp\n    udhcpc_opts -t 30 -T 3 -A 10 -S &\n";
  }
  if (!isStatic(fields)) return std::string();
  const std::string& address = fields[0];
  std::string gateway = address.substr(0, address.rfind('.')) + ".1";
  std::string netmask = "255.255.255.0";
  if (fields.size() > 1) gateway = fields[1];
  if (fields.size() > 2) netmask = fields[2];
  printLine("network interface: " + address + ", " + gateway + ", " + netmask);
  return "iface eth0 inet static\n    address " + address + "\n    netmask " + netmask + "\n    gateway " + gateway + "\n";
}

void run(const std::vector<std::string>& argv) {
  const libbase::TCommandResult result = libbase::runCommand(argv);
  if (!result.succeeded())
    std::cerr << "configfile: " + libbase::commandText(argv) + " failed (status " + std::to_string(result.exitStatus) + ")\n"
              << std::flush;
}

}  // namespace

bool configfileIpAddressAccepted(const std::string& value) {
  const std::vector<std::string> fields = stringSplit(value, ';');
  return isDhcp(fields) || isStatic(fields);
}

void configfileSetupNetwork(const std::string& value) {
  printLine("---------------------------------------- network interface begin ----------------------------------------");
  const std::string stanza = stanzaFor(value);
  printLine("setup network interface on TAM3517");
  if (!stanza.empty()) {
    const std::string eth0Template = filefunc::devicePath("/etc/network/interfaces.d/eth0.template");
    const std::string interfaces = filefunc::devicePath("/etc/network/interfaces");
    const std::string interfacesTemplate = filefunc::devicePath("/etc/network/interfaces.d/interfaces.template");
    std::string current;
    if (!filefunc::fileReadAll(eth0Template, current, false)) current.clear();
    printLine("Current network interface: ");
    printLine(current);
    if (stanza != current) {
      printLine("Replace network interface: ");
      printLine(stanza);
      std::string modified;
      if (!filefunc::fileReadAll(interfacesTemplate, modified, false)) modified.clear();
      modified += stanza;
      printLine("Modified network interface: ");
      printLine(modified);
      if (!filefunc::fileWriteAll(interfaces, modified, false, filefunc::kOpenWriteTruncate))
        std::cerr << "configfile: cannot write " + interfaces + "\n" << std::flush;
      if (!filefunc::fileWriteAll(eth0Template, stanza, false, filefunc::kOpenWriteTruncate))
        std::cerr << "configfile: cannot write " + eth0Template + "\n" << std::flush;
      run({"ifdown", "eth0"});
      run({"ifup", "eth0"});
    }
  }
  printLine("---------------------------------------- network interface end ------------------------------------------");
}
