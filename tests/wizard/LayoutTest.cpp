#include <chrono>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "WizardFixture.h"
#include "wizard/ProgressBars.h"

using namespace tabulift::wizard;
using namespace tabulift::wizard::fakes;

namespace {

// The window's layout as relations: every control shows whole inside the
// window and inside each frame it sits on, no two controls cover each other,
// no caption is cut off.

using Problems = std::vector<std::string>;

std::string Describe(QWidget* w) {
  std::string name = w->objectName().toStdString();
  if (name.empty()) {
    if (auto* label = qobject_cast<QLabel*>(w)) name = "'" + label->text().toStdString() + "'";
    if (auto* button = qobject_cast<QAbstractButton*>(w)) name = "'" + button->text().toStdString() + "'";
    if (auto* group = qobject_cast<QGroupBox*>(w)) name = "'" + group->title().toStdString() + "'";
  }
  return std::string(w->metaObject()->className()) + " " + name;
}

bool IsControl(QWidget* w) {
  // Parts of a list, a drop-down list or a text box are that control.
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    if (qobject_cast<QAbstractItemView*>(p) || qobject_cast<QComboBox*>(p) || qobject_cast<QLineEdit*>(p)) return false;
  }
  if (auto* label = qobject_cast<QLabel*>(w)) return !label->text().isEmpty();
  return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
         qobject_cast<QAbstractItemView*>(w) || qobject_cast<QProgressBar*>(w) || qobject_cast<QGroupBox*>(w);
}

// The controls on screen: the page's, the navigation buttons, the step labels, the header link.
std::vector<QWidget*> Controls(QWidget* window) {
  std::vector<QWidget*> controls;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (w->isVisible() && IsControl(w)) controls.push_back(w);
  }
  return controls;
}

// What a control shows, in its own coordinates: a label's characters (blanks
// around them leave nothing on screen), a check box's or option button's box
// and caption, the whole of anything else.
QRect Shown(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) {
    const QFontMetrics fm = label->fontMetrics();
    const QRect box = label->contentsRect();
    if (label->wordWrap()) return QRect(box.topLeft(), QSize(box.width(), label->heightForWidth(box.width())));
    const QString text = label->text();
    qsizetype lead = 0;
    while (lead < text.size() && text[lead].isSpace()) ++lead;
    const QRect whole = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                            QSize(fm.horizontalAdvance(text), fm.height()), box);
    return QRect(whole.left() + fm.horizontalAdvance(text.left(lead)), whole.top(),
                 fm.horizontalAdvance(text.mid(lead).trimmed()), whole.height());
  }
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    const bool check = qobject_cast<QCheckBox*>(w) != nullptr;
    if (check || qobject_cast<QRadioButton*>(w)) {
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      return w->style()->subElementRect(check ? QStyle::SE_CheckBoxClickRect : QStyle::SE_RadioButtonClickRect, &option,
                                        w);
    }
  }
  return w->rect();
}

QRect InWindow(QWidget* w, const QRect& r, QWidget* window) { return QRect(w->mapTo(window, r.topLeft()), r.size()); }

// Where a control may show on the widget it sits on: a group's frame below its title, anything else whole.
QRect Room(QWidget* w, QWidget* window) {
  return InWindow(w, qobject_cast<QGroupBox*>(w) ? w->contentsRect() : w->rect(), window);
}

// A control that shows partly outside the window, or outside a widget it
// sits on (which would cut it off).
Problems Outside(QWidget* window) {
  Problems found;
  for (QWidget* c : Controls(window)) {
    const QRect shown = InWindow(c, Shown(c), window);
    if (!window->rect().contains(shown)) found.push_back(Describe(c) + " reaches out of the window");
    for (QWidget* p = c->parentWidget(); p && p != window; p = p->parentWidget()) {
      if (!Room(p, window).contains(shown)) found.push_back(Describe(c) + " reaches out of " + Describe(p));
    }
  }
  return found;
}

bool Within(QWidget* inner, QWidget* outer) {
  for (QWidget* p = inner->parentWidget(); p; p = p->parentWidget()) {
    if (p == outer) return true;
  }
  return false;
}

