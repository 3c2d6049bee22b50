// Shell command lines of the board drivers and test commands, run through the one replaceable
// command runner, and fixed device paths written into such lines.
#pragma once

#include <string>

#include "platform/linux/base/src/util/commandRunner.h"

namespace hwdrv {

// The shell's outcome as the command runner reports it: started, the line's exit status (-1 when
// the shell did not exit normally) and the standard output, when it was asked for.
using TShellResult = libbase::TCommandResult;

// Runs one command line through "/bin/sh -c" and waits for it; the line's text reaches the
// command runner unchanged (tests record it there). Lines that end in "&" return once the shell
// has started the background job.
TShellResult shellRun(const std::string& commandLine, bool captureOutput = false);

// A fixed platform path below the device root, quoted for a command line when the root holds
// characters the shell would read (blanks, quotes, "$"...). With the real root the path is
// returned unchanged, so the line is the one the board expects.
std::string shellDevicePath(const std::string& absolutePath);

}  // namespace hwdrv
