/*
 * Renders PNG pictures of the wizard and its dialogs into a folder. RenderScreenshots builds the
 * wizard over SampleSource, a three-sheet workbook held in memory, and QuietDialogs, which answers
 * every question without a window. It then clicks and fills controls page by page and grabs each
 * state with Save. For a question it uses SaveWithMessage, which draws the message box over the
 * window's middle. Write failures are reported on stderr and folded into one exit code, which is 0
 * only when every step succeeded.
 */
#include "wizard/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include "conversion/ConversionRun.h"
#include "conversion/TableSelection.h"
#include "records/AdoType.h"
#include "records/MemoryRecordSet.h"
#include "wizard/ColumnsDialog.h"
#include "wizard/ProgressBars.h"
#include "wizard/QtDialogs.h"
#include "wizard/ReadingOptionsDialog.h"
#include "wizard/frmHelp.h"
#include "wizard/frmWizard.h"

namespace tabulift::wizard {

namespace {

// A workbook of three sheets held in memory.
class SampleSource : public ISource {
 public:
  // Each sheet name gets a one-column record set holding a single text row.
  RecordSetArray GetSourceRecordSets() override {
    RecordSetArray sets;
    for (size_t i = 0; i < GetTableNames().size(); ++i) {
      auto rs = std::make_shared<MemoryRecordSet>(std::vector<Field>{{"F1", ado::VarWChar, {}}});
      rs->AppendRow(std::vector<Value>{Value::OfText("sample")});
      sets.push_back(rs);
    }
    return sets;
  }
  std::vector<std::string> GetTableNames() override { return {"Customers", "Orders", "Products 2024"}; }
};

// Answers nothing and shows nothing.
class QuietDialogs : public Dialogs {
 public:
  MessageAnswer Show(const std::string&, MessageIcon, MessageButtons buttons) override {
    // Yes/No questions are answered No, so any confirmation the wizard asks for is declined.
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
  }
  std::string InputBox(const std::string&, const std::string&, const std::string&, const InputCheck&) override {
    return {};
  }
  void EndProgram() override {}
  void OpenUrl(const std::string&) override {}
  bool ConnectionOptions(ConnectionChoice&) override { return false; }
  ColumnsAnswer Columns(ColumnsRequest&) override { return ColumnsAnswer::Cancel; }

