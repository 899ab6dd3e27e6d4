/*
 * Saves and loads a conversion's settings as versioned JSON. SettingsJson writes the reading
 * options, the tables with their column choices, the plan and either the server or the dump
 * destination. ParseSettings reads the same keys back, leaving defaults for absent or null ones,
 * and refuses values a run could not use. Every fault, JSON type and missing-key errors included,
 * reaches the caller as SettingsError. SaveSettings creates the file readable by its owner only;
 * LoadSettings reads it and names the path in any error.
 */
#include "conversion/Settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <tuple>

namespace tabulift {

namespace {

using nlohmann::json;

// Stored under "tabulift_settings"; a file with a greater number is refused, an equal or smaller
// one is read.
constexpr int kVersion = 1;

json Pairs(const std::vector<std::pair<std::string, std::string>>& pairs, const char* first, const char* second) {
  json list = json::array();
  // Each pair becomes an object under the two given key names, such as {"column": "A", "type":
  // "int"}.
  for (const auto& [a, b] : pairs) list.push_back({{first, a}, {second, b}});
  return list;
}

std::vector<std::pair<std::string, std::string>> PairsOf(const json& list, const char* first, const char* second) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const json& item : list)
    pairs.emplace_back(item.at(first).get<std::string>(), item.at(second).get<std::string>());
  return pairs;
}

// Any key that names a password, at any depth.
bool HoldsPassword(const json& j) {
  if (j.is_object()) {
    for (const auto& [key, value] : j.items()) {
      std::string lower = key;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // Case-insensitive substring match on keys, so "Password" and "db_password" both count;
      // values are never looked at.
      if (lower.find("password") != std::string::npos || HoldsPassword(value)) return true;
    }
  } else if (j.is_array()) {
    for (const json& item : j)
      if (HoldsPassword(item)) return true;
  }
  return false;
}

template <typename T>
void Read(const json& j, const char* key, T& into) {
  // An absent or null key leaves the default in place; a value of the wrong type throws a JSON
  // type error.
  if (auto it = j.find(key); it != j.end() && !it->is_null()) into = it->get<T>();
}

const char* DateOrderName(DateOrder order) {
  switch (order) {
    case DateOrder::Auto:
      return "auto";
    case DateOrder::DMY:
      return "DMY";
    case DateOrder::MDY:
      return "MDY";
    case DateOrder::YMD:
      return "YMD";
    case DateOrder::Text:
      break;
  }
  // Text falls through to here, as does any value outside the enumerators.
  return "text";
}

DateOrder DateOrderNamed(const std::string& name) {
  // Names match case-sensitively, as DateOrderName spells them: "dmy" is refused.
  for (DateOrder d : {DateOrder::Text, DateOrder::Auto, DateOrder::DMY, DateOrder::MDY, DateOrder::YMD})
    if (name == DateOrderName(d)) return d;
  throw SettingsError("its date order '" + name + "' is not one of text, auto, DMY, MDY, YMD");
}

json ColumnsJson(const TableChoices& c) {
  return {{"types", Pairs(c.types, "column", "type")},
          {"skip", c.skipped},
          {"key", c.key},
          {"names", Pairs(c.names, "column", "name")},
          {"map", Pairs(c.map, "column", "into")}};
}

void ReadColumns(const json& p, TableChoices& c) {
  if (auto types = p.find("types"); types != p.end()) c.types = PairsOf(*types, "column", "type");
  Read(p, "skip", c.skipped);
  Read(p, "key", c.key);
  if (auto names = p.find("names"); names != p.end()) c.names = PairsOf(*names, "column", "name");
  if (auto map = p.find("map"); map != p.end()) c.map = PairsOf(*map, "column", "into");
}

bool SameColumns(const TableChoices& a, const TableChoices& b) {
  // Compares exactly the five column choices that ColumnsJson saves.
  return std::tie(a.types, a.skipped, a.key, a.names, a.map) == std::tie(b.types, b.skipped, b.key, b.names, b.map);
}

json ReadingJson(const ConversionSettings& s) {
  // An unset header is saved as null, which ReadReading reads back as unset.
  json r = {{"header", s.header ? json(*s.header) : json(nullptr)},
            {"separator", s.separator},
            {"encoding", s.encoding},
            {"skip_lines", s.reading.skipLines},
            {"date_order", DateOrderName(s.reading.dateOrder)},
            {"decimal_comma", s.reading.decimalComma}};
  // NULL rule: "empty_unquoted" (the default), "none", or {"marker": TEXT}.
  switch (s.reading.nullRule) {
    case NullRule::EmptyUnquoted:
      r["null"] = "empty_unquoted";
      break;
    case NullRule::NeverNull:
      r["null"] = "none";
      break;
    case NullRule::Marker:
      r["null"] = {{"marker", s.reading.nullMarker}};
      break;
  }
  return r;
}

