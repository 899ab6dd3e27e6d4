#include "cli/Cli.h"

namespace tabulift::cli {

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    out << "usage: tabulift-cli tables|dump ...\n";
    return args.empty() ? 2 : 0;
  }
  err << "tabulift-cli: unknown command '" << args[0] << "'\n";
  return 2;
}

}  // namespace tabulift::cli
