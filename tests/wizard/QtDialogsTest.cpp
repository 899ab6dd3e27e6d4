/*
 * Checks the Qt implementation of the wizard's dialogs by opening each real dialog and driving it
 * while it is up, as a user would. In each test, fakes::WhileModal runs a call that blocks on a
 * modal window and hands that window to a second lambda, which inspects its controls and then
 * closes it by clicking, typing, accepting or rejecting. Only after the window closes does the
 * blocking call return, so the checks on its result come after WhileModal. The fixture sets a
 * parent widget on the dialogs object, which lets the tests check that each dialog is parented to
 * it.
 */
#include "wizard/QtDialogs.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "Modal.h"
#include "support/TempFolder.h"

using namespace tabulift;
using namespace tabulift::wizard;

namespace {

// The dialogs the user sees, driven while they are up.
class QtDialogsTest : public ::testing::Test {
 protected:
  // The parent is set before any test body runs, so every dialog opened in these tests can be
  // checked against &parent.
  QtDialogsTest() { dialogs.SetParentWindow(&parent); }
  QWidget parent;
  QtDialogs dialogs;
};

TEST_F(QtDialogsTest, MessageBoxesCarryTheTitleTextIconAndButtons) {
  // One row per message box: the wizard's icon and buttons, the Qt icon and buttons they must turn
  // into, the button to press, and the answer that press must give back.
  struct Case {
    MessageIcon icon;
    MessageButtons buttons;
    QMessageBox::Icon qtIcon;
    QMessageBox::StandardButtons qtButtons;
    QMessageBox::StandardButton press;
    MessageAnswer answer;
  };
  // MessageIcon::Error maps to QMessageBox::Critical and None to NoIcon; the two YesNo rows press
  // each button in turn so that both answers are traced.
  const Case cases[] = {
      {MessageIcon::Warning, MessageButtons::Ok, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok,
       MessageAnswer::Ok},
      {MessageIcon::Information, MessageButtons::Ok, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok,
       MessageAnswer::Ok},
      {MessageIcon::Error, MessageButtons::Ok, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok,
       MessageAnswer::Ok},
      {MessageIcon::None, MessageButtons::Ok, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok, MessageAnswer::Ok},
      {MessageIcon::None, MessageButtons::YesNo, QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No,
       QMessageBox::Yes, MessageAnswer::Yes},
      {MessageIcon::None, MessageButtons::YesNo, QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No,
       QMessageBox::No, MessageAnswer::No},
  };
  for (const Case& c : cases) {
    MessageAnswer answer{};
    // Show blocks until the box is closed, so answer is only set once the second lambda has
    // clicked a button.
    fakes::WhileModal([&] { answer = dialogs.Show("Are yo sure you want to exit?", c.icon, c.buttons); },
                      [&](QWidget* modal) {
                        auto* box = qobject_cast<QMessageBox*>(modal);
                        ASSERT_NE(box, nullptr);
                        // The title is the program's name, whatever the message text is.
                        EXPECT_EQ(box->windowTitle(), "Tabulift");
                        EXPECT_EQ(box->text(), "Are yo sure you want to exit?");
                        EXPECT_EQ(box->icon(), c.qtIcon);
                        EXPECT_EQ(box->standardButtons(), c.qtButtons);
                        EXPECT_EQ(box->parentWidget(), &parent);
                        // Every row presses a button that is among its own qtButtons, so button()
                        // finds it, and the click closes the box.
                        box->button(c.press)->click();
                      });
    EXPECT_EQ(answer, c.answer);
  }
}

TEST_F(QtDialogsTest, InputBoxStartsWithTheNameRefusesWithTheReasonAndGivesTheAnswerOrNothingOnCancel) {
  // The check returns an empty string to accept and the reason to refuse: " new name " is refused
  // because of its trailing blank, and " new name" passes because only the end is checked.
  const auto check = [](const std::string& a) { return a.ends_with(' ') ? std::string("No blank at the end.") : ""; };
  for (bool accept : {true, false}) {
    // Starting from "unset" shows that the empty string after a cancel really comes from InputBox.
    std::string answer = "unset";
    fakes::WhileModal([&] { answer = dialogs.InputBox("Sheet1", "Change Table Name", "Sheet1", check); },
                      [&](QWidget* modal) {
                        auto* input = qobject_cast<QDialog*>(modal);
                        ASSERT_NE(input, nullptr);
                        EXPECT_EQ(input->windowTitle(), "Change Table Name");
                        // The prompt, the reason label and the edit box are found by their object
                        // names, so those names must stay as they are.
                        auto* prompt = input->findChild<QLabel*>("prompt");
                        auto* reason = input->findChild<QLabel*>("reason");
                        auto* box = input->findChild<QLineEdit*>("answer");
                        auto* buttons = input->findChild<QDialogButtonBox*>();
                        ASSERT_TRUE(prompt && reason && box && buttons);
                        EXPECT_EQ(prompt->text(), "Sheet1");
                        EXPECT_EQ(box->text(), "Sheet1");
                        // The initial text is selected, so the keyClicks below replace "Sheet1"
                        // entirely and leave exactly " new name ".
                        EXPECT_EQ(box->selectedText(), "Sheet1") << "typing replaces it";
                        EXPECT_FALSE(reason->isVisible());
                        // Room for the whole title.
                        EXPECT_GT(input->width(), 2 * input->fontMetrics().horizontalAdvance("Change Table Name"));
                        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
                        ASSERT_NE(ok, nullptr);
                        EXPECT_TRUE(ok->isEnabled());
                        // Each key runs the check at once: the reason appears and OK is disabled
                        // while the text ends in a blank.
                        QTest::keyClicks(box, " new name ");
                        EXPECT_EQ(box->text(), " new name ");
                        EXPECT_TRUE(reason->isVisible());
                        EXPECT_EQ(reason->text(), "No blank at the end.");
                        EXPECT_FALSE(ok->isEnabled());
                        // Return with a refused text must not close the dialog.
                        QTest::keyClick(box, Qt::Key_Return);
                        EXPECT_TRUE(input->isVisible()) << "Enter cannot pass a refused name";
                        // Removing the trailing blank makes the text acceptable again, which hides
                        // the reason and enables OK.
                        QTest::keyClick(box, Qt::Key_Backspace);
                        EXPECT_FALSE(reason->isVisible());
                        EXPECT_TRUE(ok->isEnabled());
                        if (accept)
                          QTest::keyClick(box, Qt::Key_Return);
                        else
                          input->reject();
                      });
    // An accepted answer comes back as typed, with its leading blank kept; a cancel gives an empty
    // string.
    EXPECT_EQ(answer, accept ? " new name" : "");
  }
}

TEST_F(QtDialogsTest, FileDialogShowsTheFiltersAndRemembersTheLastName) {
  // A real file is written so that the open dialog, which only accepts existing files, can select
  // and accept it.
  const tabulift::test_support::TempFolder dir;
  const QString book = QString::fromStdString(dir.Write("book.xls", ""));
  std::string chosen;
  fakes::WhileModal(
      [&] { chosen = dialogs.ShowOpenDialog("Select Excel data sheet", "(Excel Files(*.xls;*.xlsx)|*.xls;*.xlsx"); },
      [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Select Excel data sheet");
        // Each pair becomes one Qt filter, "name (patterns)", with the ';' between the patterns
        // turned into blanks.
        EXPECT_EQ(dialog->nameFilters(), QStringList{"(Excel Files(*.xls;*.xlsx) (*.xls *.xlsx)"});
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        dialog->selectFile(book);
        // accept is called through QDialog; since it is virtual, the file dialog's own accept
        // still runs and takes the selected file.
        static_cast<QDialog*>(dialog)->accept();
      });
  EXPECT_EQ(chosen, book.toStdString());

  fakes::WhileModal(
      [&] {
        // Four '|' parts make two filters; the third argument proposes the file name the dialog
        // starts with.
        chosen = dialogs.ShowSaveDialog("Save SQL dump file as", "SQL Files(*.sql)|*.sql|All Files(*.*)|*.*",
                                        book.toStdString() + ".sql");
      },
      [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->nameFilters(), (QStringList{"SQL Files(*.sql) (*.sql)", "All Files(*.*) (*.*)"}));
        // The selected filter is matched by its name alone, without the appended pattern list.
        EXPECT_EQ(dialog->selectedNameFilter(), "SQL Files(*.sql)");  // what the user sees
        ASSERT_FALSE(dialog->selectedFiles().isEmpty());
        EXPECT_EQ(dialog->selectedFiles().first(), book + ".sql");
        dialog->reject();
      });
  // A cancel returns the proposed name, not an empty string, and FileDialogName keeps that same
  // name afterwards.
  EXPECT_EQ(chosen, book.toStdString() + ".sql") << "a cancel keeps the proposed name";
  EXPECT_EQ(dialogs.FileDialogName(), book.toStdString() + ".sql");
}

}  // namespace

