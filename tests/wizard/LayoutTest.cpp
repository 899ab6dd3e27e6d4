#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "WizardFixture.h"

using namespace tabulift::wizard;
using namespace tabulift::wizard::fakes;

namespace {

class WizardLayout : public WizardFixture {};

// Geometry in twips, at 15 twips to the pixel.
TEST_F(WizardLayout, FramePartsSitWhereTheTwipsPutThem) {
  struct Case {
    const char* name;
    QRect rect;
  };
  const Case cases[] = {
      {"picHeader", QRect(-1, -2, 605, 75)}, {"lbLeftPanel", QRect(0, 72, 164, 314)},
      {"picNav", QRect(0, 366, 604, 40)},    {"cmdNav0", QRect(26, 373, 78, 27)},
      {"cmdNav1", QRect(170, 374, 81, 27)},  {"cmdNav2", QRect(297, 374, 81, 27)},
      {"cmdNav3", QRect(381, 374, 81, 27)},  {"cmdNav4", QRect(509, 374, 70, 27)},
      {"lblleft0", QRect(-5, 88, 177, 23)},  {"lblleft1", QRect(-4, 123, 172, 25)},
      {"lblleft2", QRect(-4, 154, 175, 25)}, {"lblleft3", QRect(-4, 186, 173, 25)},
      {"lblleft4", QRect(-4, 215, 175, 25)},
  };
  for (const Case& c : cases) {
    auto* w = wizard->findChild<QWidget*>(c.name);
    ASSERT_NE(w, nullptr) << c.name;
    EXPECT_EQ(w->geometry(), c.rect) << c.name;
  }
  EXPECT_EQ(wizard->introPage()->lblWelcome->geometry(), QRect(8, 24, 423, 41));
  EXPECT_EQ(wizard->introPage()->lblHelpHint->geometry(), QRect(16, 104, 329, 41));
  // Pages fill the area right of the panel, from the header to the navigation bar.
  for (int p = 0; p < 6; ++p) EXPECT_EQ(wizard->fraStep(p)->size(), QSize(440, 293)) << p;
}

// Why a widget's caption does not fit, or nothing.
std::string Clipped(QWidget* w) {
  const QFontMetrics fm = w->fontMetrics();
  const QRect box = w->contentsRect();
  auto tooSmall = [&](int needW, int needH, const QString& text) -> std::string {
    if (needW <= box.width() && needH <= box.height()) return {};
    return "'" + text.toStdString() + "' needs " + std::to_string(needW) + "x" + std::to_string(needH) + ", has " +
           std::to_string(box.width()) + "x" + std::to_string(box.height());
  };
  if (auto* label = qobject_cast<QLabel*>(w)) {
    if (label->text().isEmpty()) return {};
    if (label->wordWrap()) return tooSmall(0, label->heightForWidth(box.width()), label->text());
    return tooSmall(fm.horizontalAdvance(label->text()), fm.height(), label->text());
  }
  if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
    const QSize hint = w->sizeHint();
    return tooSmall(hint.width(), hint.height(), static_cast<QAbstractButton*>(w)->text());
  }
  if (auto* button = qobject_cast<QAbstractButton*>(w))
    return tooSmall(fm.horizontalAdvance(button->text()) + 8, fm.height() + 4, button->text());
  if (auto* group = qobject_cast<QGroupBox*>(w))
    return tooSmall(fm.horizontalAdvance(group->title()) + 12, 0, group->title());
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    for (int i = 0; i < combo->count(); ++i) {
      std::string why = tooSmall(fm.horizontalAdvance(combo->itemText(i)) + 28, fm.height() + 4, combo->itemText(i));
      if (!why.empty()) return why;
    }
    return {};
  }
  if (qobject_cast<QLineEdit*>(w)) return tooSmall(0, fm.height() + 4, "text box");
  return {};
}

TEST_F(WizardLayout, NoCaptionIsClippedOnAnyPage) {
  for (int page = 0; page < 6; ++page) {
    wizard->navigation().GoToPage(static_cast<Screen>(page));
    if (page == 3) wizard->serverPage()->optNewDb->click();  // the caption "Create new database"
    for (QWidget* w : wizard->findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      const std::string why = Clipped(w);
      EXPECT_TRUE(why.empty()) << "page " << page << ", " << w->metaObject()->className() << " "
                               << w->objectName().toStdString() << ": " << why;
    }
  }
}

}  // namespace

#include <QImage>
#include <QTemporaryDir>

#include "wizard/Screenshots.h"

TEST(Screenshots, RenderEveryPageAndTheHelpWindow) {
  QTemporaryDir dir;
  ASSERT_EQ(RenderScreenshots(dir.filePath("shots")), 0);
  for (int page = 0; page < 6; ++page) {
    const QImage image(dir.filePath(QStringLiteral("shots/wizard-page-%1.png").arg(page)));
    EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(604, 406)) << page;
  }
  EXPECT_FALSE(QImage(dir.filePath("shots/wizard-help-2.png")).isNull());
  EXPECT_FALSE(QImage(dir.filePath("shots/wizard-summary.png")).isNull());
  // The last page after a real dump: both bars full.
  const QImage done(dir.filePath("shots/wizard-page-5-done.png"));
  ASSERT_FALSE(done.isNull());
  EXPECT_NE(done, QImage(dir.filePath("shots/wizard-page-5.png")));
}
