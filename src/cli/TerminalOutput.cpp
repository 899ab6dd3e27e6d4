#include "cli/TerminalOutput.h"

#include <unistd.h>

#include "sources/TextEncodingNames.h"

namespace tabulift::cli {

MessageAnswer StreamMessenger::Show(const std::string& text, MessageIcon, MessageButtons buttons) {
  err_ << "tabulift-cli: " << text << "\n";
  return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

void TerminalProgress::SetTableValue(int64_t v) {
  if (!enabled_ || tableMax_ <= 0) return;
  int percent = static_cast<int>(v * 100 / tableMax_);
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  constexpr int kWidth = 30;
  int filled = percent * kWidth / 100;
  err_ << "\r[" << std::string(static_cast<size_t>(filled), '#')
       << std::string(static_cast<size_t>(kWidth - filled), ' ') << "] " << percent << "%  table " << (overall_ + 1)
       << " of " << overallMax_ << "   " << std::flush;
  drawn_ = true;
  if (percent == 100) lastPercent_ = -1;
}

void TerminalProgress::Finish() {
  if (drawn_) err_ << "\n" << std::flush;
  drawn_ = false;
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

void SayEncodingChosen(std::ostream& err, const std::string& command, const std::string& file,
                       const std::string& choice, const std::string& read) {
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
