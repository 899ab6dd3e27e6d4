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

ReadingOptions ParseReading(const Options& opts) {
  ReadingOptions r;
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
  r.decimalComma = opts.Flag("--decimal-comma");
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

std::vector<ChosenTable> ChosenTables(const Options& opts, const std::string& command, std::ostream& err,
                                      Messenger& messenger) {
  std::vector<TableChoice> choices;
  for (const std::string& t : opts.Values("--table")) choices.push_back(ParseTableChoice(t));
  const std::string encoding = ParseEncoding(opts.Value("--encoding"));
  const std::string& file = opts.Positionals()[0];
  if (opts.Flag("--header") && opts.Flag("--no-header")) throw UsageError{"choose one of --header and --no-header"};
  const ReadingOptions reading = ParseReading(opts);
  const auto separatorChoice = opts.Value("--separator");
  std::string separator = ParseSeparator(separatorChoice);
  bool header = opts.Flag("--header");
  if (DetectSourceKind(file) == SourceKind::Csv) {
    const std::string given = separatorChoice ? separator : std::string();
    const TextLayout layout = DetectTextLayout(file, encoding, given, reading);
    if (!separatorChoice && !layout.separator.empty()) separator = layout.separator;
    if (!opts.Flag("--header") && !opts.Flag("--no-header")) header = layout.header;
    SayLayout(err, command, file, separatorChoice ? "" : separator, !layout.separator.empty(), layout.header,
              opts.Flag("--header")      ? "--header"
              : opts.Flag("--no-header") ? "--no-header"
                                         : "");
  }
  const TableSelection selection = SelectTables(file, header, separator, encoding, choices, messenger, reading);
  SayEncodingChosen(err, command, file, encoding, selection.EncodingRead());
  return selection.Chosen();
}

}  // namespace tabulift::cli
