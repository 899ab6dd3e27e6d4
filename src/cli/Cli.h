#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tabulift::cli {

// The command line's entry: runs one command and returns the exit code
// (0 success, 1 failure, 2 bad usage). Tests call it in-process.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tabulift::cli
