/*
 * Builds the last page: the Start Conversion button, a label for the table being written, the
 * overall and per-table bars, and a line for rows and times. It also builds the convert-another
 * and save-settings buttons, whose clicks are forwarded as signals. Starting turns its own button
 * off before emitting StartRequested, and only Arrive turns it back on. ShowProgressOf runs a
 * piece of work with a ProgressBars over the two bars and two labels, then calls its Finish.
 */
#include "wizard/FinishPage.h"

#include "wizard/Fonts.h"
#include "wizard/ProgressBars.h"

namespace tabulift::wizard {

namespace {

// A label in Arial 9 on a filled white background, placed in twips.
QLabel* Caption(const QString& text, QWidget* parent, int x, int y, int w, int h) {
  auto* label = new QLabel(text, parent);
  label->setFont(MakeFont(Face::Arial, 9));
  SetBackground(label, Qt::white);
  PlaceTwips(label, x, y, w, h);
  return label;
}

// A bar running from 0 to 100 with its text hidden.
QProgressBar* Bar(const QString& name, QWidget* parent, int x, int y, int w, int h) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(name);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  PlaceTwips(bar, x, y, w, h);
  return bar;
}

}  // namespace

FinishPage::FinishPage(QWidget* parent) : WizardPage(Screen::Finish, QStringLiteral("Finished!"), parent) {
  cmdGenerate = new QPushButton(QStringLiteral("&Start Conversion"), this);
  cmdGenerate->setObjectName(QStringLiteral("cmdGenerate"));
  cmdGenerate->setFont(MakeFont(Face::TimesNewRoman, 9));
  // This palette is reused at the convert-another button, so both buttons have white faces.
  QPalette face = cmdGenerate->palette();
  face.setColor(QPalette::Button, Qt::white);
  cmdGenerate->setPalette(face);
  PlaceTwips(cmdGenerate, 2025, 1605, 2295, 360);

  lblTableName = Caption(QString(), this, 2055, 2505, 3180, 255);
  lblTableName->setObjectName(QStringLiteral("lblTableName"));
  lblTableName->setFont(MakeFont(Face::TimesNewRoman, 9.75));
  Caption(QStringLiteral("Overall Progress"), this, 375, 2790, 1665, 255);
  ProgressBar1 = Bar(QStringLiteral("ProgressBar1"), this, 360, 3045, 6000, 255);
  Caption(QStringLiteral("Table Progress"), this, 345, 3375, 1725, 255);
  ProgressBar2 = Bar(QStringLiteral("ProgressBar2"), this, 375, 3615, 6000, 255);
  lblRowsAndTime = Caption(QString(), this, 375, 3930, 6000, 255);
  lblRowsAndTime->setObjectName(QStringLiteral("lblRowsAndTime"));

  cmdConvertAnother = new QPushButton(QString::fromLatin1(kConvertAnotherCaption), this);
  cmdConvertAnother->setObjectName(QStringLiteral("cmdConvertAnother"));
  cmdConvertAnother->setFont(MakeFont(Face::TimesNewRoman, 9));
  cmdConvertAnother->setPalette(face);
  PlaceTwips(cmdConvertAnother, 4440, 1605, 1920, 360);
  // The button starts hidden.
  cmdConvertAnother->hide();
  connect(cmdConvertAnother, &QPushButton::clicked, this, &FinishPage::ConvertAnotherRequested);

  cmdSaveSettings = new QPushButton(QStringLiteral("Sa&ve settings..."), this);
  cmdSaveSettings->setObjectName(QStringLiteral("cmdSaveSettings"));
  cmdSaveSettings->setToolTip(
      QStringLiteral("Save the file, tables, columns and destination (never the password) "
                     "to open them again on page 2"));
  PlaceTwips(cmdSaveSettings, 4440, 2040, 1920, 360);
  connect(cmdSaveSettings, &QPushButton::clicked, this, &FinishPage::SaveSettingsRequested);

  connect(cmdGenerate, &QPushButton::clicked, this, [this] {
    // The button is disabled before the signal is emitted, so it stays off while the connected
    // slots run.
    cmdGenerate->setEnabled(false);
    emit StartRequested();
  });
}

void FinishPage::ShowProgressOf(const std::function<void(Progress& bars)>& work) {
  ProgressBars bars(ProgressBar1, ProgressBar2, lblTableName, lblRowsAndTime);
  work(bars);
  bars.Finish();
}

void FinishPage::Arrive(Destination /*destination*/) {
  cmdGenerate->setEnabled(true);
  // The maxima are set back as well as the values, so each bar starts the way Bar made it.
  for (QProgressBar* bar : {ProgressBar1, ProgressBar2}) {
    bar->setMaximum(100);
    bar->setValue(0);
  }
  lblTableName->clear();
  lblRowsAndTime->clear();
}

}  // namespace tabulift::wizard