 protected:
  std::optional<std::string> AskFileName(const FileDialogRequest& request) override {
    // A save keeps the name it was offered; an open always gets the same fixed file name.
    if (request.mode == FileDialogRequest::Mode::Save) return request.fileName;
    return std::string("/home/ann/sales-2024.xls");
  }
};

bool Save(QWidget* widget, const QString& path) {
  if (widget->grab().save(path, "PNG")) return true;
  QTextStream(stderr) << "Could not write " << path << '\n';
  return false;
}

// The window with a message box over its middle, as the user sees a question.
bool SaveWithMessage(QWidget* window, const std::string& text, MessageIcon icon, MessageButtons buttons,
                     const QString& path) {
  // The box is shown and events are processed so it is laid out before it is grabbed. It is hidden
  // again before its picture is drawn onto the window's.
  QPixmap picture = window->grab();
  const auto box = QtDialogs::MessageBox(text, icon, buttons, window);
  box->show();
  QApplication::processEvents();
  const QPixmap message = box->grab();
  box->hide();
  // Both sizes are device-independent to match the painter's coordinates on a pixmap whose pixel
  // ratio is above 1.
  QRect at(QPoint(), message.deviceIndependentSize().toSize());
  at.moveCenter(QRect(QPoint(), picture.deviceIndependentSize().toSize()).center());
  QPainter painter(&picture);
  painter.drawPixmap(at.topLeft(), message);
  painter.setPen(QColor(96, 96, 96));
  // A grey one-pixel frame marks the box's edge; the adjustment keeps the frame inside the box's
  // area.
  painter.drawRect(at.adjusted(0, 0, -1, -1));
  painter.end();
  if (picture.save(path, "PNG")) return true;
  QTextStream(stderr) << "Could not write " << path << '\n';
  return false;
}

// Page 5 in the middle of a run, its numbers put through the page's own
// progress: the second of three tables, 14 seconds in.
void SaveRunning(frmWizard& wizard, const QDir& dir, bool& ok) {
  FinishPage& page = *wizard.finishPage();
  // Generate and Back are turned off, as they are during a run.
  page.cmdGenerate->setEnabled(false);
  wizard.cmdNav(static_cast<int>(NavButton::Back))->setEnabled(false);  // off during a run
  // The clock is fixed: started_ takes this zero time point and now advances by 14 s below, so the
  // times come out the same on every render.
  ProgressBars::Clock::time_point now{};
  ProgressBars bars(page.ProgressBar1, page.ProgressBar2, page.lblTableName, page.lblRowsAndTime, [&] { return now; });
  struct Table {
    const char* name;
    int64_t rows, done;
  };
  const Table tables[] = {{"Customers", 120, 120}, {"Orders", 5000, 2100}, {"Products 2024", 48, 0}};
  int64_t total = 0;
  for (const Table& t : tables) total += t.rows;
  bars.SetTotalRows(total);
  bars.SetOverallMaximum(static_cast<int64_t>(std::size(tables)));
  int64_t stored = 0;
  // Tables are begun in order up to the first one not yet begun. Customers is complete and counts
  // as stored; Orders stands at 2,100 of 5,000, so the run has 2,220 of its 5,168 rows done.
  for (const Table& t : tables) {
    if (t.done == 0) break;  // not begun yet
    bars.BeginTable(t.name, t.rows);
    bars.SetTableMaximum(t.rows);
    bars.SetTableValue(t.done);
    if (t.done == t.rows) ++stored;
  }
  bars.SetOverallValue(stored);
  now += std::chrono::seconds(14);
  // Calling Show directly, without waiting for the timer, paints "Rows 2,100 of 5,000   Elapsed
  // 0:14   About 0:18 left".
  bars.Show();
  QApplication::processEvents();
  ok = Save(&wizard, dir.filePath(QStringLiteral("wizard-page-5-running.png"))) && ok;
  ok = SaveWithMessage(&wizard, kStopQuestion, MessageIcon::Question, MessageButtons::YesNo,
                       dir.filePath(QStringLiteral("wizard-stop-question.png"))) &&
       ok;
  // Ready again, as on arrival.
  page.Arrive(Destination::DumpFile);
  wizard.cmdNav(static_cast<int>(NavButton::Back))->setEnabled(true);
}

// The message that ends a server run in which not every row arrived.
bool SaveSummary(QWidget* parent, const QString& path) {
  // Builds an ended TableResult whose report holds the action and the source and stored row
  // counts.
  auto transferred = [](const char* source, const char* table, TableAction action, int64_t rows, int64_t stored) {
    TransferReport r;
    r.Table = table;
    r.Action = action;
    r.SourceRows = rows;
    r.RowsStored = stored;
    return TableResult{source, table, TableResult::State::Ended, r, {}};
  };
  ConversionOutcome outcome;
  outcome.tables = {transferred("Customers", "Customers", TableAction::Created, 120, 120),
                    transferred("Orders", "Orders", TableAction::Merged, 5030, 5000),
                    transferred("Products 2024", "products", TableAction::Overwritten, 48, 17)};
  // Orders is 30 rows short because of skipped duplicates, and Products 2024 stops at row 18 with
  // a server error number and message. The summary therefore has shortfalls to report.
  outcome.tables[1].report->DuplicatesSkipped = 30;
  TransferReport& cut = *outcome.tables[2].report;
  cut.CutShort = true;
  cut.StoppedAtRow = 18;
  cut.ServerError = 1406;
  cut.ServerMessage = "Data too long for column 'title' at row 1";
  // The text is the outcome's own Message(), the same text a real run would show.
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Tabulift"), QString::fromStdString(outcome.Message()),
                  QMessageBox::Ok, parent);
  box.show();
  QApplication::processEvents();
  return Save(&box, path);
}

// The Columns dialog over a small price list read as the wizard reads it,
// merging into a table whose column for `item` is called `name`; and the
// reading options of a European export.
bool SaveColumnsAndReading(Messenger& messenger, const QDir& dir) {
  // The CSV goes into a temporary folder and is read back through SelectTables, so the dialog
  // shows what the wizard's own reading makes of it. The folder is removed when the function
  // returns.
  QTemporaryDir scratch;
  const QString file = scratch.filePath(QStringLiteral("shop.csv"));
  {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(
        "id,item,price,paid,sold_on,note\r\n1,Tea,12.50,TRUE,2024-01-03,\r\n2,Cup,7.05,FALSE,2024-02-29,"
        "gift\r\n3,Pot,1000.00,true,2023-12-31,\r\n4,Lid,0.10,false,1999-12-31,N/A\r\n");
  }
  const TableSelection shop = SelectTables(file.toStdString(), true, ",", "auto", {}, messenger);
  ColumnsRequest request;
  request.table = "shop";
  // at(0) throws if the reading chose no table. The records stay owned by shop, which outlives the
  // dialog.
  request.records = shop.Chosen().at(0).records.get();
  request.targetColumns = {"id", "name", "price", "paid", "sold_on", "note"};
  request.readingOptions = true;
  ColumnsDialog columns(request);
  // Indexes follow the file's columns: price (2) and paid (3) get types, id (0) becomes the key,
  // item (1) goes into name, and note (5) is left out.
  columns.ChooseType(2, "decimal(6,2)");
  columns.ChooseType(3, "tinyint(1)");
  columns.SetChecked(0, ColumnsDialog::kKey, true);
  columns.ChooseInto(1, "name");
  columns.ChooseInto(5, ColumnsDialog::kLeaveOut);
  columns.show();
  QApplication::processEvents();
  bool ok = Save(&columns, dir.filePath(QStringLiteral("wizard-columns.png")));
  columns.hide();

  // These options are set by hand and shown without going through a file.
  ReadingOptions european;
  european.skipLines = 2;
  european.nullRule = NullRule::Marker;
  european.nullMarker = "\\N";
  european.dateOrder = DateOrder::DMY;
  european.decimalComma = true;
  ReadingOptionsDialog reading(european);
  reading.show();
  QApplication::processEvents();
  ok = Save(&reading, dir.filePath(QStringLiteral("wizard-reading-options.png"))) && ok;
  return ok;
}

}  // namespace

