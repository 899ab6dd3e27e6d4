/*
 * Turns a command's arguments into settings for a conversion, then opens the run's files and
 * decides which tables to convert. Options splits the raw arguments into positionals and named
 * options. SettingsOf loads any --settings file and lays the options over it; TakeFiles has to run
 * before --table is parsed, because a table choice is matched against the run's files.
 * ChosenTables then copies standard input to a temporary file when a file is "-", places each
 * table choice in its file, detects a text file's layout, and hands every column choice to the
 * tables that have that column.
 */
#include "cli/Options.h"

#include <unistd.h>

#include <algorithm>
#include <memory>

#include "cli/TerminalOutput.h"
#include "common/Error.h"
#include "common/Trimmed.h"
#include "sources/DisplayName.h"
#include "sources/SourceKind.h"
#include "sources/SpooledInput.h"
#include "sources/TextEncodingNames.h"

namespace tabulift::cli {

namespace {
bool Contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}
}  // namespace

// Splits args in one pass. An argument that does not start with '-' is positional, and so is a
// lone "-". Everything after "--" is positional too. A long option may carry its value after '=',
// so "--separator=;" gives name "--separator" and value ";". Otherwise a valued option takes the
// next argument. An option in neither list throws UsageError.
Options::Options(const std::vector<std::string>& args, const std::vector<std::string>& valued,
                 const std::vector<std::string>& flags) {
  bool onlyPositionals = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" is shorter than 2 characters, so it stays a positional and can name standard
    // input.
    if (onlyPositionals || a.size() < 2 || a[0] != '-') {
      positionals_.push_back(a);
      continue;
    }
    if (a == "--") {
      onlyPositionals = true;
      continue;
    }
    std::string name = a, value;
    bool inlineValue = false;
    // Only arguments starting with "--" are split, and only at the first '='. So "--map=a=b" gives
    // name "--map" and value "a=b", while "-x=1" is looked up whole.
    if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      inlineValue = true;
    }
    if (Contains(flags, name)) {
      if (inlineValue) throw UsageError{"option " + name + " takes no value"};
      // A flag is stored with an empty value, and repeating it only adds another entry.
      named_.emplace_back(name, "");
    } else if (Contains(valued, name)) {
      if (!inlineValue) {
        if (i + 1 >= args.size()) throw UsageError{"option " + name + " needs a value"};
        // The next argument is taken even when it starts with '-', so "--null-marker -" gives the
        // value "-".
        value = args[++i];
      }
      named_.emplace_back(name, value);
    } else {
      throw UsageError{"unknown option " + name};
    }
  }
}

// True when the name was given at all, whether it is a flag or a valued option.
bool Options::Flag(const std::string& name) const {
  return std::any_of(named_.begin(), named_.end(), [&](const auto& n) { return n.first == name; });
}

// Keeps overwriting v, so the last occurrence wins; nullopt when the option is absent.
std::optional<std::string> Options::Value(const std::string& name) const {
  std::optional<std::string> v;
  for (const auto& n : named_)
    if (n.first == name) v = n.second;
  return v;
}

std::vector<std::string> Options::Values(const std::string& name) const {
  std::vector<std::string> v;
  for (const auto& n : named_)
    if (n.first == name) v.push_back(n.second);
  return v;
}

