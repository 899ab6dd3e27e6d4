#pragma once

#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>

#include "FakeSources.h"
#include "Modal.h"
#include "ScriptedDialogs.h"
#include "wizard/frmWizard.h"

namespace tabulift::wizard::fakes {

// The real wizard window, shown offscreen, over fake sources and scripted dialogs.
class WizardFixture : public ::testing::Test {
 protected:
  WizardFixture() {
    world.messenger = &dialogs;
    OpenWindow(FakeFactory(world));
  }

  // A new window in place of the current one, over the given sources.
  void OpenWindow(SourceFactory factory) {
    wizard.reset();
    wizard = std::make_unique<frmWizard>(dialogs, std::move(factory));
    wizard->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(wizard.get()));
  }

  SourcePage& source() { return *wizard->sourcePage(); }
  SheetsPage& sheets() { return *wizard->sheetsPage(); }
  ServerPage& server() { return *wizard->serverPage(); }
  DumpPage& dump() { return *wizard->dumpPage(); }
  FinishPage& finish() { return *wizard->finishPage(); }
  FakeSource* current() { return dynamic_cast<FakeSource*>(wizard->currentSource()); }

  // A check box or option button takes a click on its box or caption only.
  static void Click(QWidget* w) {
    const bool box = qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, box ? QPoint(6, w->height() / 2) : w->rect().center());
  }
  void Next() { Click(wizard->cmdNav(3)); }
  void Back() { Click(wizard->cmdNav(2)); }

  // Chooses an entry of a closed drop-down list with the arrow keys, as a user would.
  static void Choose(QComboBox* combo, int index) {
    while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
  }

  void Browse(std::optional<std::string> answer) {
    dialogs.fileAnswers.push_back(std::move(answer));
    Click(source().cmdOpen);
  }

  // Page 1 done with a file: walks from page 0 to page 2 over the given tables.
  void LoadTables(std::vector<FakeTable> tables, const std::string& file = "/data/book.xls") {
    world.tables = std::move(tables);
    if (wizard->shownPage() == Screen::Intro) Next();
    ASSERT_EQ(wizard->shownPage(), Screen::Source);
    Browse(file);
    Next();
    ASSERT_EQ(wizard->shownPage(), Screen::Sheets);
  }

  // Clicks the check box of a row of the sheet list.
  static void ClickCheckBox(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text();
    option.checkState = item->checkState();
    const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
  }

  static void DoubleClick(QListWidget* list, int row) {
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  }

  static std::vector<std::string> Texts(QListWidget* list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
    return texts;
  }

  static std::vector<bool> Checks(QListWidget* list) {
    std::vector<bool> checks;
    for (int i = 0; i < list->count(); ++i) checks.push_back(list->item(i)->checkState() == Qt::Checked);
    return checks;
  }

  static void WhileModal(const std::function<void()>& act, const std::function<void(QWidget*)>& inspect) {
    fakes::WhileModal(act, inspect);
  }

  ScriptedDialogs dialogs;
  FakeWorld world;
  std::unique_ptr<frmWizard> wizard;
};

}  // namespace tabulift::wizard::fakes
