/*
 * Keeps the file dialog's name and folder between uses: both public calls build a request from
 * them, and Ask() updates them only when AskFileName returns a name.
 */
#include "wizard/Dialogs.h"

#include <filesystem>

namespace tabulift::wizard {

std::string Dialogs::ShowOpenDialog(const std::string& title, const std::string& filter) {
  return Ask({FileDialogRequest::Mode::Open, title, filter, fileName_, lastFolder_});
}

std::string Dialogs::ShowSaveDialog(const std::string& title, const std::string& filter,
                                    const std::string& proposedName) {
  // The proposal replaces the remembered name before asking, so a cancel returns it.
  fileName_ = proposedName;
  return Ask({FileDialogRequest::Mode::Save, title, filter, fileName_, lastFolder_});
}

std::string Dialogs::Ask(FileDialogRequest request) {
  if (std::optional<std::string> chosen = AskFileName(request)) {
    fileName_ = std::move(*chosen);
    // Example: choosing /data/a.csv stores that name and /data as the folder for the next dialog.
    lastFolder_ = std::filesystem::path(fileName_).parent_path().string();
  }
  return fileName_;
}

}  // namespace tabulift::wizard
