#pragma once

#include <QString>

namespace tabulift::wizard {

// Renders every page of the wizard, and the help window of page 2, to PNG
// files in `folder` (wizard-page-0.png ... wizard-page-5.png,
// wizard-help-2.png), with made-up sample data on the pages; then the last
// page after a real dump of that data into a scratch file
// (wizard-page-5-done.png) and the message that lists tables not stored
// whole (wizard-summary.png). Works on the offscreen platform. Returns the
// process exit code.
int RenderScreenshots(const QString& folder);

}  // namespace tabulift::wizard
