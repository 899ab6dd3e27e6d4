#pragma once

#include <ostream>
#include <string>

#include "common/Messenger.h"
#include "common/Progress.h"

namespace tabulift::cli {

// Messages from the core, printed as one line each on the error stream.
class StreamMessenger : public Messenger {
 public:
  explicit StreamMessenger(std::ostream& err) : err_(err) {}
  MessageAnswer Show(const std::string& text, MessageIcon icon, MessageButtons buttons) override;

 private:
  std::ostream& err_;
};

// A one-line progress bar, redrawn in place; silent unless `enabled`
// (the front-end enables it when the error stream is a terminal).
class TerminalProgress : public Progress {
 public:
  TerminalProgress(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}
  ~TerminalProgress() override { Finish(); }

  void SetOverallMaximum(int64_t v) override { overallMax_ = v; }
  void SetOverallValue(int64_t v) override { overall_ = v; }
  void SetTableMaximum(int64_t v) override { tableMax_ = v; }
  void SetTableValue(int64_t v) override;
  // Ends the bar's line so that what follows starts on a line of its own.
  void Finish();

 private:
  std::ostream& err_;
  bool enabled_;
  bool drawn_ = false;
  int64_t overallMax_ = 0, overall_ = 0, tableMax_ = 0;
  int lastPercent_ = -1;
};

bool IsTerminal(int fd);

// "tabulift-cli COMMAND: error: TEXT", the line that goes with exit status 1.
void PrintError(std::ostream& err, const std::string& command, const std::string& text);

// "tabulift-cli COMMAND: TEXT", the line that ends a run stopped on request
// (Ctrl-C); it too goes with exit status 1.
void SayStopped(std::ostream& err, const std::string& command, const std::string& text);

// One line on the error stream when the text reader, left to choose, read
// `file` in an encoding other than UTF-8: the user learns it before anything
// is written.
// What the first lines of a text file showed: `separator` the one read with
// when none was given (empty when one was), `detected` whether it stood out
// or is the default, `header` whether a header row showed, and `headerFlag`
// the --header or --no-header that overrides it, if any. One line, or none
// when a separator was given and the header needs no word.
void SayLayout(std::ostream& err, const std::string& command, const std::string& file, const std::string& separator,
               bool detected, bool header, const std::string& headerFlag);

void SayEncodingChosen(std::ostream& err, const std::string& command, const std::string& file,
                       const std::string& choice, const std::string& encodingRead);

}  // namespace tabulift::cli
