/*
 * Shows the modal help window, a fixed-size dialog with one read-only text box. Its caption and
 * text come from the content function given at construction. That function is called again on
 * every show and every activation, so the help follows whatever page the wizard shows at that
 * moment. Esc pressed in the text box closes the window through the event filter.
 */
#include "wizard/frmHelp.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "wizard/Artwork.h"
#include "wizard/Fonts.h"
#include "wizard/Geometry.h"

namespace tabulift::wizard {

frmHelp::frmHelp(std::function<HelpContent()> content, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      content_(std::move(content)) {
  setObjectName(QStringLiteral("frmHelp"));
  setModal(true);
  setWindowIcon(AppIcon());
  SetBackground(this, QColor(224, 224, 224));
  setFixedSize(Px(6030), Px(3090));

  Text1 = new QPlainTextEdit(this);
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->setReadOnly(true);
  // The text is read-only but still selectable, so the user can copy from the help.
  Text1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Text1->setFont(MakeFont(Face::Arial, 9));
  QPalette p = Text1->palette();
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::Text, Qt::black);
  Text1->setPalette(p);
  PlaceTwips(Text1, 60, 60, 5850, 2880);
  // The window sees every key before its text box: Esc hides it from anywhere.
  Text1->installEventFilter(this);
}

void frmHelp::Rebuild() {
  const HelpContent help = content_();
  setWindowTitle(QString::fromStdString(help.caption));
  QString text = QString::fromStdString(help.text);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  Text1->setPlainText(text);
  Text1->setFocus();
}

void frmHelp::showEvent(QShowEvent* event) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  // The window is centred first and then refilled, so its first paint already shows current
  // content.
  Rebuild();
  QDialog::showEvent(event);
}

bool frmHelp::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) Rebuild();
  return QDialog::event(event);
}

bool frmHelp::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // reject() hides the dialog, which ends the exec() call in frmWizard::ShowHelp.
    reject();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace tabulift::wizard