// Two controls that cover each other. A group frames the controls drawn on
// it: each lies wholly inside its frame or clear of it.
Problems Overlaps(QWidget* window) {
  Problems found;
  const std::vector<QWidget*> controls = Controls(window);
  for (size_t i = 0; i < controls.size(); ++i) {
    for (size_t j = i + 1; j < controls.size(); ++j) {
      QWidget* a = controls[i];
      QWidget* b = controls[j];
      if (Within(a, b) || Within(b, a)) continue;  // Outside() looks after those
      const QRect ra = InWindow(a, Shown(a), window);
      const QRect rb = InWindow(b, Shown(b), window);
      if (!ra.intersects(rb)) continue;
      if (qobject_cast<QGroupBox*>(a) && Room(a, window).contains(rb)) continue;
      if (qobject_cast<QGroupBox*>(b) && Room(b, window).contains(ra)) continue;
      found.push_back(Describe(a) + " and " + Describe(b) + " overlap");
    }
  }
  return found;
}

// Why a widget's caption does not fit, or nothing.
std::string ClippedCaption(QWidget* w) {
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

Problems Clipped(QWidget* window) {
  Problems found;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    const std::string why = ClippedCaption(w);
    if (!why.empty()) found.push_back(Describe(w) + ": " + why);
  }
  return found;
}

class WizardLayout : public WizardFixture {
 protected:
  // Every page in turn, and page 3 once more with the caption "Create new database".
  void ForEachView(const std::function<void(const std::string&)>& check) {
    for (int page = 0; page < 6; ++page) {
      wizard->navigation().GoToPage(static_cast<Screen>(page));
      check("page " + std::to_string(page));
    }
    wizard->navigation().GoToPage(Screen::Server);
    wizard->serverPage()->optNewDb->click();
    check("page 3, new database");
    // Page 5 during and after a long run of a long-named table.
    wizard->navigation().GoToPage(Screen::Finish);
    FinishPage& finish = *wizard->finishPage();
    ProgressBars::Clock::time_point now{};
    ProgressBars bars(finish.ProgressBar1, finish.ProgressBar2, finish.lblTableName, finish.lblRowsAndTime,
                      [&] { return now; });
    bars.SetTotalRows(99999999);
    bars.BeginTable(std::string(64, 'W'), 9999999);
    bars.SetTableValue(1234567);
    now += std::chrono::hours(1) + std::chrono::minutes(2) + std::chrono::seconds(3);
    bars.Show();
    finish.cmdConvertAnother->show();
    check("page 5, a long run");
  }

  QWidget* Part(const char* name) { return wizard->findChild<QWidget*>(name); }
};

TEST_F(WizardLayout, EveryControlShowsWholeInsideTheWindowAndTheFramesItSitsOn) {
  ForEachView([&](const std::string& view) { EXPECT_EQ(Outside(wizard.get()), Problems{}) << view; });
}

TEST_F(WizardLayout, NoTwoControlsCoverEachOther) {
  ForEachView([&](const std::string& view) { EXPECT_EQ(Overlaps(wizard.get()), Problems{}) << view; });
}

TEST_F(WizardLayout, NoCaptionIsClippedOnAnyPage) {
  ForEachView([&](const std::string& view) { EXPECT_EQ(Clipped(wizard.get()), Problems{}) << view; });
}

// The page area is right of the left panel, below the header and above the
// navigation bar, out to the window's right edge; the navigation buttons sit
// on the bar and the step labels on the panel.
TEST_F(WizardLayout, PagesFillThePageAreaAndTheFramePartsHoldTheirControls) {
  const QRect header = Part("picHeader")->geometry();
  const QRect panel = Part("lbLeftPanel")->geometry();
  const QRect bar = Part("picNav")->geometry();
  const QRect area(QPoint(panel.right() + 1, header.bottom() + 1), QPoint(wizard->width() - 1, bar.top() - 1));
  EXPECT_EQ(bar.bottom(), wizard->height() - 1);
  EXPECT_GE(panel.bottom(), bar.top() - 1) << "the panel reaches the bar";
  for (int p = 0; p < 6; ++p) {
    wizard->navigation().GoToPage(static_cast<Screen>(p));
    EXPECT_EQ(wizard->fraStep(p)->geometry(), area) << p;
  }
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(bar.contains(wizard->cmdNav(i)->geometry())) << i;
  for (int s = 0; s < 5; ++s) {
    QLabel* label = wizard->lblleft(s);
    EXPECT_TRUE(panel.contains(InWindow(label, Shown(label), wizard.get()))) << s;
  }
}

