#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/Messenger.h"
#include "conversion/TablePlan.h"
#include "records/RecordSet.h"
#include "wizard/ConnectionOptionsDialog.h"

namespace tabulift::wizard {

// What the window's one file dialog is asked to show.
struct FileDialogRequest {
  enum class Mode { Open, Save };
  Mode mode = Mode::Open;
  std::string title;
  // Description and pattern pairs joined by '|', e.g. "CSV files(*.csv)|*.csv|All files(*.*)|*.*";
  // a pattern may hold several globs separated by ';'.
  std::string filter;
  // The name the dialog starts with.
  std::string fileName;
  // Without a name: the folder it opens in (of the last file chosen); empty: the dialog's own choice.
  std::string folder;
};

// What the Columns dialog shows of one table, and what the user chose there.
struct ColumnsRequest {
  std::string table;             // the source table's display name
  RecordSet* records = nullptr;  // its rows, read from the first; left on its first row
  TableChoices choices;          // the choices it starts with; the ones made on OK
  // The columns of the existing table it goes into (Merge or Update, once
  // connected): each source column may be mapped to one of them. Empty: no
  // mapping offered.
  std::vector<std::string> targetColumns;
  bool readingOptions = false;  // a text file: a way to its reading options
};

// How the Columns dialog was closed: the choices dropped or taken, or taken
// on the way to the reading options.
enum class ColumnsAnswer { Cancel, Ok, ReadingOptions };

// Every message box, the input box, the file dialog, the web browser and the
// end of the program go through this one interface, so tests script the
// answers and see exactly what the user would. Messages of the core arrive
// through the Messenger side.
class Dialogs : public Messenger {
 public:
  // The window's one file dialog. Its file name survives between uses: it
  // starts with the name it last held, and a cancel leaves that name, which
  // is what these return then.
  std::string ShowOpenDialog(const std::string& title, const std::string& filter);
  // As above, but first proposes `proposedName`, which a cancel returns.
  std::string ShowSaveDialog(const std::string& title, const std::string& filter, const std::string& proposedName);
  const std::string& FileDialogName() const { return fileName_; }
  // The folder of the last file chosen, in this run or (remembered) an earlier one.
  const std::string& LastFolder() const { return lastFolder_; }
  void SetLastFolder(const std::string& folder) { lastFolder_ = folder; }

  // Why an answer typed into the input box cannot be taken; empty when it can.
  using InputCheck = std::function<std::string(const std::string& answer)>;
  // The input box, starting with `initial`: the typed answer, or the empty
  // string on cancel. An answer that `check` refuses is not accepted; the box
  // shows the reason while it stands.
  virtual std::string InputBox(const std::string& prompt, const std::string& title, const std::string& initial,
                               const InputCheck& check) = 0;
  // Ends the program at once; no close handler runs.
  virtual void EndProgram() = 0;
  // Opens an address in the user's web browser; a failure is ignored.
  virtual void OpenUrl(const std::string& url) = 0;
  // The connection options dialog, starting with `choice`; true and the
  // choice changed when the user presses OK, false and unchanged on cancel.
  virtual bool ConnectionOptions(ConnectionChoice& choice) = 0;
  // The Columns dialog of one table; request.choices changed unless the user
  // cancels.
  virtual ColumnsAnswer Columns(ColumnsRequest& request) = 0;

 protected:
  // Shows the dialog; the chosen name, or nothing when the user cancels.
  virtual std::optional<std::string> AskFileName(const FileDialogRequest& request) = 0;

 private:
  std::string Ask(FileDialogRequest request);

  std::string fileName_;
  std::string lastFolder_;
};

}  // namespace tabulift::wizard
