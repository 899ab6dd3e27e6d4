/*
 * Builds the introduction page: two word-wrapped labels aligned to the top left, a bold 12-point
 * welcome line and an 11.25-point help hint, both in Times New Roman. The page has no inputs.
 */
#include "wizard/IntroPage.h"

#include "wizard/Fonts.h"

namespace tabulift::wizard {

IntroPage::IntroPage(QWidget* parent) : WizardPage(Screen::Intro, QStringLiteral("Introduction Screen"), parent) {
  lblWelcome = new QLabel(
      QStringLiteral("Please follow the wizard steps to convert your Excel or CSV file into either MySQL or SQL dump "
                     "file."),
      this);
  lblWelcome->setFont(MakeFont(Face::TimesNewRoman, 12, true));
  lblWelcome->setWordWrap(true);
  lblWelcome->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // In pixels this is x 8, y 24, right edge 430 and bottom 64, a box of 423 by 41.
  PlaceTwips(lblWelcome, 120, 360, 6345, 615);

  lblHelpHint =
      new QLabel(QStringLiteral("If you need help through any step, press F1 or click the help button"), this);
  lblHelpHint->setFont(MakeFont(Face::TimesNewRoman, 11.25));
  lblHelpHint->setWordWrap(true);
  lblHelpHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  PlaceTwips(lblHelpHint, 240, 1560, 4935, 615);
}

}  // namespace tabulift::wizard
