#include "wizard/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <QTimer>

#include "sources/AdoType.h"
#include "sources/MemoryRecordSet.h"
#include "wizard/frmHelp.h"
#include "wizard/frmWizard.h"

namespace tabulift::wizard {

namespace {

// A workbook of three sheets held in memory.
class SampleSource : public ISource {
 public:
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
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
  }
  std::string InputBox(const std::string&, const std::string&) override { return {}; }
  void EndProgram() override {}
  void OpenUrl(const std::string&) override {}

 protected:
  std::optional<std::string> AskFileName(const FileDialogRequest& request) override {
    if (request.mode == FileDialogRequest::Mode::Save) return request.fileName;
    return std::string("/home/user/Documents/sales-2024.xls");
  }
};

bool Save(QWidget* widget, const QString& path) {
  if (widget->grab().save(path, "PNG")) return true;
  QTextStream(stderr) << "Could not write " << path << '\n';
  return false;
}

}  // namespace

int RenderScreenshots(const QString& folder) {
  if (!QDir().mkpath(folder)) {
    QTextStream(stderr) << "Could not create " << folder << '\n';
    return 1;
  }
  const QDir dir(folder);
  QuietDialogs dialogs;
  frmWizard wizard(dialogs, [](SourceKind) { return std::make_unique<SampleSource>(); });
  wizard.show();
  QApplication::processEvents();
  auto shot = [&](int page) {
    QApplication::processEvents();
    return Save(&wizard, dir.filePath(QStringLiteral("wizard-page-%1.png").arg(page)));
  };

  bool ok = shot(0);
  wizard.cmdNav(3)->click();
  wizard.sourcePage()->cmdOpen->click();
  ok = shot(1) && ok;
  wizard.cmdNav(3)->click();
  ok = shot(2) && ok;

  // The help window of page 2, grabbed while it is up.
  QTimer::singleShot(0, &wizard, [&] {
    if (frmHelp* help = wizard.helpWindow()) {
      ok = Save(help, dir.filePath(QStringLiteral("wizard-help-2.png"))) && ok;
      help->reject();
    }
  });
  wizard.ShowHelp();

  wizard.cmdNav(3)->click();
  ok = shot(3) && ok;
  wizard.navigation().GoToPage(4);
  wizard.dumpPage()->btnSqlScriptBrowse->click();
  wizard.dumpPage()->chkCreateDatabaseStatement->click();
  wizard.dumpPage()->txtDatabaseScriptFileName->setText(QStringLiteral("sales"));
  ok = shot(4) && ok;
  wizard.navigation().GoToPage(5);
  ok = shot(5) && ok;
  return ok ? 0 : 1;
}

}  // namespace tabulift::wizard
