#pragma once

#include <string>

namespace tabulift::wizard {

// What the help window shows for a page.
struct HelpContent {
  std::string caption;
  // Paragraphs, each followed by an empty line (CR LF line breaks).
  std::string text;
};

// The help for the page on screen; on page 2 the Overwrite and Merge
// paragraphs are there only for the destination "MySQL".
HelpContent BuildHelpContent(int page, bool destinationIsMySql);

}  // namespace tabulift::wizard