const std::vector<std::string> kReadingValued = {"--skip-lines", "--null-marker", "--date-order"};
const std::vector<std::string> kReadingFlags = {"--no-header", "--decimal-comma"};
const char* const kReadingHelp =
    "\n"
    "FILE may be several files (a shell pattern such as exports/*.csv gives them):\n"
    "each text file is one table, each workbook its sheets, all in one run; two\n"
    "tables bound for one MySQL table are refused before anything is written. A\n"
    "text file may be gzip-compressed (FILE.csv.gz) or a zip archive of text files\n"
    "(one table each); the content decides, not the name. Of several files,\n"
    "--table takes FILE:SHEET[=TARGET], or FILE[=TARGET] for a text file's table.\n"
    "\n"
    "FILE - reads a text file from standard input; its table is named stdin\n"
    "unless --table -=NAME names it. Since a text file is read twice (once for its\n"
    "columns and types, once for its rows), standard input is first copied to a\n"
    "temporary file in TMPDIR (else /tmp), readable by you only, which is removed\n"
    "at once and so takes no space once the program ends, however it ends.\n"
    "\n"
    "A text file's separator and header row are detected from its first lines when\n"
    "not given, and said on stderr; --header or --no-header overrides the header.\n"
    "  --no-header              the first row holds data\n"
    "  --skip-lines N           skip the first N lines (a title block): the header,\n"
    "                           or the first row, is on line N+1\n"
    "  --null-marker TEXT|empty which fields are NULL: by default an empty unquoted\n"
    "                           one (\"\" is the empty string); TEXT: an unquoted field\n"
    "                           of exactly that text, such as \\N or NULL, and every\n"
    "                           empty field is the empty string; empty: no field is\n"
    "                           NULL, every empty field is the empty string\n"
    "  --date-order ORDER       read dates written 13/04/2024, 13.04.2024 or 2024/04/13\n"
    "                           as dates: DMY, MDY, YMD, or auto (the values decide; a\n"
    "                           column whose dates read both ways is refused). Without\n"
    "                           it such dates stay text\n"
    "  --decimal-comma          numbers are written 1.234,56 or 1,7\n";

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Only the options that are present change `r`, so values already held by the base, such as those
// loaded from a settings file, survive.
ReadingOptions ParseReading(const Options& opts, ReadingOptions r) {
  if (auto n = opts.Value("--skip-lines")) {
    size_t used = 0;
    long value = -1;
    try {
      // std::stol may throw on text that is not a number; then `used` stays 0 and value stays -1.
      // Either way the check below refuses it. Trailing text ("5x") fails the used == size test,
      // "-3" fails value < 0, and an empty value fails because value is still -1.
      value = std::stol(*n, &used);
    } catch (const std::exception&) {
    }
    if (used != n->size() || value < 0 || value > 1000000)
      throw UsageError{"--skip-lines needs a number of lines from 0 to 1000000, got '" + *n + "'"};
    r.skipLines = static_cast<int>(value);
  }
  if (auto m = opts.Value("--null-marker")) {
    // "empty" is matched exactly and case-sensitively; any other non-empty text becomes the
    // marker.
    if (*m == "empty") {
      r.nullRule = NullRule::NeverNull;
    } else {
      if (m->empty()) throw UsageError{"--null-marker needs a text, or 'empty'"};
      r.nullRule = NullRule::Marker;
      r.nullMarker = *m;
    }
  }
  if (auto d = opts.Value("--date-order")) {
    std::string upper;
    // Uppercased first, so "dmy" and "Auto" are accepted.
    for (char c : *d) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "DMY")
      r.dateOrder = DateOrder::DMY;
    else if (upper == "MDY")
      r.dateOrder = DateOrder::MDY;
    else if (upper == "YMD")
      r.dateOrder = DateOrder::YMD;
    else if (upper == "AUTO")
      r.dateOrder = DateOrder::Auto;
    else
      throw UsageError{"--date-order must be DMY, MDY, YMD or auto, got '" + *d + "'"};
  }
  // Can only switch decimal commas on; a base that already has them keeps them.
  if (opts.Flag("--decimal-comma")) r.decimalComma = true;
  return r;
}

// Named separators are matched exactly. Any other single character is returned as it is, except a
// double quote, LF or CR. For example "x" gives "x", while "ab" throws.
std::string ParseSeparator(const std::optional<std::string>& sep) {
  if (!sep || *sep == "comma") return ",";
  if (*sep == "blank" || *sep == "space") return " ";
  if (*sep == "tab") return "\t";
  if (*sep == "semicolon") return ";";
  if (*sep == "pipe") return "|";
  if (sep->size() == 1 && (*sep)[0] != '"' && (*sep)[0] != '\n' && (*sep)[0] != '\r') return *sep;
  throw UsageError{"--separator must be comma, blank, tab, semicolon or one character other than a quote, got '" +
                   *sep + "'"};
}

