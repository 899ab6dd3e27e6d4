#pragma once

#include <QString>

namespace tabulift::wizard {

// Renders every page of the wizard, and the help window of page 2, to PNG
// files in `folder` (wizard-page-0.png ... wizard-page-5.png,
// wizard-help-2.png), with made-up sample data on the pages; the last page
// during a run, alone and under the stop question (wizard-page-5-running.png,
// wizard-stop-question.png), and under the question before an overwrite
// (wizard-overwrite-question.png); then the last page after a real dump of
// that data into a scratch file (wizard-page-5-done.png) and the message that
// lists tables not stored whole (wizard-summary.png); page 2's Columns dialog
// and page 1's reading options (wizard-columns.png, wizard-reading-options.png). Works on the offscreen platform.
// Returns the process exit code.
int RenderScreenshots(const QString& folder);

}  // namespace tabulift::wizard