int RenderScreenshots(const QString& folder) {
  if (!QDir().mkpath(folder)) {
    QTextStream(stderr) << "Could not create " << folder << '\n';
    return 1;
  }
  const QDir dir(folder);
  QuietDialogs dialogs;
  // Every source kind opens the sample workbook.
  frmWizard wizard(dialogs, [](SourceKind) { return std::make_unique<SampleSource>(); });
  wizard.show();
  QApplication::processEvents();
  auto shot = [&](int page) {
    QApplication::processEvents();
    return Save(&wizard, dir.filePath(QStringLiteral("wizard-page-%1.png").arg(page)));
  };

  bool ok = shot(0);
  // cmdNav(3) is the Next button.
  wizard.cmdNav(3)->click();
  // Open goes through QuietDialogs, which hands back its fixed file name.
  wizard.sourcePage()->cmdOpen->click();
  ok = shot(1) && ok;
  wizard.cmdNav(3)->click();
  ok = shot(2) && ok;
  ok = SaveColumnsAndReading(dialogs, dir) && ok;

  // The help window of page 2, grabbed while it is up.
  QTimer::singleShot(0, &wizard, [&] {
    if (frmHelp* help = wizard.helpWindow()) {
      ok = Save(help, dir.filePath(QStringLiteral("wizard-help-2.png"))) && ok;
      help->reject();
    }
  });
  wizard.ShowHelp();

  wizard.cmdNav(3)->click();
  // A password is typed so page 3 shows a filled-in form.
  wizard.serverPage()->txtDestPassword->setText(QStringLiteral("secret"));
  ok = shot(3) && ok;

  // The dump route, into a file of its own.
  wizard.sourcePage()->cmbDestination->setCurrentIndex(1);
  wizard.navigation().GoToPage(Screen::Dump);
  wizard.dumpPage()->btnSqlScriptBrowse->click();
  wizard.dumpPage()->chkCreateDatabaseStatement->click();
  wizard.dumpPage()->txtDatabaseScriptFileName->setText(QStringLiteral("sales"));
  wizard.dumpPage()->chkCreateTableStatement->click();
  ok = shot(4) && ok;
  // The script path points into a temporary folder that is removed when the function returns.
  QTemporaryDir scratch;
  wizard.dumpPage()->txtSqlScriptFileName->setText(scratch.filePath(QStringLiteral("sales.sql")));
  wizard.navigation().GoToPage(Screen::Finish);
  ok = shot(5) && ok;
  // The replace question is drawn for two sample table names.
  ok = SaveWithMessage(&wizard, frmWizard::ReplaceQuestion({"Orders", "products"}), MessageIcon::Question,
                       MessageButtons::YesNo, dir.filePath(QStringLiteral("wizard-overwrite-question.png"))) &&
       ok;
  // SaveRunning also records its own failures in ok.
  SaveRunning(wizard, dir, ok);
  wizard.finishPage()->cmdGenerate->click();
  QApplication::processEvents();
  ok = Save(&wizard, dir.filePath(QStringLiteral("wizard-page-5-done.png"))) && ok;
  ok = SaveSummary(&wizard, dir.filePath(QStringLiteral("wizard-summary.png"))) && ok;
  // Exit code 0 means every picture was written; any failure gives 1.
  return ok ? 0 : 1;
}

}  // namespace tabulift::wizard
