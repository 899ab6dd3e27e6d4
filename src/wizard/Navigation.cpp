#include "wizard/Navigation.h"

#include "common/Trimmed.h"

namespace tabulift::wizard {

void Navigation::Start() {
  host_.SetNavButtonEnabled(NavButton::Back, false);
  finishAllowed_ = false;
  for (int page = 0; page < kPageCount; ++page) host_.MovePageOutOfSight(page);
  GoToPage(0);
  host_.MovePageIntoView(0);
}

void Navigation::GoToPage(int page) {
  currentScreen_ = page;
  if (page == 4) finishAllowed_ = false;
  if (page == 5) finishAllowed_ = true;
  host_.SetPageEnabled(shownPage_, false);
  host_.MovePageIntoView(page);
  if (page != shownPage_) host_.MovePageOutOfSight(shownPage_);
  host_.SetPageEnabled(page, true);
  UpdateNavButtons(page);
  MarkCurrentStep(page);
}

void Navigation::UpdateNavButtons(int page) {
  shownPage_ = page;
  host_.SetNavButtonEnabled(NavButton::Back, page != 0);
  host_.SetNavButtonEnabled(NavButton::Next, page != 5);
  host_.SetNavButtonEnabled(NavButton::Finish, finishAllowed_);
}

int Navigation::LitStep(int page) {
  if (page == 4) return 3;
  if (page == 5) return 4;
  return page;
}

void Navigation::MarkCurrentStep(int page) {
  const int lit = LitStep(page);
  for (int step = 0; step < kStepCount; ++step) {
    host_.SetStepLit(step, step == lit);
    host_.ProcessPendingEvents();
  }
}

void Navigation::Back() {
  if (shownPage_ <= 0) return;  // the button is disabled there
  int target = shownPage_ - 1;
  if (host_.DestinationIsMySql()) {
    if (shownPage_ == 5) target = 3;
  } else if (shownPage_ == 4) {
    target = 2;
  }
  GoToPage(target);
}

void Navigation::Next() {
  if (shownPage_ >= kPageCount - 1) return;  // the button is disabled there
  switch (shownPage_) {
    case 1:
      if (host_.SourceFileEmpty()) {
        Warn(kBrowseForFile);
        return;
      }
      if (!host_.LoadSheetPage()) return;
      break;
    case 2: {
      bool anyChecked = false;
      for (int row = 0; row < host_.SheetCount(); ++row) {
        if (host_.SheetChecked(row)) anyChecked = true;
      }
      if (!anyChecked) {
        Warn(kSelectSheet);
        return;
      }
      break;
    }
    case 4:
      if (host_.DumpFileEmpty()) {
        Warn(kBrowseForDestination);
        host_.FocusDumpFile();
        return;
      }
      if (host_.CreateDatabaseChecked() && Trimmed(host_.DumpDatabaseName()).empty()) {
        Warn(kEnterDatabaseName);
        host_.FocusCreateDatabaseCheck();
        return;
      }
      break;
    default:
      break;
  }

  int target = shownPage_ + 1;
  if (host_.DestinationIsMySql()) {
    if (shownPage_ == 3) {
      if (host_.ConnectEnabled()) {
        Warn(kConnectFirst);
        return;
      }
      target = 5;
    }
    host_.SetTableExistsFrameVisible(true);
  } else {
    if (shownPage_ == 2) target = 4;
    host_.SetTableExistsFrameVisible(false);
  }
  GoToPage(target);
}

void Navigation::Warn(const char* text) { messenger_.Show(text, MessageIcon::Warning, MessageButtons::Ok); }

}  // namespace tabulift::wizard
