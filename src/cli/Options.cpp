#include "cli/Options.h"

#include <algorithm>

#include "cli/TerminalOutput.h"
#include "common/Trimmed.h"
#include "sources/SourceKind.h"
#include "sources/TextEncodingNames.h"

namespace tabulift::cli {

namespace {
bool Contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}
}  // namespace

Options::Options(const std::vector<std::string>& args, const std::vector<std::string>& valued,
                 const std::vector<std::string>& flags) {
  bool onlyPositionals = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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
    if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      inlineValue = true;
    }
    if (Contains(flags, name)) {
      if (inlineValue) throw UsageError{"option " + name + " takes no value"};
      named_.emplace_back(name, "");
    } else if (Contains(valued, name)) {
      if (!inlineValue) {
        if (i + 1 >= args.size()) throw UsageError{"option " + name + " needs a value"};
        value = args[++i];
      }
      named_.emplace_back(name, value);
    } else {
      throw UsageError{"unknown option " + name};
    }
  }
}

bool Options::Flag(const std::string& name) const {
  return std::any_of(named_.begin(), named_.end(), [&](const auto& n) { return n.first == name; });
}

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

ReadingOptions ParseReading(const Options& opts, ReadingOptions r) {
  if (auto n = opts.Value("--skip-lines")) {
    size_t used = 0;
    long value = -1;
    try {
      value = std::stol(*n, &used);
    } catch (const std::exception&) {
    }
    if (used != n->size() || value < 0 || value > 1000000)
      throw UsageError{"--skip-lines needs a number of lines from 0 to 1000000, got '" + *n + "'"};
    r.skipLines = static_cast<int>(value);
  }
  if (auto m = opts.Value("--null-marker")) {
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
  if (opts.Flag("--decimal-comma")) r.decimalComma = true;
  return r;
}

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
  if (!encoding || IsAutomaticEncoding(*encoding)) return std::string(kAutomaticEncoding);
  if (std::optional<std::string> name = CanonicalEncodingName(*encoding)) return *name;
  throw UsageError{"--encoding: no encoding is named '" + *encoding + "' ('iconv -l' lists the names), or use auto"};
}

TableChoice ParseTableChoice(const std::string& arg) {
  // A sheet name may itself hold '='; the last '=' separates the target.
  auto eq = arg.rfind('=');
  TableChoice c;
  if (eq == std::string::npos) {
    c.sheet = c.target = arg;
  } else {
    c.sheet = arg.substr(0, eq);
    c.target = arg.substr(eq + 1);
  }
  if (c.sheet.empty()) throw UsageError{"--table needs a table name: " + arg};
  if (Trimmed(c.target).empty()) throw UsageError{"--table target name is blank: " + arg};
  return c;
}

const std::vector<std::string> kSettingsValued = Joined({"--separator", "--encoding", "--table", "--type",
                                                          "--skip-column", "--key", "--map", "--settings",
                                                          "--save-settings"},
                                                         kReadingValued);
const std::vector<std::string> kSettingsFlags = Joined({"--header", "--best-types", "--convert-what-fits"},
                                                        kReadingFlags);

namespace {

// COL=TYPE: the last '=' separates them, as a column name may hold one.
std::pair<std::string, std::string> TypeChoice(const std::string& arg) {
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
  if (choice.second == "-") choice.second.clear();
  if (!choice.second.empty() && Trimmed(choice.second).empty())
    throw UsageError{"--map " + arg + ": the target column name is blank"};
  return choice;
}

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
  if (!t.records) return false;
  for (const Field& f : t.records->AllFields())
    if (f.Name == column) return true;
  return false;
}

}  // namespace