std::string ParseEncoding(const std::optional<std::string>& encoding) {
  // Both no value and an automatic name give kAutomaticEncoding; any other name must have a
  // canonical form.
  if (!encoding || IsAutomaticEncoding(*encoding)) return std::string(kAutomaticEncoding);
  if (std::optional<std::string> name = CanonicalEncodingName(*encoding)) return *name;
  throw UsageError{"--encoding: no encoding is named '" + *encoding + "' ('iconv -l' lists the names), or use auto"};
}

// Example with files {"a.xlsx", "b.csv"}. "a.xlsx:S=out" gives file "a.xlsx", sheet "S", target
// "out". "b.csv" gives file "b.csv" with empty sheet and target, meaning all its tables under
// their own names. "-=NAME" matches file "-", giving an empty sheet and target NAME.
TableChoice ParseTableChoice(const std::string& arg, const std::vector<std::string>& files) {
  // A sheet name may itself hold '='; the last '=' separates the target.
  auto eq = arg.rfind('=');
  TableChoice c;
  if (eq == std::string::npos) {
    c.sheet = c.target = arg;
  } else {
    c.sheet = arg.substr(0, eq);
    c.target = arg.substr(eq + 1);
  }
  // The longest file named before a ':' (a file name may hold one), or a
  // file named whole.
  std::string file;
  // An exact match ends the search. Otherwise the longest file followed by ':' and at least one
  // more character wins, so with files "a" and "a:b", the arg "a:b:S" picks "a:b".
  for (const std::string& f : files) {
    if (c.sheet == f) {
      file = f;
      break;
    }
    if (c.sheet.size() > f.size() + 1 && c.sheet.starts_with(f) && c.sheet[f.size()] == ':' && f.size() > file.size())
      file = f;
  }
  if (!file.empty()) {
    c.file = file;
    c.sheet = c.sheet == file ? "" : c.sheet.substr(file.size() + 1);
    // Without '=', the target follows the sheet name with its file prefix removed.
    if (eq == std::string::npos) c.target = c.sheet;
    // A whole file with no '=' returns here, with an empty target that later stands for each
    // table's own name.
    if (c.sheet.empty() && eq == std::string::npos) return c;
  }
  // Refuses "" and "=x", which name neither a table nor a file.
  if (c.sheet.empty() && c.file.empty()) throw UsageError{"--table needs a table name: " + arg};
  // A whitespace-only or empty target after '=' is refused, as in "a.csv=" or "S=  ".
  if (Trimmed(c.target).empty()) throw UsageError{"--table target name is blank: " + arg};
  return c;
}

// kReadingValued is defined earlier in this same file, so it is initialized before this list is
// built from it.
const std::vector<std::string> kSettingsValued =
    Joined({"--separator", "--encoding", "--table", "--type", "--skip-column", "--key", "--map", "--settings",
            "--save-settings"},
           kReadingValued);
const std::vector<std::string> kSettingsFlags =
    Joined({"--header", "--best-types", "--convert-what-fits"}, kReadingFlags);

namespace {

// COL=TYPE: the last '=' separates them, as a column name may hold one.
std::pair<std::string, std::string> TypeChoice(const std::string& arg) {
  // Splits at the last '=', so "a=b=int" gives column "a=b" and type "int". An '=' in first place
  // would leave the column empty and is refused.
  const auto eq = arg.rfind('=');
  if (eq == std::string::npos || eq == 0) throw UsageError{"--type needs COLUMN=TYPE, got '" + arg + "'"};
  std::pair<std::string, std::string> choice{arg.substr(0, eq), arg.substr(eq + 1)};
  if (!ParsePlanType(choice.second))
    throw UsageError{"--type " + arg + ": '" + choice.second +
                     "' is not a type Tabulift can give a column; use int, bigint, smallint, tinyint, double, "
                     "decimal(P,S), date, time, datetime, tinyint(1), varchar(N) or text"};
  return choice;
}

// SOURCE=TARGET, the last '=' between them; TARGET empty or "-": left out.
std::pair<std::string, std::string> MapChoice(const std::string& arg) {
  const auto eq = arg.rfind('=');
  if (eq == std::string::npos || eq == 0) throw UsageError{"--map needs SOURCE=TARGET, got '" + arg + "'"};
  std::pair<std::string, std::string> choice{arg.substr(0, eq), arg.substr(eq + 1)};
  // A target of "-" becomes empty, the same as an empty target.
  if (choice.second == "-") choice.second.clear();
  if (!choice.second.empty() && Trimmed(choice.second).empty())
    throw UsageError{"--map " + arg + ": the target column name is blank"};
  return choice;
}

// Splits on every comma without trimming, so "a, b" gives "a" and " b". Any empty piece, as in
// "a,,b" or "a,", is refused.
std::vector<std::string> KeyColumns(const std::string& arg) {
  std::vector<std::string> key;
  size_t start = 0;
  for (size_t comma; (comma = arg.find(',', start)) != std::string::npos; start = comma + 1)
    key.push_back(arg.substr(start, comma - start));
  key.push_back(arg.substr(start));
  for (const std::string& k : key)
    if (k.empty()) throw UsageError{"--key needs column names separated by commas, got '" + arg + "'"};
  return key;
}

bool HasColumn(const ChosenTable& t, const std::string& column) {
  // A table without records, such as one that could not be read, has no columns.
  if (!t.records) return false;
  for (const Field& f : t.records->AllFields())
    if (f.Name == column) return true;
  return false;
}

}  // namespace

