#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "conversion/Settings.h"
#include "conversion/TableSelection.h"

namespace tabulift::cli {

// Bad command-line usage; the front-end prints it and exits with 2.
struct UsageError {
  std::string message;
};

// A command's arguments: positionals in order and named options. Each
// command declares which options take a value and which are flags.
class Options {
 public:
  Options(const std::vector<std::string>& args, const std::vector<std::string>& valued,
          const std::vector<std::string>& flags);

  const std::vector<std::string>& Positionals() const { return positionals_; }
  bool Flag(const std::string& name) const;
  std::optional<std::string> Value(const std::string& name) const;  // the last one given
  std::vector<std::string> Values(const std::string& name) const;   // every one, in order

 private:
  std::vector<std::string> positionals_;
  std::vector<std::pair<std::string, std::string>> named_;
};

// --separator: comma (default), blank, tab, semicolon or any single character.
std::string ParseSeparator(const std::optional<std::string>& sep);

// --encoding: auto (default) or a name iconv knows, as the reader will use it.
std::string ParseEncoding(const std::optional<std::string>& encoding);

// --table SHEET[=TARGET]; the target defaults to the sheet's name.
TableChoice ParseTableChoice(const std::string& arg);

// The options every converting command takes (the file and how to read it,
// the tables, the plan, --settings and --save-settings), beside its own.
extern const std::vector<std::string> kSettingsValued;
extern const std::vector<std::string> kSettingsFlags;

// The settings --settings FILE.json holds (none: the defaults), with the
// file, reading, table and plan options given on top; a command puts its
// destination's options on them. Throws UsageError.
ConversionSettings SettingsOf(const Options& opts, const std::string& command);

// Writes the settings where --save-settings says, if it does.
void SaveSettingsAsked(const Options& opts, const ConversionSettings& settings);

// The settings' file read and its tables chosen; when left to choose a text
// file's encoding, `command` says on `err` which one it read. Each chosen
// table gets the column choices for the columns it has; a column, key or
// type no chosen table can take is a UsageError.
// encodingRead, when given, gets the encoding a text file was read in (empty
// for a workbook).
std::vector<ChosenTable> ChosenTables(const ConversionSettings& settings, const std::string& command,
                                      std::ostream& err, Messenger& messenger, std::string* encodingRead = nullptr);

}  // namespace tabulift::cli
