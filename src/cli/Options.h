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

// --table SHEET[=TARGET]; the target defaults to the sheet's name. Among
// several `files`, FILE:SHEET[=TARGET] names a table of one of them, and
// FILE[=TARGET] its tables (a text file's one table; "-=NAME" the table of
// standard input), the target then left empty for the table's own name.
TableChoice ParseTableChoice(const std::string& arg, const std::vector<std::string>& files = {});

// The files a run reads, in the order given: the settings' file, then the others.
std::vector<std::string> RunFiles(const ConversionSettings& settings);

// The options every converting command takes (the file and how to read it,
// the tables, the plan, --settings and --save-settings), beside its own.
extern const std::vector<std::string> kSettingsValued;
extern const std::vector<std::string> kSettingsFlags;

// FILE... as the run's files, when given; true when they were. Throws
// UsageError when a file of the run is given twice.
bool TakeFiles(const Options& opts, ConversionSettings& settings);

// --header or --no-header, the reading options, --separator, --encoding and
// --table, on top of `settings`. Throws UsageError.
void TakeReadingAndTables(const Options& opts, ConversionSettings& settings);

// The settings --settings FILE.json holds (none: the defaults), with the
// file, reading, table and plan options given on top; a command puts its
// destination's options on them. Throws UsageError.
ConversionSettings SettingsOf(const Options& opts, const std::string& command);

// Writes the settings where --save-settings says, if it does.
void SaveSettingsAsked(const Options& opts, const ConversionSettings& settings);

// How a file was read in the end: its encoding (empty for a workbook),
// separator and header, given or detected.
struct ReadAs {
  std::string file;  // as the user named it
  std::string encoding;
  std::string separator;
  bool header = false;
};

// The settings' files read and their tables chosen, in file order or in the
// order of the table choices; a file named "-" is standard input, copied to
// a temporary file first (its one table is named "stdin"). In a run of
// several files, each chosen table names its file, and a file that cannot be
// read at all is a table that failed, so the others still convert. For a text file, `command`
// says on `err` the separator it detected when none was given, the header row
// it detected or was told to ignore, and the encoding it chose when left to.
// Each chosen table gets the column choices for the columns it has; a column,
// key or type no chosen table can take is a UsageError.
// `readAs`, when given, gets how each file read was read, in file order.
std::vector<ChosenTable> ChosenTables(const ConversionSettings& settings, const std::string& command, std::ostream& err,
                                      Messenger& messenger, std::vector<ReadAs>* readAs = nullptr);

}  // namespace tabulift::cli
