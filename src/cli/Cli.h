#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "common/StopRequest.h"

namespace tabulift::cli {

// The command line's entry: runs one command and returns the exit code
// (0 success, 1 failure or a stopped run, 2 bad usage). Tests call it
// in-process and may raise `stop` themselves; dump and load also raise it
// on Ctrl-C.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, StopRequest* stop = nullptr);

}  // namespace tabulift::cli
