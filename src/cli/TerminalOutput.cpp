/*
 * Connects the core's messaging and progress to the terminal. StreamMessenger prints each message
 * as one line, and TerminalProgress redraws a bar in place on the error stream. The Say and
 * PrintError helpers each write a single prefixed line about how a file was read or why a command
 * stopped.
 */
#include "cli/TerminalOutput.h"

#include <unistd.h>

#include "sources/ReadingOptions.h"
#include "sources/TextEncodingNames.h"

namespace tabulift::cli {

MessageAnswer StreamMessenger::Show(const std::string& text, MessageIcon, MessageButtons buttons) {
  err_ << "tabulift-cli: " << text << "\n";
  // No one can answer here, so a yes/no question is answered No.
  return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

void TerminalProgress::SetTableValue(int64_t v) {
  if (!enabled_ || tableMax_ <= 0) return;
  // Example: 250 of 1000 gives 25%, so 7 of the 30 cells are filled (25 * 30 / 100 = 7.5,
  // truncated).
  int percent = static_cast<int>(v * 100 / tableMax_);
  // The bar is redrawn only when the whole percent changes, so a large table does not flood the
  // stream.
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  constexpr int kWidth = 30;
  int filled = percent * kWidth / 100;
  err_ << "\r[" << std::string(static_cast<size_t>(filled), '#')
       << std::string(static_cast<size_t>(kWidth - filled), ' ') << "] " << percent << "%  table " << (overall_ + 1)
       << " of " << overallMax_ << "   " << std::flush;
  drawn_ = true;
  // Forgetting 100% here lets the next table's bar be drawn when it also reaches 100.
  if (percent == 100) lastPercent_ = -1;
}

void TerminalProgress::Finish() {
  // The line is ended only if a bar was drawn, so a silent run prints nothing.
  if (drawn_) err_ << "\n" << std::flush;
  drawn_ = false;
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

void SayLayout(std::ostream& err, const std::string& command, const std::string& file, const std::string& separator,
               bool detected, bool header, const std::string& headerFlag) {
  std::string said;
  if (!separator.empty())
    said = detected ? "separator " + SeparatorName(separator) + " detected"
                    : "no separator stands out, read with " + SeparatorName(separator);
  // The header is said when it was detected, and beside a separator said;
  // a flag that agrees with what was detected needs no word.
  std::string headerSaid;
  // Example: a header detected with no flag and no separator said prints 'header row detected
  // (--no-header reads it as data)'; no header, no flag and no separator said prints nothing.
  const std::string found = header ? "header row detected" : "no header row detected";
  if (headerFlag.empty()) {
    if (header)
      headerSaid = found + " (--no-header reads it as data)";
    else if (!said.empty())
      headerSaid = found + " (--header reads the first row as names)";
  } else if (!said.empty() || (header && headerFlag == "--no-header")) {
    headerSaid =
        found + ", first row read as " + (headerFlag == "--header" ? "names (--header)" : "data (--no-header)");
  }
  if (!headerSaid.empty()) said += (said.empty() ? "" : ", ") + headerSaid;
  if (said.empty()) return;
  err << "tabulift-cli " << command << ": '" << file << "': " << said << "\n";
}

void SayEncodingChosen(std::ostream& err, const std::string& command, const std::string& file,
                       const std::string& choice, const std::string& read) {
  // Silent when the user named an encoding, when nothing was read, or when the file was UTF-8.
  if (!IsAutomaticEncoding(choice) || read.empty() || read == "UTF-8") return;
  err << "tabulift-cli " << command << ": '" << file << "' is not UTF-8; read as " << read
      << ", the encoding its bytes suggest (--encoding NAME chooses another)\n";
}

void SayStopped(std::ostream& err, const std::string& command, const std::string& text) {
  err << "tabulift-cli " << command << ": " << text << "\n";
}

void PrintError(std::ostream& err, const std::string& command, const std::string& text) {
  err << "tabulift-cli " << command << ": error: " << text << "\n";
}

}  // namespace tabulift::cli
