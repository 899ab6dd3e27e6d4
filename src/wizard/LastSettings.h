#pragma once

#include <optional>
#include <string>

#include "conversion/Settings.h"

namespace tabulift::wizard {

// What the wizard remembers between runs, never a password: the last run's
// settings (their file names the folder the file dialog opens in) and the
// server the server page named last, also when the last run made a dump.
struct LastSettings {
  ConversionSettings settings;
  std::string host, user, database;
  int port = 0;
};

// $XDG_CONFIG_HOME/tabulift/last.json, else ~/.config/tabulift/last.json;
// empty when neither folder is known.
std::string LastSettingsPath();

// What is remembered at `path`; nothing when there is none or it cannot be
// used (it only saves typing, so a damaged file is passed over).
std::optional<LastSettings> LoadLastSettings(const std::string& path);

// Writes it to `path`, the folder made for the owner only and the file
// readable by the owner only; false when that could not be done.
bool SaveLastSettings(const std::string& path, const LastSettings& last);

}  // namespace tabulift::wizard
