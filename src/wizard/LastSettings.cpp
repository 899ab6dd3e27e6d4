/*
 * Finds, reads and writes the JSON file that keeps the last run's settings and server between
 * runs. The path comes from XDG_CONFIG_HOME, else from HOME. Loading parses the text twice:
 * ParseSettings reads the settings, and a plain JSON parse reads the optional last_server object.
 * Any parse failure yields nothing. Saving adds last_server to SettingsJson's output and writes
 * the file so that only the owner can read it.
 */
#include "wizard/LastSettings.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

namespace tabulift::wizard {

namespace fs = std::filesystem;
using nlohmann::json;

std::string LastSettingsPath() {
  fs::path folder;
  // An empty variable counts as unset, just like a missing one.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
    folder = config;
  else if (const char* home = std::getenv("HOME"); home && *home)
    folder = fs::path(home) / ".config";
  else
    return {};
  return (folder / "tabulift" / "last.json").string();
}

std::optional<LastSettings> LoadLastSettings(const std::string& path) {
  std::error_code error;
  // A missing path, or one that is not a regular file, yields nothing without opening anything.
  if (path.empty() || !fs::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  try {
    LastSettings last;
    last.settings = ParseSettings(text.str());
    const json j = json::parse(text.str());
    // A missing or non-object last_server leaves the server fields empty and the port 0. A key
    // that is present with the wrong type, such as a port stored as a string, makes value throw,
    // and the whole load then yields nothing.
    if (auto server = j.find("last_server"); server != j.end() && server->is_object()) {
      last.host = server->value("host", "");
      last.user = server->value("user", "");
      last.database = server->value("database", "");
      last.port = server->value("port", 0);
    }
    return last;
  } catch (const SettingsError&) {
  } catch (const json::exception&) {
  }
  return std::nullopt;
}

bool SaveLastSettings(const std::string& path, const LastSettings& last) {
  if (path.empty()) return false;
  std::error_code error;
  const fs::path folder = fs::path(path).parent_path();
  if (!fs::is_directory(folder, error)) {
    // Only a folder made here is restricted to the owner; an existing folder keeps its
    // permissions.
    if (!fs::create_directories(folder, error)) return false;
    fs::permissions(folder, fs::perms::owner_all, error);
  }
  json j = json::parse(SettingsJson(last.settings));
  j["last_server"] = {{"host", last.host}, {"user", last.user}, {"port", last.port}, {"database", last.database}};
  // The 077 umask means a newly created file is never readable by others. The old mask is restored
  // right after opening.
  const mode_t old = ::umask(077);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  ::umask(old);
  if (!out) return false;
  ::chmod(path.c_str(), S_IRUSR | S_IWUSR);  // a file that was there keeps its mode through the truncation
  // True only if both the write and the flush succeed.
  return static_cast<bool>(out << j.dump(2) << "\n" << std::flush);
}

}  // namespace tabulift::wizard
