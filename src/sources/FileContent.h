#pragma once

#include <string>
#include <string_view>

namespace tabulift {

// .xls, .xlsx, .xlsm, .xlsb, .ods or .fods, in any letter case: names that promise a
// workbook, whatever the file holds.
bool HasWorkbookExtension(std::string_view path);

// What the first bytes of a file show it to be, in words for a message, with
// what the user can do about it when it is not what its name says.
struct ContentDescription {
  std::string what;    // "an Excel 2003 XML spreadsheet"
  std::string advice;  // "open it in a spreadsheet program and save it as .xlsx"
};
ContentDescription DescribeContent(std::string_view head);

}  // namespace tabulift
