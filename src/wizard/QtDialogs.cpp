/*
 * Implements Dialogs with Qt widgets, each modal over the window set by SetParentWindow. They
 * cover message boxes, a line-entry box that checks its answer as it is typed, the
 * connection-options and columns dialogs, and the file dialog, built from a pipe-separated filter
 * string. Each method runs its dialog with exec and turns the result into the Dialogs answer
 * types. A cancelled dialog gives false, Cancel, an empty string or nullopt.
 */
#include "wizard/QtDialogs.h"

#include "wizard/ColumnsDialog.h"

#include <algorithm>

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>

namespace tabulift::wizard {

namespace {

const QString kTitle = QStringLiteral("Tabulift");

QMessageBox::Icon ToQt(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::None:
      return QMessageBox::NoIcon;
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::Question:
      return QMessageBox::Question;
  }
  // This line is reached only for a value outside the enum's named cases.
  return QMessageBox::NoIcon;
}

}  // namespace

std::unique_ptr<QMessageBox> QtDialogs::MessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons,
                                                   QWidget* parent) {
  // Any value other than YesNo gets a single OK button.
  return std::make_unique<QMessageBox>(
      ToQt(icon), kTitle, QString::fromStdString(text),
      buttons == MessageButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
}

bool QtDialogs::ConnectionOptions(ConnectionChoice& choice) {
  ConnectionOptionsDialog dialog(choice, parent_);
  if (dialog.exec() != QDialog::Accepted) return false;
  // choice is overwritten only when the dialog is accepted, so a cancel leaves the caller's values
  // as they were.
  choice = dialog.Choice();
  return true;
}

ColumnsAnswer QtDialogs::Columns(ColumnsRequest& request) {
  ColumnsDialog dialog(request, parent_);
  const int result = dialog.exec();
  // Besides accept and reject, the columns dialog can end with a code asking for the reading
  // options. The choices are copied back both for that code and for OK.
  if (result == QDialog::Rejected) return ColumnsAnswer::Cancel;
  request.choices = dialog.Choices();
  return result == ColumnsDialog::kReadingOptions ? ColumnsAnswer::ReadingOptions : ColumnsAnswer::Ok;
}

MessageAnswer QtDialogs::Show(const std::string& text, MessageIcon icon, MessageButtons buttons) {
  const int answer = MessageBox(text, icon, buttons, parent_)->exec();
  // With only OK there is no choice to report, so the answer is Ok however the box was closed.
  if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  // Anything other than Yes counts as No.
  return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

std::string QtDialogs::InputBox(const std::string& prompt, const std::string& title, const std::string& initial,
                                const InputCheck& check) {
  QDialog dialog(parent_);
  const QString caption = QString::fromStdString(title);
  dialog.setWindowTitle(caption);
  // Every widget is parented to the dialog, so each is deleted with it when the function returns.
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(QString::fromStdString(prompt), &dialog);
  label->setObjectName(QStringLiteral("prompt"));
  layout->addWidget(label);
  auto* box = new QLineEdit(QString::fromStdString(initial), &dialog);
  box->setObjectName(QStringLiteral("answer"));
  box->selectAll();
  layout->addWidget(box);
  auto* reason = new QLabel(&dialog);
  reason->setObjectName(QStringLiteral("reason"));
  reason->setWordWrap(true);
  QPalette red = reason->palette();
  red.setColor(QPalette::WindowText, QColor(192, 0, 0));
  reason->setPalette(red);
  reason->hide();
  layout->addWidget(reason);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Runs the check on the current text. A non-empty reason shows in red under the box and disables
  // OK. With no check, every answer passes.
  const auto judge = [&] {
    const std::string why = check ? check(box->text().toStdString()) : std::string();
    reason->setText(QString::fromStdString(why));
    reason->setVisible(!why.empty());
    ok->setEnabled(why.empty());
  };
  QObject::connect(box, &QLineEdit::textChanged, &dialog, judge);
  // The check runs once before the dialog shows, so an initial value that fails starts with OK
  // disabled.
  judge();
  // The title bar also holds the icon and the window buttons; a box sized to
  // its contents alone cuts the title.
  dialog.setMinimumWidth(std::max(320, dialog.fontMetrics().horizontalAdvance(caption) * 2 + 160));
  // A cancelled box returns an empty string, the same as an empty answer.
  if (dialog.exec() != QDialog::Accepted) return {};
  const std::string answer = box->text().toStdString();
  // OK is off while the answer is refused; no other way past the check either.
  if (check && !check(answer).empty()) return {};
  return answer;
}

void QtDialogs::EndProgram() {
  // Leaves every event loop, nested ones too; no window is asked to close.
  QCoreApplication::exit(0);
}

void QtDialogs::OpenUrl(const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); }

QStringList QtDialogs::NameFilters(const std::string& filter) {
  // Parts alternate description and patterns, and an unpaired last part is dropped. The ';'
  // between patterns becomes the space Qt expects, so "Text|*.csv;*.txt" becomes "Text (*.csv
  // *.txt)".
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return filters;
}

std::optional<std::string> QtDialogs::AskFileName(const FileDialogRequest& request) {
  std::optional<std::vector<std::string>> chosen = AskFileNames(request);
  // Only the first chosen file is kept; with no choice the result is nullopt.
  if (!chosen || chosen->empty()) return std::nullopt;
  return chosen->front();
}

std::optional<std::vector<std::string>> QtDialogs::AskFileNames(const FileDialogRequest& request) {
  QFileDialog dialog(parent_, QString::fromStdString(request.title));
  const bool save = request.mode == FileDialogRequest::Mode::Save;
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // A save may name a file that does not exist yet. An open needs existing files, and allows
  // several only when request.multiple is set.
  dialog.setFileMode(save               ? QFileDialog::AnyFile
                     : request.multiple ? QFileDialog::ExistingFiles
                                        : QFileDialog::ExistingFile);
  // The descriptions already name their patterns.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  // A save shows no overwrite prompt from the file dialog.
  if (save) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilters(NameFilters(request.filter));
  // The folder of the last file chosen, in this run or an earlier one, unless a name is proposed.
  if (!request.fileName.empty())
    dialog.selectFile(QString::fromStdString(request.fileName));
  else if (!request.folder.empty())
    dialog.setDirectory(QString::fromStdString(request.folder));
  // Cancelling, or accepting with nothing selected, gives nullopt rather than an empty list.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  std::vector<std::string> chosen;
  for (const QString& file : dialog.selectedFiles()) chosen.push_back(file.toStdString());
  return chosen;
}

}  // namespace tabulift::wizard
