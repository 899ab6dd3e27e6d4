#include "cli/Options.h"

#include <algorithm>

#include "cli/TerminalOutput.h"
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

std::string ParseSeparator(const std::optional<std::string>& sep) {
  if (!sep || *sep == "comma") return ",";
  if (*sep == "blank" || *sep == "space") return " ";
  if (*sep == "tab") return "\t";
  if (*sep == "semicolon") return ";";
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
  if (c.target.find_first_not_of(' ') == std::string::npos) throw UsageError{"--table target name is blank: " + arg};
  return c;
}

std::vector<ChosenTable> ChosenTables(const Options& opts, const std::string& command, std::ostream& err,
                                      Messenger& messenger) {
  std::vector<TableChoice> choices;
  for (const std::string& t : opts.Values("--table")) choices.push_back(ParseTableChoice(t));
  const std::string encoding = ParseEncoding(opts.Value("--encoding"));
  const std::string& file = opts.Positionals()[0];
  const TableSelection selection = SelectTables(file, opts.Flag("--header"), ParseSeparator(opts.Value("--separator")),
                                                encoding, choices, messenger);
  SayEncodingChosen(err, command, file, encoding, selection.EncodingRead());
  return selection.Chosen();
}

}  // namespace tabulift::cli