void ReadReading(const json& r, ConversionSettings& s) {
  if (auto h = r.find("header"); h != r.end() && !h->is_null()) s.header = h->get<bool>();
  Read(r, "separator", s.separator);
  Read(r, "encoding", s.encoding);
  Read(r, "skip_lines", s.reading.skipLines);
  // Checked after reading, so a negative value from the file is refused.
  if (s.reading.skipLines < 0) throw SettingsError("its skip_lines is negative");
  if (auto d = r.find("date_order"); d != r.end() && !d->is_null())
    s.reading.dateOrder = DateOrderNamed(d->get<std::string>());
  Read(r, "decimal_comma", s.reading.decimalComma);
  if (auto n = r.find("null"); n != r.end() && !n->is_null()) {
    // An object must hold a non-empty marker; at throws when it has none.
    if (n->is_object()) {
      s.reading.nullRule = NullRule::Marker;
      s.reading.nullMarker = n->at("marker").get<std::string>();
      if (s.reading.nullMarker.empty()) throw SettingsError("its NULL marker is empty");
    } else if (*n == "empty_unquoted") {
      s.reading.nullRule = NullRule::EmptyUnquoted;
    } else if (*n == "none") {
      s.reading.nullRule = NullRule::NeverNull;
    } else {
      throw SettingsError("its null rule is not empty_unquoted, none or {\"marker\": TEXT}");
    }
  }
}

}  // namespace

bool operator==(const ConversionSettings& a, const ConversionSettings& b) {
  auto sameTables = [](const std::vector<TableChoice>& x, const std::vector<TableChoice>& y) {
    // The four-iterator equal makes lists of different lengths unequal; tables compare by name,
    // target, file and column choices.
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const TableChoice& c, const TableChoice& d) {
      return c.sheet == d.sheet && c.target == d.target && c.file == d.file && SameColumns(c.columns, d.columns);
    });
  };
  auto tie = [&](const ConversionSettings& s) {
    return std::tie(s.file, s.moreFiles, s.header, s.separator, s.encoding, s.reading, s.plan.bestTypes,
                    s.plan.convertWhatFits, s.toServer, s.output, s.createTable, s.layout, s.host, s.port, s.socket,
                    s.user, s.sslMode, s.sslCa, s.sslCert, s.sslKey, s.database, s.newDatabase, s.merge, s.update,
                    s.rowByRow, s.jobs);
  };
  // Column choices go through SameColumns, every other saved field through one tuple comparison.
  return sameTables(a.tables, b.tables) && SameColumns(a.columns, b.columns) && tie(a) == tie(b);
}

std::string SettingsJson(const ConversionSettings& s) {
  json tables = json::array();
  for (const TableChoice& t : s.tables) {
    json table = {{"table", t.sheet}, {"target", t.target}};
    // Empty column choices and an empty file are left out, and ParseSettings then keeps its
    // defaults.
    if (!t.columns.Empty()) table["columns"] = ColumnsJson(t.columns);
    if (!t.file.empty()) table["file"] = t.file;
    tables.push_back(std::move(table));
  }
  json j = {
      {"tabulift_settings", kVersion},  {"file", s.file}, {"reading", ReadingJson(s)}, {"tables", tables},
      {"plan", ColumnsJson(s.columns)},
  };
  if (!s.moreFiles.empty()) j["more_files"] = s.moreFiles;
  j["plan"]["best_types"] = s.plan.bestTypes;
  j["plan"]["convert_what_fits"] = s.plan.convertWhatFits;
  // Only the chosen destination's keys are written; the other kind's settings are not saved.
  if (s.toServer) {
    j["destination"] = {{"kind", "server"},
                        {"host", s.host},
                        {"port", s.port},
                        {"socket", s.socket},
                        {"user", s.user},
                        {"database", s.database},
                        {"new_database", s.newDatabase},
                        {"merge", s.merge},
                        {"update", s.update},
                        {"row_by_row", s.rowByRow}};
    if (s.jobs > 0) j["destination"]["jobs"] = s.jobs;  // none: the default, whatever it is then
    // TLS mode and file paths are saved; no key here names a password, so a saved file passes
    // HoldsPassword when loaded.
    j["destination"]["tls"] = {{"mode", s.sslMode}, {"ca", s.sslCa}, {"cert", s.sslCert}, {"key", s.sslKey}};
  } else {
    const DumpLayout& l = s.layout;
    j["destination"] = {
        {"kind", "dump"}, {"output", s.output}, {"database", s.database}, {"create_table", s.createTable}};
    j["destination"]["layout"] = {{"rows_per_insert", l.RowsPerInsert}, {"max_statement_bytes", l.MaxStatementBytes},
                                  {"transaction", l.Transaction},       {"commit_every", l.CommitEvery},
                                  {"drop_table", l.DropTable},          {"if_not_exists", l.IfNotExists},
                                  {"split_bytes", l.SplitBytes}};
  }
  // Two-space indent and a closing newline.
  return j.dump(2) + "\n";
}