// Positionals replace the files loaded from settings: the first becomes s.file and the rest
// moreFiles. The duplicate check covers the final list even when no files were given.
bool TakeFiles(const Options& opts, ConversionSettings& s) {
  const bool given = !opts.Positionals().empty();
  if (given) {
    s.file = opts.Positionals()[0];
    s.moreFiles.assign(opts.Positionals().begin() + 1, opts.Positionals().end());
  }
  const std::vector<std::string> files = RunFiles(s);
  // Each file is compared with those before it, so the first repeated name is the one reported.
  for (size_t i = 0; i < files.size(); ++i)
    if (std::find(files.begin(), files.begin() + static_cast<long>(i), files[i]) !=
        files.begin() + static_cast<long>(i))
      throw UsageError{"the file " + files[i] + " is given twice"};
  return given;
}

void TakeReadingAndTables(const Options& opts, ConversionSettings& s) {
  // The two are checked together first, because each alone overrides the header loaded from
  // settings.
  if (opts.Flag("--header") && opts.Flag("--no-header")) throw UsageError{"choose one of --header and --no-header"};
  if (opts.Flag("--header")) s.header = true;
  if (opts.Flag("--no-header")) s.header = false;
  s.reading = ParseReading(opts, s.reading);
  if (auto sep = opts.Value("--separator")) s.separator = ParseSeparator(sep);
  if (auto enc = opts.Value("--encoding")) s.encoding = ParseEncoding(enc);
  // Given --table options replace the loaded table list entirely. Each is parsed against
  // RunFiles(s), which is why the files must be set first.
  if (!opts.Values("--table").empty()) {
    s.tables.clear();
    for (const std::string& t : opts.Values("--table")) s.tables.push_back(ParseTableChoice(t, RunFiles(s)));
  }
}

ConversionSettings SettingsOf(const Options& opts, const std::string& command) {
  ConversionSettings s;
  // The settings file is loaded first, and every option below is laid over it. A SettingsError
  // becomes a UsageError, so the front-end reports it as bad usage.
  if (auto path = opts.Value("--settings")) {
    try {
      s = LoadSettings(*path);
    } catch (const SettingsError& e) {
      throw UsageError{e.what()};
    }
  }
  // Fails only when no FILE was given and the settings named none either.
  if (!TakeFiles(opts, s) && s.file.empty()) throw UsageError{command + " needs a FILE (or --settings that names one)"};
  TakeReadingAndTables(opts, s);
  if (opts.Flag("--best-types")) s.plan.bestTypes = true;
  if (opts.Flag("--convert-what-fits")) s.plan.convertWhatFits = true;
  for (const std::string& arg : opts.Values("--type")) {
    auto choice = TypeChoice(arg);
    // A later --type for the same column replaces an earlier or loaded one, and the pair moves to
    // the end of the list.
    std::erase_if(s.columns.types, [&](const auto& c) { return c.first == choice.first; });
    s.columns.types.push_back(std::move(choice));
  }
  for (const std::string& column : opts.Values("--skip-column"))
    if (!Contains(s.columns.skipped, column)) s.columns.skipped.push_back(column);
  // --key replaces the whole loaded key rather than adding to it.
  if (auto key = opts.Value("--key")) s.columns.key = KeyColumns(*key);
  for (const std::string& arg : opts.Values("--map")) {
    auto choice = MapChoice(arg);
    std::erase_if(s.columns.map, [&](const auto& c) { return c.first == choice.first; });
    s.columns.map.push_back(std::move(choice));
  }
  // Checks again every type, including those loaded from the settings file, which TypeChoice never
  // saw.
  for (const auto& [column, type] : s.columns.types)
    if (!ParsePlanType(type)) throw UsageError{"the type '" + type + "' of column '" + column + "' is not known"};
  return s;
}

