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

// The options that say how a text file is read, shared by the commands that
// read one: valued, flags, and their lines of help.
extern const std::vector<std::string> kReadingValued;
extern const std::vector<std::string> kReadingFlags;
extern const char* const kReadingHelp;
// `a` followed by `b`.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b);

// --skip-lines, --null-marker, --date-order and --decimal-comma, on top of `base`.
ReadingOptions ParseReading(const Options& opts, ReadingOptions base = {});

// --separator: comma (default), blank, tab, semicolon, pipe or any single character.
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

// How a text file was read in the end: its encoding (empty for a workbook),
// separator and header, given or detected.
struct ReadAs {
  std::string encoding;
  std::string separator;
  bool header = false;
};

// The settings' file read and its tables chosen. For a text file, `command`
// says on `err` the separator it detected when none was given, the header row
// it detected or was told to ignore, and the encoding it chose when left to.
// Each chosen table gets the column choices for the columns it has; a column,
// key or type no chosen table can take is a UsageError.
std::vector<ChosenTable> ChosenTables(const ConversionSettings& settings, const std::string& command,
                                      std::ostream& err, Messenger& messenger, ReadAs* readAs = nullptr);

}  // namespace tabulift::cli
