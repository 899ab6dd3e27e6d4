#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "conversion/TablePlan.h"
#include "conversion/TableSelection.h"
#include "mysql/dump/MySqlScript.h"

namespace tabulift {

// A whole conversion as the user set it up, to save and to run again: the
// file and how to read it, the tables, the plan and the destination. It has
// no place for a password: none is ever saved.
struct ConversionSettings {
  std::string file;
  std::vector<std::string> moreFiles;  // a run of several files: the ones after `file`

  std::optional<bool> header;  // unset: a text file's first lines decide
  std::string separator;       // empty: detected from a text file's first lines
  std::string encoding;        // empty: chosen by the reader
  ReadingOptions reading;
  std::vector<TableChoice> tables;  // empty: every table

  PlanOptions plan;
  TableChoices columns;  // for every chosen table that has the columns

  bool toServer = false;
  // A dump: the file, and the database its "Create Database" and "use" lines
  // name (empty: none).
  std::string output;
  bool createTable = false;
  DumpLayout layout;
  // A server; `database` is the one to load into (or create).
  std::string host;
  int port = 3306;
  std::string socket;  // set: the server is reached through this local socket
  std::string user;
  // TLS as the user chose it; empty: not chosen (the option file's, or the default).
  std::string sslMode, sslCa, sslCert, sslKey;
  std::string database;
  bool newDatabase = false;
  bool merge = false;
  bool update = false;
  bool rowByRow = false;
  int jobs = 0;  // the batches' connections per table, 1 to 16; 0: the default

  friend bool operator==(const ConversionSettings&, const ConversionSettings&);
};

// A settings file that cannot be read or does not hold settings.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// As JSON text, and back; ParseSettings throws SettingsError, also for a
// file that holds a password anywhere (so that it is taken out, not kept).
std::string SettingsJson(const ConversionSettings& settings);
ConversionSettings ParseSettings(const std::string& json);

// The file is replaced whole, readable by its owner only. Both throw SettingsError.
void SaveSettings(const std::string& path, const ConversionSettings& settings);
ConversionSettings LoadSettings(const std::string& path);

}  // namespace tabulift