// The checks above see a control moved out of the window, one moved onto
// another, and one shrunk until its caption is cut.
TEST_F(WizardLayout, TheChecksCatchAControlMovedOutOrOntoAnotherOrShrunk) {
  wizard->navigation().GoToPage(Screen::Source);
  ASSERT_EQ(Outside(wizard.get()), Problems{});
  ASSERT_EQ(Overlaps(wizard.get()), Problems{});
  ASSERT_EQ(Clipped(wizard.get()), Problems{});
  SourcePage& page = source();
  const auto mentions = [](const Problems& found, const std::string& what) {
    for (const std::string& p : found) {
      if (p.find(what) != std::string::npos) return true;
    }
    return false;
  };

  const QRect open = page.cmdOpen->geometry();
  page.cmdOpen->move(page.width() - open.width() / 2, open.y());
  EXPECT_TRUE(mentions(Outside(wizard.get()), "cmdOpen reaches out of")) << "half off the page";
  page.cmdOpen->move(wizard->width(), open.y());
  EXPECT_TRUE(mentions(Outside(wizard.get()), "cmdOpen reaches out of the window"));
  page.cmdOpen->setGeometry(open);

  const QRect headers = page.chkHeaders->geometry();
  page.chkHeaders->move(headers.x(), headers.y() + 30);
  EXPECT_TRUE(mentions(Overlaps(wizard.get()), "chkHeaders and")) << "onto the separator caption";
  page.chkHeaders->setGeometry(headers);
  page.txtSrcFileName->resize(page.cmdOpen->x() - page.txtSrcFileName->x() + 4, page.txtSrcFileName->height());
  EXPECT_TRUE(mentions(Overlaps(wizard.get()), "txtSrcFileName and QPushButton cmdOpen overlap"));

  page.cmdOpen->resize(open.width() / 3, open.height());
  EXPECT_TRUE(mentions(Clipped(wizard.get()), "cmdOpen: 'B&rowse' needs"));
  wizard->lblleft(1)->resize(60, wizard->lblleft(1)->height());
  EXPECT_TRUE(mentions(Clipped(wizard.get()), "lblleft1: '  2. Select Direction' needs"));
}

}  // namespace

#include <QImage>

#include "support/TempFolder.h"
#include "wizard/Screenshots.h"

TEST(Screenshots, RenderEveryPageAndTheHelpWindow) {
  const tabulift::test_support::TempFolder dir;
  auto shot = [&](const QString& name) { return QString::fromStdString(dir.Path("shots/" + name.toStdString())); };
  ASSERT_EQ(RenderScreenshots(QString::fromStdString(dir.Path("shots"))), 0);
  for (int page = 0; page < 6; ++page) {
    const QImage image(shot(QStringLiteral("wizard-page-%1.png").arg(page)));
    EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(604, 406)) << page;
  }
  EXPECT_FALSE(QImage(shot("wizard-help-2.png")).isNull());
  EXPECT_FALSE(QImage(shot("wizard-summary.png")).isNull());
  // The run and the questions, each its own picture of the last page.
  const QImage before(shot("wizard-page-5.png"));
  for (const char* name : {"wizard-page-5-running.png", "wizard-stop-question.png", "wizard-overwrite-question.png"}) {
    const QImage image(shot(name));
    EXPECT_EQ(image.size(), before.size()) << name;
    EXPECT_NE(image, before) << name;
  }
  // The last page after a real dump: both bars full.
  const QImage done(shot("wizard-page-5-done.png"));
  ASSERT_FALSE(done.isNull());
  EXPECT_NE(done, QImage(shot("wizard-page-5.png")));
}