void SaveSettingsAsked(const Options& opts, const ConversionSettings& settings) {
  if (auto path = opts.Value("--save-settings")) SaveSettings(*path, settings);
}

std::vector<std::string> RunFiles(const ConversionSettings& settings) {
  // The first entry is settings.file even when it is empty.
  std::vector<std::string> files{settings.file};
  files.insert(files.end(), settings.moreFiles.begin(), settings.moreFiles.end());
  return files;
}

namespace {

constexpr const char* kStdin = "-";
constexpr const char* kStdinTable = "stdin";

// One file of a run: the path it is read from, and its tables' names as the
// user sees them beside the names its source gives.
struct RunFile {
  std::string name;  // as given, "-" for standard input
  std::string path;
  // shown[i] and read[i] name the same table. Both stay empty until NameTables lists the file.
  std::vector<std::string> shown, read;

  // A name that is not listed passes through unchanged, so a file never listed maps every name to
  // itself.
  std::string Read(const std::string& shownName) const {
    for (size_t i = 0; i < shown.size(); ++i)
      if (shown[i] == shownName) return read[i];
    return shownName;
  }
  std::string Shown(const std::string& readName) const {
    for (size_t i = 0; i < read.size(); ++i)
      if (read[i] == readName) return shown[i];
    return readName;
  }
};

// The table of standard input is "stdin" (when it holds one), not the name
// of the temporary file it was copied to.
void NameTables(RunFile& f, const std::string& separator, Messenger& messenger) {
  // Lists a file at most once. It is called only where table names are needed, so some files are
  // never listed here.
  if (!f.read.empty()) return;
  f.read = ListTables(f.path, separator, messenger);
  f.shown = f.read;
  // Only standard input holding exactly one table gets the shown name "stdin"; several tables keep
  // their own names.
  if (f.name == kStdin && f.shown.size() == 1) f.shown[0] = kStdinTable;
}

std::string FileBaseName(const std::string& file) {
  if (file == kStdin) return kStdinTable;
  // find_last_of returns npos when there is no '/', and npos + 1 wraps to 0, so the whole name is
  // used.
  return DisplayName(file.substr(file.find_last_of('/') + 1), true);
}

// Places each choice in its file; a choice that names no file goes to the
// one file that has a table of that name.
std::vector<std::vector<TableChoice>> PlaceChoices(const std::vector<TableChoice>& choices, std::vector<RunFile>& files,
                                                   const std::string& separator, Messenger& messenger,
                                                   std::vector<std::pair<size_t, std::string>>& order) {
  // `order` receives (file index, shown name) in the order of the choices, so the caller can put
  // its results in that order.
  std::vector<std::vector<TableChoice>> placed(files.size());
  for (const TableChoice& c : choices) {
    size_t k = files.size();
    if (!c.file.empty()) {
      for (size_t i = 0; i < files.size(); ++i)
        if (files[i].name == c.file) k = i;
      if (k == files.size())
        throw UsageError{"--table " + c.file + ":" + c.sheet + ": " + c.file + " is not one of the files"};
    } else if (files.size() == 1) {
      // With one file, a choice goes there without the file's tables being listed.
      k = 0;
    } else {
      std::vector<size_t> having;
      for (size_t i = 0; i < files.size(); ++i) {
        // Lists every file to find the table, but only for a choice that names no file among
        // several.
        NameTables(files[i], separator, messenger);
        if (std::find(files[i].shown.begin(), files[i].shown.end(), c.sheet) != files[i].shown.end())
          having.push_back(i);
      }
      if (having.empty()) throw TableChoiceError("no file has a table named '" + c.sheet + "'");
      if (having.size() > 1)
        throw UsageError{"more than one file has a table named '" + c.sheet + "': choose it as FILE:" + c.sheet};
      k = having[0];
    }
    // Standard input is always listed, so a choice written "stdin" maps back to its temporary
    // file's name.
    if (files[k].name == kStdin) NameTables(files[k], separator, messenger);
    std::vector<std::string> sheets{c.sheet};
    // An empty sheet means the whole file and expands to every table it holds. A target is refused
    // when there are several tables, since they cannot share it.
    if (c.sheet.empty()) {
      NameTables(files[k], separator, messenger);
      sheets = files[k].shown;
      if (sheets.size() > 1 && !c.target.empty())
        throw UsageError{"--table " + c.file + "=" + c.target + ": " + c.file +
                         " holds several tables; choose one as FILE:TABLE=TARGET"};
    }
    for (const std::string& sheet : sheets) {
      // Stores the reader's name for the table. With no target given, its shown name becomes the
      // target.
      TableChoice& placedChoice = placed[k].emplace_back(files[k].Read(sheet), c.target.empty() ? sheet : c.target);
      placedChoice.columns = c.columns;
      order.emplace_back(k, sheet);
    }
  }
  return placed;
}

}  // namespace