ConversionSettings ParseSettings(const std::string& text) {
  ConversionSettings s;
  try {
    const json j = json::parse(text);
    if (!j.is_object() || !j.contains("tabulift_settings")) throw SettingsError("it holds no Tabulift settings");
    // Older numbers are read with the same keys.
    if (j.at("tabulift_settings").get<int>() > kVersion) throw SettingsError("it was saved by a newer Tabulift");
    // Checked before any value is read, so a file holding a password is refused whole.
    if (HoldsPassword(j))
      throw SettingsError("it holds a password; settings files never do: take it out and give it when asked");
    Read(j, "file", s.file);
    Read(j, "more_files", s.moreFiles);
    if (auto r = j.find("reading"); r != j.end()) ReadReading(*r, s);
    if (auto t = j.find("tables"); t != j.end())
      for (const json& item : *t) {
        // Each table needs both "table" and "target"; its other keys are optional.
        TableChoice& table =
            s.tables.emplace_back(item.at("table").get<std::string>(), item.at("target").get<std::string>());
        if (auto c = item.find("columns"); c != item.end()) ReadColumns(*c, table.columns);
        Read(item, "file", table.file);
      }
    if (auto p = j.find("plan"); p != j.end()) {
      Read(*p, "best_types", s.plan.bestTypes);
      Read(*p, "convert_what_fits", s.plan.convertWhatFits);
      ReadColumns(*p, s.columns);
    }
    if (auto d = j.find("destination"); d != j.end()) {
      // A destination without a kind is a dump; both kinds' keys are read whatever the kind, and
      // absent ones keep their defaults.
      std::string kind = "dump";
      Read(*d, "kind", kind);
      if (kind != "dump" && kind != "server") throw SettingsError("its destination is neither dump nor server");
      s.toServer = kind == "server";
      Read(*d, "output", s.output);
      Read(*d, "database", s.database);
      Read(*d, "create_table", s.createTable);
      Read(*d, "host", s.host);
      Read(*d, "port", s.port);
      Read(*d, "user", s.user);
      Read(*d, "new_database", s.newDatabase);
      Read(*d, "merge", s.merge);
      Read(*d, "row_by_row", s.rowByRow);
      Read(*d, "socket", s.socket);
      Read(*d, "update", s.update);
      if (s.merge && s.update) throw SettingsError("it asks for both merge and update");
      Read(*d, "jobs", s.jobs);
      // 0 is the value when jobs is absent, as SettingsJson omits jobs unless it is positive; 1 to
      // 16 are connection counts.
      if (s.jobs < 0 || s.jobs > 16) throw SettingsError("its jobs are not a number of connections from 1 to 16");
      if (auto t = d->find("tls"); t != d->end()) {
        Read(*t, "mode", s.sslMode);
        Read(*t, "ca", s.sslCa);
        Read(*t, "cert", s.sslCert);
        Read(*t, "key", s.sslKey);
      }
      if (auto l = d->find("layout"); l != d->end()) {
        DumpLayout& layout = s.layout;
        Read(*l, "rows_per_insert", layout.RowsPerInsert);
        Read(*l, "max_statement_bytes", layout.MaxStatementBytes);
        Read(*l, "transaction", layout.Transaction);
        Read(*l, "commit_every", layout.CommitEvery);
        Read(*l, "drop_table", layout.DropTable);
        Read(*l, "if_not_exists", layout.IfNotExists);
        Read(*l, "split_bytes", layout.SplitBytes);
        // Refuses zero rows per statement, statements under 1024 bytes, commits every zero rows,
        // parts under 4096 bytes unless splitting is off with 0, or drop table together with if
        // not exists.
        if (layout.RowsPerInsert < 1 || layout.MaxStatementBytes < 1024 || layout.CommitEvery < 1 ||
            (layout.SplitBytes != 0 && layout.SplitBytes < 4096) || (layout.DropTable && layout.IfNotExists))
          throw SettingsError("its dump layout is not one a dump can have");
      }
    }
  } catch (const json::exception& e) {
    // Missing keys, wrong types and bad JSON arrive here as JSON exceptions; a SettingsError
    // thrown above is not one and passes through unchanged.
    throw SettingsError(std::string("it is not a settings file: ") + e.what());
  }
  return s;
}

void SaveSettings(const std::string& path, const ConversionSettings& settings) {
  const std::string text = SettingsJson(settings);
  // Under umask 077 a newly created file gets owner-only permissions; the old mask is restored at
  // once, since umask is process-wide.
  const mode_t old = ::umask(077);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  ::umask(old);
  // A file that was there keeps its mode through the truncation.
  if (out) ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
  // A failed open leaves the stream failed, so this test reports it too, with errno's message.
  if (!(out << text) || !out.flush())
    throw SettingsError("the settings could not be saved to '" + path + "': " + std::strerror(errno));
}

ConversionSettings LoadSettings(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SettingsError("the settings file '" + path + "' cannot be read: " + std::strerror(errno));
  std::ostringstream text;
  // Reads the whole file into memory before parsing.
  text << in.rdbuf();
  try {
    return ParseSettings(text.str());
  } catch (const SettingsError& e) {
    // Adds the path to the message ParseSettings gives.
    throw SettingsError("the settings file '" + path + "' cannot be used: " + e.what());
  }
}

}  // namespace tabulift