ConversionSettings SettingsOf(const Options& opts, const std::string& command) {
  ConversionSettings s;
  if (auto path = opts.Value("--settings")) {
    try {
      s = LoadSettings(*path);
    } catch (const SettingsError& e) {
      throw UsageError{e.what()};
    }
  }
  if (opts.Positionals().size() == 1)
    s.file = opts.Positionals()[0];
  else if (opts.Positionals().size() > 1 || s.file.empty())
    throw UsageError{command + " needs exactly one FILE (or --settings that names one)"};
  if (opts.Flag("--header") && opts.Flag("--no-header")) throw UsageError{"choose one of --header and --no-header"};
  if (opts.Flag("--header")) s.header = true;
  if (opts.Flag("--no-header")) s.header = false;
  s.reading = ParseReading(opts, s.reading);
  if (auto sep = opts.Value("--separator")) s.separator = ParseSeparator(sep);
  if (auto enc = opts.Value("--encoding")) s.encoding = ParseEncoding(enc);
  if (!opts.Values("--table").empty()) {
    s.tables.clear();
    for (const std::string& t : opts.Values("--table")) s.tables.push_back(ParseTableChoice(t));
  }
  if (opts.Flag("--best-types")) s.plan.bestTypes = true;
  if (opts.Flag("--convert-what-fits")) s.plan.convertWhatFits = true;
  for (const std::string& arg : opts.Values("--type")) {
    auto choice = TypeChoice(arg);
    std::erase_if(s.columns.types, [&](const auto& c) { return c.first == choice.first; });
    s.columns.types.push_back(std::move(choice));
  }
  for (const std::string& column : opts.Values("--skip-column"))
    if (!Contains(s.columns.skipped, column)) s.columns.skipped.push_back(column);
  if (auto key = opts.Value("--key")) s.columns.key = KeyColumns(*key);
  for (const std::string& arg : opts.Values("--map")) {
    auto choice = MapChoice(arg);
    std::erase_if(s.columns.map, [&](const auto& c) { return c.first == choice.first; });
    s.columns.map.push_back(std::move(choice));
  }
  for (const auto& [column, type] : s.columns.types)
    if (!ParsePlanType(type)) throw UsageError{"the type '" + type + "' of column '" + column + "' is not known"};
  return s;
}

void SaveSettingsAsked(const Options& opts, const ConversionSettings& settings) {
  if (auto path = opts.Value("--save-settings")) SaveSettings(*path, settings);
}

std::vector<ChosenTable> ChosenTables(const ConversionSettings& settings, const std::string& command,
                                      std::ostream& err, Messenger& messenger, ReadAs* readAs) {
  const std::string encoding = ParseEncoding(settings.encoding.empty() ? std::nullopt
                                                                       : std::optional<std::string>(settings.encoding));
  const bool separatorGiven = !settings.separator.empty();
  std::string separator = ParseSeparator(separatorGiven ? std::optional<std::string>(settings.separator) : std::nullopt);
  bool header = settings.header.value_or(false);
  if (DetectSourceKind(settings.file) == SourceKind::Csv) {
    const TextLayout layout =
        DetectTextLayout(settings.file, encoding, separatorGiven ? separator : std::string(), settings.reading);
    if (!separatorGiven && !layout.separator.empty()) separator = layout.separator;
    if (!settings.header) header = layout.header;
    SayLayout(err, command, settings.file, separatorGiven ? "" : separator, !layout.separator.empty(), layout.header,
              !settings.header ? "" : *settings.header ? "--header" : "--no-header");
  }
  const TableSelection selection =
      SelectTables(settings.file, header, separator, encoding, settings.tables, messenger, settings.reading);
  SayEncodingChosen(err, command, settings.file, encoding, selection.EncodingRead());
  if (readAs) *readAs = {selection.EncodingRead(), separator, header};
  std::vector<ChosenTable> tables = selection.Chosen();

  // Each column choice goes to the tables that have the column; one that no
  // table has is a mistake, not something to pass over.
  const TableChoices& wanted = settings.columns;
  auto anyHas = [&](const std::string& column, const char* option) {
    for (const ChosenTable& t : tables)
      if (HasColumn(t, column)) return;
    throw UsageError{std::string(option) + ": no chosen table has a column named '" + column + "'"};
  };
  for (const auto& c : wanted.types) anyHas(c.first, "--type");
  for (const auto& c : wanted.skipped) anyHas(c, "--skip-column");
  for (const auto& c : wanted.names) anyHas(c.first, "column name");
  for (const auto& c : wanted.map) anyHas(c.first, "--map");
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
    if (!wanted.key.empty() &&
        std::all_of(wanted.key.begin(), wanted.key.end(), [&](const std::string& k) { return HasColumn(t, k); })) {
      t.choices.key = wanted.key;
      keyPlaced = true;
    }
  }
  if (!keyPlaced) {
    std::string names;
    for (const std::string& k : wanted.key) names += (names.empty() ? "" : ",") + k;
    throw UsageError{"--key " + names + ": no chosen table has all of these columns"};
  }
  return tables;
}

}  // namespace tabulift::cli