std::vector<ChosenTable> ChosenTables(const ConversionSettings& settings, const std::string& command, std::ostream& err,
                                      Messenger& messenger, std::vector<ReadAs>* readAs) {
  // Encoding and separator are parsed again here because they may have come from a settings file.
  // Empty means the default.
  const std::string encoding =
      ParseEncoding(settings.encoding.empty() ? std::nullopt : std::optional<std::string>(settings.encoding));
  // A given separator is kept apart from the default ",", so that layout detection runs only when
  // none was given.
  const bool separatorGiven = !settings.separator.empty();
  const std::string givenSeparator =
      ParseSeparator(separatorGiven ? std::optional<std::string>(settings.separator) : std::nullopt);

  // Standard input is read once, into a file that is gone when the program
  // ends; the record sets keep it open.
  std::unique_ptr<SpooledInput> spool;
  std::vector<RunFile> files;
  for (const std::string& name : RunFiles(settings)) {
    if (name == kStdin && !spool) spool = std::make_unique<SpooledInput>(STDIN_FILENO);
    // Standard input is read through the spool's temporary path; its name stays "-" for messages
    // and matching.
    files.push_back({name, name == kStdin ? spool->Path() : name, {}, {}});
  }
  const bool several = files.size() > 1;

  std::vector<std::pair<size_t, std::string>> order;  // (file, table) as chosen
  // With no table choices, each file gets an empty list, which SelectTables receives as its
  // choices.
  const std::vector<std::vector<TableChoice>> placed =
      settings.tables.empty() ? std::vector<std::vector<TableChoice>>(files.size())
                              : PlaceChoices(settings.tables, files, givenSeparator, messenger, order);

  std::vector<std::vector<ChosenTable>> chosenOf(files.size());
  for (size_t k = 0; k < files.size(); ++k) {
    const RunFile& f = files[k];
    // When tables were chosen, a file none of them is in is never opened.
    if (!settings.tables.empty() && placed[k].empty()) continue;  // none of its tables is chosen
    std::string separator = givenSeparator;
    bool header = settings.header.value_or(false);
    // Only text files get layout detection. Other files use the given or default separator, and a
    // header only if settings.header says so.
    if (DetectSourceKind(f.path) == SourceKind::Csv) {
      TextLayout layout;
      // Passes an empty separator when none was given, so that ChooseTextReading detects one.
      const TextReading reading = ChooseTextReading(f.path, encoding, separatorGiven ? givenSeparator : std::string(),
                                                    settings.header, settings.reading, givenSeparator, &layout);
      separator = reading.separator;
      header = reading.header;
      SayLayout(err, command, f.name, separatorGiven ? "" : separator, !layout.separator.empty(), layout.header,
                !settings.header   ? ""
                : *settings.header ? "--header"
                                   : "--no-header");
    }
    TableSelection selection;
    try {
      selection = SelectTables(f.path, header, separator, encoding, placed[k], messenger, settings.reading);
    } catch (const Error& e) {
      // With a single file, a read error stops the run. Among several, the failure is recorded as
      // tables so the other files still convert.
      if (!several) throw;
      // One file that cannot be read fails as a table; the others go on.
      std::vector<std::string> names;
      // The failed tables get the shown names of the choices, or else the file's base name when
      // nothing was chosen in it.
      for (const TableChoice& c : placed[k]) names.push_back(f.Shown(c.sheet));
      if (names.empty()) names.push_back(FileBaseName(f.name));
      for (size_t i = 0; i < names.size(); ++i) {
        // The target is the choice's target, or the name itself when the file had no choices.
        ChosenTable t{names[i], placed[k].empty() ? names[i] : placed[k][i].target, nullptr};
        t.unreadable = e.Description();
        t.file = f.name;
        chosenOf[k].push_back(std::move(t));
      }
      continue;
    }
    SayEncodingChosen(err, command, f.name, encoding, selection.EncodingRead());
    if (readAs) readAs->push_back({f.name, selection.EncodingRead(), separator, header});
    for (ChosenTable t : selection.Chosen()) {
      // ownName is taken before source may be renamed. So a single-table standard input with no
      // choices gets "stdin" as both source and target.
      const bool ownName = t.target == t.source;
      if (f.name == kStdin && selection.Tables().size() == 1) t.source = kStdinTable;
      if (ownName && settings.tables.empty()) t.target = t.source;
      if (several) t.file = f.name;
      chosenOf[k].push_back(std::move(t));
    }
  }

  std::vector<ChosenTable> tables;
  // Without choices, tables come in file order. With choices, they come in choice order, matched
  // by source against the shown names recorded in `order`.
  if (settings.tables.empty()) {
    for (auto& list : chosenOf) tables.insert(tables.end(), list.begin(), list.end());
  } else {
    for (const auto& [k, sheet] : order)
      for (const ChosenTable& t : chosenOf[k])
        if (t.source == sheet) tables.push_back(t);
  }

  // Each column choice goes to the tables that have the column; one that no
  // table has is a mistake, not something to pass over.
  const TableChoices& wanted = settings.columns;
  // Throws as soon as a column choice matches no chosen table, before anything is handed out.
  auto anyHas = [&](const std::string& column, const char* option) {
    for (const ChosenTable& t : tables)
      if (HasColumn(t, column)) return;
    throw UsageError{std::string(option) + ": no chosen table has a column named '" + column + "'"};
  };
  for (const auto& c : wanted.types) anyHas(c.first, "--type");
  for (const auto& c : wanted.skipped) anyHas(c, "--skip-column");
  for (const auto& c : wanted.names) anyHas(c.first, "column name");
  for (const auto& c : wanted.map) anyHas(c.first, "--map");
  // True from the start when there is no key, so only a key that fits no table fails.
  bool keyPlaced = wanted.key.empty();
  for (ChosenTable& t : tables) {
    for (const auto& c : wanted.types)
      if (HasColumn(t, c.first)) t.choices.types.push_back(c);
    for (const auto& c : wanted.skipped)
      if (HasColumn(t, c)) t.choices.skipped.push_back(c);
    for (const auto& c : wanted.names)
      if (HasColumn(t, c.first)) t.choices.names.push_back(c);
    for (const auto& c : wanted.map)
      if (HasColumn(t, c.first)) t.choices.map.push_back(c);
    // The key goes to every table that has all of its columns, which may be several tables.
    if (!wanted.key.empty() &&
        std::all_of(wanted.key.begin(), wanted.key.end(), [&](const std::string& k) { return HasColumn(t, k); })) {
      t.choices.key = wanted.key;
      keyPlaced = true;
    }
  }
  if (!keyPlaced) {
    std::string names;
    // Joins the key columns with commas for the message, for example "id,name".
    for (const std::string& k : wanted.key) names += (names.empty() ? "" : ",") + k;
    throw UsageError{"--key " + names + ": no chosen table has all of these columns"};
  }
  return tables;
}

}  // namespace tabulift::cli
