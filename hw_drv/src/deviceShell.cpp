// Shell command lines through the command runner; device paths quoted for the shell.
#include "hw_drv/src/deviceShell.h"

#include "platform/linux/base/src/files/deviceRoot.h"

namespace hwdrv {

TShellResult shellRun(const std::string& commandLine, bool captureOutput) {
  return libbase::runCommand({"/bin/sh", "-c", commandLine}, captureOutput);
}

std::string shellDevicePath(const std::string& absolutePath) {
  const std::string path = filefunc::devicePath(absolutePath);
  bool plain = !path.empty();
  for (char c : path) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                      c == '.' || c == '_' || c == '-' || c == '+' || c == ':' || c == ',';
    if (!safe) plain = false;
  }
  if (plain) return path;
  std::string quoted = "'";
  for (char c : path) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace hwdrv
