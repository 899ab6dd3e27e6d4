/*
 * Drives the wizard's page changes through a NavigationHost. Start hides every page and shows page
 * 0. Back and Next pick a target page along the route for the current destination and hand it to
 * GoToPage, which swaps the visible page, sets the navigation buttons and lights the matching step
 * label. Next first asks the page on screen through MayGoOn and, if it may go on, calls the target
 * page's Arrive before showing it. finishAllowed_ becomes true only when the finish page is
 * reached.
 */
#include "wizard/Navigation.h"

#include <QWidget>

namespace tabulift::wizard {

void Navigation::Start() {
  host_.SetNavButtonEnabled(NavButton::Back, false);
  finishAllowed_ = false;
  // Every page starts out of sight, so the only one visible is the one GoToPage brings in.
  for (int page = 0; page < kPageCount; ++page) host_.MovePageOutOfSight(static_cast<Screen>(page));
  // shownPage_ is still Intro here, so GoToPage disables and re-enables page 0 and moves no other
  // page out.
  GoToPage(Screen::Intro);
  host_.MovePageIntoView(Screen::Intro);
}

void Navigation::GoToPage(Screen page) {
  currentScreen_ = page;
  // Reaching the dump page withdraws Finish again, as after Back from Finish on the dump route.
  if (page == Screen::Dump) finishAllowed_ = false;
  if (page == Screen::Finish) finishAllowed_ = true;
  // The page being left is disabled first; when it is the same page, it stays in view and is
  // enabled again below.
  host_.SetPageEnabled(shownPage_, false);
  host_.MovePageIntoView(page);
  if (page != shownPage_) host_.MovePageOutOfSight(shownPage_);
  host_.SetPageEnabled(page, true);
  // UpdateNavButtons also records the new shownPage_, so it must run after the old page has been
  // handled above.
  UpdateNavButtons(page);
  MarkCurrentStep(page);
}

void Navigation::UpdateNavButtons(Screen page) {
  shownPage_ = page;
  host_.SetNavButtonEnabled(NavButton::Back, page != Screen::Intro);
  host_.SetNavButtonEnabled(NavButton::Next, page != Screen::Finish);
  host_.SetNavButtonEnabled(NavButton::Finish, finishAllowed_);
}

int Navigation::LitStep(Screen page) {
  // Dump and Finish map onto steps 3 and 4 so both routes light five labels: Server (3) and Dump
  // (4) both light step 3.
  if (page == Screen::Dump) return 3;
  if (page == Screen::Finish) return 4;
  return Index(page);
}

void Navigation::MarkCurrentStep(Screen page) {
  const int lit = LitStep(page);
  for (int step = 0; step < kStepCount; ++step) {
    host_.SetStepLit(step, step == lit);
    // Each label change is painted before the next one.
    host_.ProcessPendingEvents();
  }
}

void Navigation::StartOver() {
  finishAllowed_ = false;
  GoToPage(Screen::Source);
}

void Navigation::Back() {
  if (shownPage_ == Screen::Intro) return;  // the button is disabled there
  // By default the target is the previous page by index, such as Sheets (2) from Server (3); the
  // two route jumps below override it.
  auto target = static_cast<Screen>(Index(shownPage_) - 1);
  if (destination_() == Destination::MySql) {
    // On the server route Finish follows Server, so Back skips the dump page.
    if (shownPage_ == Screen::Finish) target = Screen::Server;
  } else if (shownPage_ == Screen::Dump) {
    target = Screen::Sheets;
  }
  GoToPage(target);
}

void Navigation::Next() {
  if (shownPage_ == Screen::Finish) return;  // the button is disabled there
  const Verdict verdict = pages_[Index(shownPage_)]->MayGoOn();
  if (!verdict.goOn) {
    if (!verdict.why.empty()) messenger_.Show(verdict.why, MessageIcon::Warning, MessageButtons::Ok);
    // The focus moves after the warning is closed, onto the control the page named.
    if (verdict.focus) verdict.focus->setFocus();
    return;
  }

  const Destination destination = destination_();
  // By default the target is the next page by index; on the server route Server jumps to Finish,
  // and on the dump route Sheets jumps to Dump.
  auto target = static_cast<Screen>(Index(shownPage_) + 1);
  if (destination == Destination::MySql) {
    if (shownPage_ == Screen::Server) target = Screen::Finish;
  } else if (shownPage_ == Screen::Sheets) {
    target = Screen::Dump;
  }
  // Arrive runs on the target page before GoToPage shows it.
  pages_[Index(target)]->Arrive(destination);
  GoToPage(target);
}

}  // namespace tabulift::wizard