namespace {

// The connection options dialog, as the user fills it in: it starts with the
// page's choice, hands back what was typed on OK and nothing on cancel, and
// refuses a certificate without its key.
TEST_F(QtDialogsTest, ConnectionOptionsStartWithTheChoiceAndGiveBackWhatWasTyped) {
  // The choice holds the socket and then the TLS mode, CA, certificate and key; only the CA is
  // filled in besides the mode.
  ConnectionChoice choice{"/run/a.sock", {TlsMode::VerifyCa, "/c/ca.pem", "", ""}};
  bool accepted = true;
  // accepted starts as true, so the false checked below can only come from the cancel.
  fakes::WhileModal([&] { accepted = dialogs.ConnectionOptions(choice); },
                    [&](QWidget* modal) {
                      auto* d = qobject_cast<ConnectionOptionsDialog*>(modal);
                      ASSERT_NE(d, nullptr);
                      EXPECT_EQ(d->txtSocket->text(), "/run/a.sock");
                      EXPECT_EQ(d->cmbTlsMode->currentText(), "VERIFY_CA");
                      EXPECT_EQ(d->txtSslCa->text(), "/c/ca.pem");
                      // The typed "x" must be thrown away by the reject: the socket check after
                      // the call still sees the old path.
                      QTest::keyClicks(d->txtSocket, "x");
                      d->reject();
                    });
  EXPECT_FALSE(accepted);
  EXPECT_EQ(choice.socket, "/run/a.sock");

  fakes::WhileModal([&] { accepted = dialogs.ConnectionOptions(choice); },
                    [&](QWidget* modal) {
                      auto* d = qobject_cast<ConnectionOptionsDialog*>(modal);
                      ASSERT_NE(d, nullptr);
                      QPushButton* ok = d->buttons->button(QDialogButtonBox::Ok);
                      // Clearing the socket field means the result's socket is an empty string.
                      d->txtSocket->clear();
                      d->cmbTlsMode->setCurrentText("VERIFY_IDENTITY");
                      // The certificate is typed with blanks around it; the stored choice holds it
                      // trimmed.
                      QTest::keyClicks(d->txtSslCert, " /c/me.pem ");
                      // OK stays disabled, with a problem text, until the key is given too.
                      EXPECT_FALSE(ok->isEnabled()) << "a certificate without its key";
                      EXPECT_FALSE(d->Problem().isEmpty());
                      QTest::keyClicks(d->txtSslKey, "/c/me-key.pem");
                      EXPECT_TRUE(ok->isEnabled());
                      QTest::mouseClick(ok, Qt::LeftButton);
                    });
  EXPECT_TRUE(accepted);
  // The CA, which was not touched, is carried over from the starting choice.
  EXPECT_EQ(choice, (ConnectionChoice{"", {TlsMode::VerifyIdentity, "/c/ca.pem", "/c/me.pem", "/c/me-key.pem"}}));
}

TEST(ConnectionOptionsDialog, OffersTheModesInOrderWithPreferredFirstChosen) {
  // A default choice put into a fresh dialog comes back from Choice() unchanged.
  ConnectionOptionsDialog d(ConnectionChoice{});
  QStringList modes;
  for (int i = 0; i < d.cmbTlsMode->count(); ++i) modes << d.cmbTlsMode->itemText(i);
  EXPECT_EQ(modes, (QStringList{"DISABLED", "PREFERRED", "REQUIRED", "VERIFY_CA", "VERIFY_IDENTITY"}));
  EXPECT_EQ(d.Choice(), ConnectionChoice{});
}

}  // namespace
