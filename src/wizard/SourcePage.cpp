/*
 * Builds page 1 and keeps the wizard's shared source object in step with its controls. Choosing a
 * source kind makes a new object through the factory and clears the chosen files, while the
 * separator, header, encoding, reading options and file names are handed to the object as soon as
 * they change. Choosing a text file runs layout detection on the first file, which sets the
 * separator and header box and marks them as not chosen by hand. HandOnMoreFiles then works out
 * each extra file's separator and header. MayGoOn checks the file and its kind, reads the tables
 * through readTables_, and records which encoding that read used.
 */
#include "wizard/SourcePage.h"

#include <filesystem>
#include <system_error>

#include <QStringList>

namespace tabulift::wizard {

SourcePage::SourcePage(std::unique_ptr<ISource>& currentSource, SourceFactory factory, ReadTables readTables,
                       Dialogs& dialogs, QWidget* parent)
    : WizardPage(Screen::Source, QStringLiteral("ExcelCsv"), parent),
      currentSource_(currentSource),
      factory_(std::move(factory)),
      readTables_(std::move(readTables)),
      dialogs_(dialogs) {
  PlacedLabel(QStringLiteral("Source "), this, QRect(24, 18, 160, 16));
  cmbSource = new QComboBox(this);
  cmbSource->setObjectName(QStringLiteral("cmbSource"));
  cmbSource->addItems({QStringLiteral("Excel"), QStringLiteral("CSV")});
  cmbSource->setGeometry(24, 36, 160, 22);

  PlacedLabel(QStringLiteral("Destination"), this, QRect(212, 18, 160, 16));
  cmbDestination = new QComboBox(this);
  cmbDestination->setObjectName(QStringLiteral("cmbDestination"));
  cmbDestination->addItems({QStringLiteral("MySQL"), QStringLiteral("SQL dump file")});
  cmbDestination->setGeometry(212, 36, 160, 22);

  PlacedLabel(QStringLiteral("Browse for the source file "), this, QRect(24, 76, 300, 16));
  txtSrcFileName = new PathBox(this);
  txtSrcFileName->setObjectName(QStringLiteral("txtSrcFileName"));
  txtSrcFileName->setGeometry(24, 94, 320, 22);
  cmdOpen = new QPushButton(QStringLiteral("B&rowse"), this);
  cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
  cmdOpen->setGeometry(352, 93, 72, 24);
  lblMoreFiles = new QLabel(this);
  lblMoreFiles->setObjectName(QStringLiteral("lblMoreFiles"));
  lblMoreFiles->setGeometry(24, 117, 320, 15);

  fraOptions = new QGroupBox(QStringLiteral("Options"), this);
  fraOptions->setGeometry(24, 134, 400, 100);
  chkHeaders = new QCheckBox(QStringLiteral("Extract fields names from the first row"), fraOptions);
  chkHeaders->setObjectName(QStringLiteral("chkHeaders"));
  chkHeaders->setGeometry(14, 24, 370, 22);
  // Nothing to read headers from until a file is chosen.
  chkHeaders->setEnabled(false);
  PlacedLabel(QStringLiteral("Separator ( CSV source only)"), fraOptions, QRect(14, 62, 190, 16));
  cmbSeparator = new QComboBox(fraOptions);
  cmbSeparator->setObjectName(QStringLiteral("cmbSeparator"));
  // Each separator item carries its character's code as item data, which Settings turns back into
  // a one-character string and Apply and DetectLayout look up with findData.
  cmbSeparator->addItem(QStringLiteral("Comma"), 44);
  cmbSeparator->addItem(QStringLiteral("Space"), 32);
  cmbSeparator->addItem(QStringLiteral("Tab"), 9);
  cmbSeparator->addItem(QStringLiteral("Semicolon"), 59);
  cmbSeparator->addItem(QStringLiteral("Pipe"), 124);
  cmbSeparator->setGeometry(212, 59, 120, 22);
  lblDetected = new QLabel(fraOptions);
  lblDetected->setObjectName(QStringLiteral("lblDetected"));
  lblDetected->setGeometry(14, 82, 370, 15);

  PlacedLabel(QStringLiteral("Encoding ( CSV source only)"), this, QRect(38, 250, 170, 16));
  cmbEncoding = new QComboBox(this);
  cmbEncoding->setObjectName(QStringLiteral("cmbEncoding"));
  for (const EncodingChoice& e : CommonEncodings())
    cmbEncoding->addItem(QString::fromUtf8(e.label), QString::fromUtf8(e.name));
  cmbEncoding->setGeometry(236, 247, 120, 22);
  lblEncodingRead = new QLabel(this);
  lblEncodingRead->setObjectName(QStringLiteral("lblEncodingRead"));
  lblEncodingRead->setGeometry(236, 272, 196, 16);
  cmdReading = new QPushButton(QStringLiteral("Reading &options..."), this);
  cmdReading->setObjectName(QStringLiteral("cmdReading"));
  cmdReading->setGeometry(38, 269, 140, 22);

  // QComboBox::activated fires only on a user's choice, not on setCurrentIndex, so code that
  // selects an entry goes through the Select methods, which call the handlers themselves.
  connect(cmbSource, &QComboBox::activated, this, [this] { cmbSource_Click(); });
  connect(cmbSeparator, &QComboBox::activated, this, [this] {
    separatorByHand_ = true;
    cmbSeparator_Click();
    HandOnMoreFiles();  // a separator chosen by hand is every file's
  });
  connect(chkHeaders, &QCheckBox::toggled, this, [this] { chkHeaders_Click(); });
  // toggled also fires when code calls setChecked (DetectLayout, Apply), so the source always gets
  // the box's state; clicked fires only for the user, so only it marks the header as chosen by
  // hand.
  connect(chkHeaders, &QCheckBox::clicked, this, [this] {
    headerByHand_ = true;
    HandOnMoreFiles();
  });
  connect(cmbEncoding, &QComboBox::activated, this, [this] { cmbEncoding_Click(); });
  connect(cmdOpen, &QPushButton::clicked, this, [this] { cmdOpen_Click(); });
  connect(cmdReading, &QPushButton::clicked, this, [this] { cmdReading_Click(); });
}

// SelectSeparator marks the separator as chosen by hand, so the flag is cleared afterwards;
// otherwise a default would count as the user's choice for every extra file.
void SourcePage::SelectFirstEntries() {
  SelectSourceKind(0);
  cmbDestination->setCurrentIndex(0);
  SelectSeparator(0);
  separatorByHand_ = false;
  SelectEncoding(0);
}

// With no separator entry selected (index -1) the separator stays empty, and callers treat an
// empty separator as nothing to hand on.
SourceSettings SourcePage::Settings() const {
  SourceSettings s;
  s.kind = cmbSource->currentText() == QStringLiteral("CSV") ? SourceKind::Csv : SourceKind::Excel;
  // Exactly "MySQL" selects the server route.
  s.destination = cmbDestination->currentText() == QStringLiteral("MySQL") ? Destination::MySql : Destination::DumpFile;
  s.fileName = txtSrcFileName->text().toStdString();
  s.moreFiles = moreFiles_;
  s.firstRowHasNames = chkHeaders->isChecked();
  const int separator = cmbSeparator->currentIndex();
  // For example, the Semicolon item holds 59, which becomes the string ";".
  if (separator >= 0) s.separator = std::string(1, static_cast<char>(cmbSeparator->itemData(separator).toInt()));
  if (cmbEncoding->currentIndex() >= 0) s.encoding = cmbEncoding->currentData().toString().toStdString();
  s.reading = reading_;
  s.separatorByHand = separatorByHand_;
  s.headerByHand = headerByHand_;
  return s;
}

Verdict SourcePage::MayGoOn() {
  SourceSettings s = Settings();
  if (s.fileName.empty()) return Verdict::Stay(kBrowseForFile);
  // Stays with no message, because KindMatchesFile has already asked the user.
  if (!KindMatchesFile(s.fileName, s.kind)) return Verdict::Stay({});
  HandOnMoreFiles();
  // Settings are read again because KindMatchesFile may have switched the source kind and reloaded
  // the file.
  s = Settings();
  // Without a source object the read counts as failed.
  const bool read = currentSource_ && readTables_(*currentSource_, s.kind == SourceKind::Csv);
  // The encoding read is kept only after a successful read; an empty one hides the label in
  // ShowEncodingRead.
  lastRead_ = {s.fileName, s.encoding, read && currentSource_ ? currentSource_->EncodingRead() : std::string()};
  ShowEncodingRead();
  return read ? Verdict::GoOn() : Verdict::Stay({});
}

std::string SourcePage::KindQuestion(const std::string& path, SourceKind fileKind) {
  // Only the file name, without its directory, goes into the question.
  const std::string name = std::filesystem::path(path).filename().string();
  return fileKind == SourceKind::Excel ? name + " is an Excel workbook, not a text file. Read it as Excel?"
                                       : name + " is a text file, not an Excel workbook. Read it as CSV?";
}

// The error_code overload of is_regular_file makes a bad path report false instead of throwing.
bool SourcePage::KindMatchesFile(const std::string& path, SourceKind chosen) {
  std::error_code error;
  // A file that is not there is for the reader to report.
  if (!std::filesystem::is_regular_file(path, error)) return true;
  const SourceKind fileKind = DetectSourceKind(path);
  if (fileKind == chosen) return true;
  // Read as the other kind, a renamed file only gives errors about its bytes.
  if (dialogs_.Show(KindQuestion(path, fileKind), MessageIcon::Question, MessageButtons::YesNo) != MessageAnswer::Yes)
    return false;
  // Selecting the kind makes a new source object and clears the file box, so UseFile must come
  // after it to put the path back.
  SelectSourceKind(fileKind == SourceKind::Excel ? 0 : 1);
  UseFile(path);
  return true;
}

void SourcePage::Apply(const ConversionSettings& s, bool withFile) {
  // SelectSourceKind below hands reading_ to the new source object, so reading_ must be set first;
  // when no kind switch happens the existing object gets it in the else branch.
  reading_ = s.reading;  // before the kind's new source object takes them
  std::error_code error;
  if (!s.file.empty() && std::filesystem::is_regular_file(s.file, error))
    SelectSourceKind(DetectSourceKind(s.file) == SourceKind::Excel ? 0 : 1);
  else if (currentSource_)
    currentSource_->SetReading(reading_);
  cmbDestination->setCurrentIndex(s.toServer ? 0 : 1);
  // An encoding that is not one of the list's entries leaves the current choice unchanged.
  if (const int e = cmbEncoding->findData(QString::fromStdString(s.encoding)); !s.encoding.empty() && e >= 0)
    SelectEncoding(e);
  if (withFile) {
    // The main file comes first and is the one shown in the box; the rest become the extra files.
    std::vector<std::string> files{s.file};
    files.insert(files.end(), s.moreFiles.begin(), s.moreFiles.end());
    UseFiles(files);
  }
  // The separator is applied after UseFiles because UseFiles runs detection, which would otherwise
  // overwrite the settings' separator; SelectSeparator also marks it as chosen by hand.
  if (!s.separator.empty()) {
    const int index = cmbSeparator->findData(static_cast<int>(static_cast<unsigned char>(s.separator[0])));
    if (index >= 0) SelectSeparator(index);
  }
  if (s.header) {
    chkHeaders->setChecked(*s.header);
    headerByHand_ = true;
  }
  // Recomputes the extra files' readings with the final separator, header and encoding.
  HandOnMoreFiles();
}

void SourcePage::SelectSourceKind(int index) {
  cmbSource->setCurrentIndex(index);
  cmbSource_Click();
}

void SourcePage::SelectSeparator(int index) {
  separatorByHand_ = true;
  cmbSeparator->setCurrentIndex(index);
  cmbSeparator_Click();
}

void SourcePage::SelectEncoding(int index) {
  cmbEncoding->setCurrentIndex(index);
  cmbEncoding_Click();
}

void SourcePage::cmbSource_Click() {
  const int index = cmbSource->currentIndex();
  // Index 0 is Excel, so the separator, encoding and reading options are enabled only for CSV.
  cmbSeparator->setEnabled(index != 0);
  cmbEncoding->setEnabled(index != 0);
  cmdReading->setEnabled(index != 0);
  // Assigning replaces and destroys the previous source object; the file box is then cleared
  // because the chosen file was handed to the old object.
  currentSource_ = factory_(index == 0 ? SourceKind::Excel : SourceKind::Csv);
  if (currentSource_) currentSource_->SetReading(reading_);
  txtSrcFileName->clear();
  moreFiles_.clear();
  lblMoreFiles->clear();
  // The new object gets the page's current separator, encoding and header choice through the same
  // handlers the user would trigger.
  cmbSeparator_Click();
  cmbEncoding_Click();
  if (currentSource_) currentSource_->SetUseFirstLineForColumnNames(chkHeaders->isChecked());
}

void SourcePage::cmbSeparator_Click() {
  const std::string separator = Settings().separator;
  if (separator.empty() || !currentSource_) return;
  currentSource_->SetDelimiter(separator);
}

void SourcePage::chkHeaders_Click() {
  if (currentSource_) currentSource_->SetUseFirstLineForColumnNames(chkHeaders->isChecked());
}

void SourcePage::cmbEncoding_Click() {
  if (currentSource_) currentSource_->SetEncoding(Settings().encoding);
  ShowEncodingRead();
}

void SourcePage::ShowEncodingRead() {
  // Only while the file and the choice are those of the last reading.
  const SourceSettings now = Settings();
  QString text;
  // For example, after a.csv is read with Automatic the label shows the encoding used plus
  // "(Automatic)"; choosing another encoding or file hides it until the next read.
  if (!lastRead_.encodingRead.empty() && lastRead_.fileName == now.fileName && lastRead_.choice == now.encoding) {
    text = QStringLiteral("Read as %1").arg(QString::fromStdString(lastRead_.encodingRead));
    if (IsAutomaticEncoding(now.encoding)) text += QStringLiteral(" (Automatic)");
  }
  lblEncodingRead->setText(text);
}

void SourcePage::cmdOpen_Click() {
  const bool excel = cmbSource->currentText() == QStringLiteral("Excel");
  if (excel)
    UseFile(dialogs_.ShowOpenDialog(kExcelTitle, kExcelFilter));
  else
    UseFiles(dialogs_.ShowOpenFilesDialog(kCsvTitle, kCsvFilter));
}

void SourcePage::cmdReading_Click() { AskReadingOptions(); }

bool SourcePage::AskReadingOptions() {
  ReadingOptionsDialog dialog(reading_, this);
  // Returns false both on Cancel and when the dialog gives back the same options.
  if (dialog.exec() != QDialog::Accepted || dialog.Options() == reading_) return false;
  const bool skipChanged = dialog.Options().skipLines != reading_.skipLines;
  reading_ = dialog.Options();
  if (currentSource_) currentSource_->SetReading(reading_);
  // Skipping a different number of lines changes which lines detection looks at.
  if (skipChanged) DetectLayout();  // the lines looked at are others now
  HandOnMoreFiles();
  return true;
}

void SourcePage::UseFile(const std::string& name) { UseFiles({name}); }

void SourcePage::UseFiles(const std::vector<std::string>& names) {
  // An empty list clears the box, which also disables the header box.
  const std::string name = names.empty() ? std::string() : names.front();
  moreFiles_ = names.size() > 1 ? std::vector<std::string>(names.begin() + 1, names.end()) : std::vector<std::string>();
  // For example, three names show the first in the box and "and 2 more files" below it.
  lblMoreFiles->setText(moreFiles_.empty() ? QString()
                        : moreFiles_.size() == 1
                            ? QStringLiteral("and 1 more file")
                            : QStringLiteral("and %1 more files").arg(static_cast<qulonglong>(moreFiles_.size())));
  if (currentSource_) {
    currentSource_->SetMoreFileNames(moreFiles_);
    // Readings left from earlier files are cleared; HandOnMoreFiles fills them again once
    // detection has run.
    currentSource_->SetMoreFileReadings({});  // decided when they are read
  }
  txtSrcFileName->setText(QString::fromStdString(name));
  txtSrcFileName->setCursorPosition(0);  // show where the path starts
  chkHeaders->setEnabled(!txtSrcFileName->text().isEmpty());
  if (currentSource_) currentSource_->SetFileName(txtSrcFileName->text().toStdString());
  DetectLayout();
  ShowEncodingRead();
}

void SourcePage::DetectLayout() {
  // Cleared first so the label never shows what a previous file's lines gave.
  detected_.clear();
  const SourceSettings s = Settings();
  // A workbook or a missing file name gets no detection and no extra-file readings.
  if (s.kind != SourceKind::Csv || s.fileName.empty()) {
    SayDetected({});
    return;
  }
  const TextLayout layout = DetectTextLayout(s.fileName, s.encoding, "", reading_);
  QStringList said;
  if (!layout.separator.empty()) {
    const int index = cmbSeparator->findData(static_cast<int>(static_cast<unsigned char>(layout.separator[0])));
    if (index >= 0) {
      SelectSeparator(index);
      // SelectSeparator marked the separator as chosen by hand; a detected one is not, so extra
      // files decide their own.
      separatorByHand_ = false;
      said << QStringLiteral("separator %1").arg(cmbSeparator->itemText(index).toLower());
    }
  }
  // Detection only ticks the header box and never clears it; the user's earlier tick stays when
  // the lines show no header.
  if (layout.header) {
    chkHeaders->setChecked(true);
    headerByHand_ = false;
    said << QStringLiteral("a header row");
  }
  // For example, a comma and a header give "separator comma, a header row".
  detected_ = said.join(QStringLiteral(", "));
  HandOnMoreFiles();
}

void SourcePage::SayDetected(const std::vector<TextReading>& readings) {
  const SourceSettings s = Settings();
  const TextReading page{s.separator, s.firstRowHasNames};
  QStringList otherwise;
  // Each extra file's reading is compared with the page's; only those that differ are named. The
  // loop is bounded by both sizes in case the lists disagree.
  for (size_t i = 0; i < readings.size() && i < moreFiles_.size(); ++i) {
    if (readings[i] == page) continue;
    otherwise << QStringLiteral("%1: separator %2, %3")
                     .arg(QString::fromStdString(std::filesystem::path(moreFiles_[i]).filename().string()),
                          QString::fromStdString(SeparatorName(readings[i].separator)),
                          readings[i].header ? QStringLiteral("a header row") : QStringLiteral("no header row"));
  }
  QStringList said;
  // Only a text file's lines are detected; a workbook's page says nothing.
  if (s.kind == SourceKind::Csv && !detected_.isEmpty()) said << detected_;
  // For example, a detected comma plus one differing file gives "Detected: separator comma; 1
  // other file differs", with that file named in the tooltip.
  if (!otherwise.isEmpty())
    said << (otherwise.size() == 1 ? QStringLiteral("1 other file differs")
                                   : QStringLiteral("%1 other files differ").arg(otherwise.size()));
  lblDetected->setText(said.isEmpty() ? QString() : QStringLiteral("Detected: ") + said.join(QStringLiteral("; ")));
  lblDetected->setToolTip(otherwise.join(QLatin1Char('\n')));
}

}  // namespace tabulift::wizard

namespace tabulift::wizard {

void SourcePage::HandOnMoreFiles() {
  // As on the command line: a separator or header the user chose applies to
  // every file, as does an encoding other than Automatic; one that the first
  // file's lines put on the page is that file's only, and each other file's
  // lines decide its own (Automatic already chooses each file's encoding).
  const SourceSettings s = Settings();
  std::vector<TextReading> readings;
  // A workbook gets an empty list, which clears any readings the source holds for extra files.
  if (s.kind == SourceKind::Csv)
    for (const std::string& file : moreFiles_)
      readings.push_back(ChooseTextReading(file, s.encoding, separatorByHand_ ? s.separator : std::string(),
                                           headerByHand_ ? std::optional<bool>(s.firstRowHasNames) : std::nullopt,
                                           reading_, ","));
  SayDetected(readings);
  if (currentSource_) currentSource_->SetMoreFileReadings(std::move(readings));
}

}  // namespace tabulift::wizard
