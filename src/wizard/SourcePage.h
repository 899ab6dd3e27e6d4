#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "conversion/Settings.h"
#include "sources/ISource.h"
#include "sources/SourceKind.h"
#include "sources/TextEncodingNames.h"
#include "wizard/Dialogs.h"
#include "wizard/PathBox.h"
#include "wizard/ReadingOptionsDialog.h"
#include "wizard/WizardPage.h"

namespace tabulift::wizard {

// What page 1 hands on.
struct SourceSettings {
  SourceKind kind = SourceKind::Excel;
  Destination destination = Destination::MySql;
  std::string fileName;
  bool firstRowHasNames = false;
  std::string separator;
  std::string encoding{kAutomaticEncoding};  // as iconv names it, or "auto"
  ReadingOptions reading{};
  std::vector<std::string> moreFiles{};  // CSV files chosen with it, each one more table
  // The separator and header box show the user's own choice, not what the
  // first file's lines showed: the more files are read with them too.
  bool separatorByHand = false;
  bool headerByHand = false;

  friend bool operator==(const SourceSettings&, const SourceSettings&) = default;
};

// Page 1, "ExcelCsv": source kind, destination, source file, header row,
// separator and a text file's encoding. Keeps the wizard's current source object in step with them: a
// new object on every choice of source kind, and each option handed on as
// soon as it changes. Next reads the source into page 2.
class SourcePage : public WizardPage {
  Q_OBJECT
 public:
  static constexpr const char* kExcelTitle = "Select Excel data sheet";
  static constexpr const char* kExcelFilter =
      "(Excel Files(*.xls;*.xlsx)|*.xls;*.xlsx|OpenDocument spreadsheets(*.ods;*.fods)|*.ods;*.fods";
  static constexpr const char* kCsvTitle = "Select CSV file";
  static constexpr const char* kCsvFilter =
      "CSV files(*.csv)|*.csv|Text files(*.txt;*.tsv)|*.txt;*.tsv|"
      "Compressed text files(*.gz;*.zip)|*.gz;*.zip|All files(*.*)|*.*";

  static constexpr const char* kBrowseForFile = "Please browse for the required file";

  // Reads the source into page 2 (CSV names tables by their file name less
  // the extension); false when it could not, the user having been told why.
  using ReadTables = std::function<bool(ISource& source, bool csvNames)>;

  SourcePage(std::unique_ptr<ISource>& currentSource, SourceFactory factory, ReadTables readTables, Dialogs& dialogs,
             QWidget* parent = nullptr);

  // The page's share of the window load: the first entry of each of its
  // three lists, selected as the user would, so a source object exists.
  void SelectFirstEntries();
  // Select an entry as the user would, handler included.
  void SelectSourceKind(int index);
  void SelectSeparator(int index);
  void SelectEncoding(int index);
  // A file chosen other than by Browse (dropped on the window), taken as Browse takes it.
  void UseFile(const std::string& name);
  // Several files chosen at once (CSV files), the first shown in the box;
  // each is one table, read with the page's options, but for a separator or
  // header left to detection: each file's own lines decide those.
  void UseFiles(const std::vector<std::string>& names);

  SourceSettings Settings() const;
  // The settings' source kind (as their file is), destination, reading
  // options, encoding, and with `withFile` their file, each chosen as the
  // user would; a separator and header they name win over what the file's
  // first lines show.
  void Apply(const ConversionSettings& settings, bool withFile);
  // "Reading options...": true when the user changed them (the source has them now).
  bool AskReadingOptions();
  // What is asked when the file holds the other kind of source than chosen.
  static std::string KindQuestion(const std::string& path, SourceKind fileKind);
  // A file must be chosen, and it must read.
  Verdict MayGoOn() override;

  QComboBox* cmbSource = nullptr;
  QComboBox* cmbDestination = nullptr;
  PathBox* txtSrcFileName = nullptr;
  QPushButton* cmdOpen = nullptr;
  // Under the box: how many more files were chosen with the one it shows.
  QLabel* lblMoreFiles = nullptr;
  QGroupBox* fraOptions = nullptr;
  QCheckBox* chkHeaders = nullptr;
  QComboBox* cmbSeparator = nullptr;
  // Under the separator: what the chosen text file's first lines showed.
  QLabel* lblDetected = nullptr;
  // Below the options: the encoding of a text file, and beside it the one
  // the last reading used (which Automatic chose).
  QComboBox* cmbEncoding = nullptr;
  QLabel* lblEncodingRead = nullptr;
  // Opens the reading options of a text file (lines to skip, NULLs, dates,
  // decimal comma).
  QPushButton* cmdReading = nullptr;

 private:
  void cmbSource_Click();
  void cmbSeparator_Click();
  void chkHeaders_Click();
  void cmbEncoding_Click();
  void ShowEncodingRead();
  // Selects the separator and ticks the header box as a text file's first
  // lines show, and says so; leaves them as they are where the lines say nothing.
  void DetectLayout();
  void cmdOpen_Click();
  // Gives the source each more file's separator and header, as the CLI
  // decides them: what the user chose on the page, else what its lines show.
  void HandOnMoreFiles();
  // The detection line: what the first file's lines showed, and how many of
  // the more files are read otherwise (each named in its tooltip).
  void SayDetected(const std::vector<TextReading>& readings);
  void cmdReading_Click();
  // True when the file is of the kind chosen, or the user has had it read as
  // the kind it is; false when the user keeps the choice and stays.
  bool KindMatchesFile(const std::string& path, SourceKind chosen);

  std::unique_ptr<ISource>& currentSource_;
  struct Reading {
    std::string fileName, choice, encodingRead;
  };
  Reading lastRead_;  // the last Next's reading of a text file
  std::vector<std::string> moreFiles_;
  QString detected_;  // what the first file's lines showed
  bool separatorByHand_ = false, headerByHand_ = false;
  ReadingOptions reading_;
  SourceFactory factory_;
  ReadTables readTables_;
  Dialogs& dialogs_;
};

}  // namespace tabulift::wizard
