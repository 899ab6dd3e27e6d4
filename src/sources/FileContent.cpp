/*
 * Tells from a file's first bytes what the file holds, for messages when it is not what its name
 * or chosen source kind says. Workbook containers are recognised by leading signature bytes and
 * older Excel files by a record header. Markup is recognised by tag prefixes in a lowercased ASCII
 * skeleton of the head. Zero bytes outside UTF-16 mean binary; anything else is taken as delimited
 * text.
 */
#include "sources/FileContent.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tabulift {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast keeps bytes above 0x7F from reaching tolower as negative values.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The head as ASCII to look for markup in: UTF-16 loses its zero bytes, and
// a byte order mark and leading blanks go.
bool HasUtf16Mark(std::string_view head) { return head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF"); }

std::string Skeleton(std::string_view head) {
  std::string text;
  if (HasUtf16Mark(head)) {
    // Dropping every zero byte turns ASCII held as UTF-16, in either byte order, into plain ASCII
    // to match tags against.
    for (char c : head.substr(2))
      if (c != '\0') text += c;
  } else {
    text = head.starts_with("\xEF\xBB\xBF") ? head.substr(3) : head;
  }
  size_t start = text.find_first_not_of(" \t\r\n");
  // The skeleton is lowercased, so the tags and the Excel markers below are written in lowercase.
  return Lower(start == std::string::npos ? std::string() : text.substr(start));
}

bool IsBiff2To4(std::string_view head) {
  // The BOF record: 0x0009, 0x0209 or 0x0409, then a short length.
  if (head.size() < 4 || head[0] != 0x09 || (head[1] != 0x00 && head[1] != 0x02 && head[1] != 0x04)) return false;
  // Bytes 2 and 3 hold the record length, low byte first.
  unsigned length = static_cast<unsigned char>(head[2]) | (static_cast<unsigned char>(head[3]) << 8);
  return length >= 4 && length <= 16;
}

const char* const kResave = "open it in a spreadsheet program and save it as .xlsx, or as .csv to read it as text";

}  // namespace

bool HasWorkbookExtension(std::string_view path) {
  // This finds the last dot, slash or backslash. A dot only in a directory name, as in
  // "old.xls/data", gives false.
  size_t dot = path.find_last_of("./\\");
  if (dot == std::string_view::npos || path[dot] != '.') return false;
  static constexpr std::array<std::string_view, 6> kExtensions = {".xls", ".xlsx", ".xlsm", ".xlsb", ".ods", ".fods"};
  std::string extension = Lower(path.substr(dot));
  return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

ContentDescription DescribeContent(std::string_view head) {
  if (head.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
    return {"an Excel workbook (a compound document)", "choose Excel as the kind of source"};
  if (head.starts_with(std::string_view("PK\3\4", 4)))
    return {"a zip container, as .xlsx and .ods workbooks are", "choose Excel as the kind of source"};
  if (IsBiff2To4(head)) return {"an Excel 2.x, 3.0 or 4.0 workbook (BIFF2 to BIFF4)", kResave};
  const std::string text = Skeleton(head);
  if (text.starts_with("<?xml") || text.starts_with("<workbook")) {
    if (text.find("urn:schemas-microsoft-com:office:spreadsheet") != std::string::npos ||
        text.find("<?mso-application progid=\"excel.sheet\"?>") != std::string::npos)
      return {"an Excel 2003 XML spreadsheet", kResave};
    return {"an XML document", kResave};
  }
  for (const char* tag : {"<!doctype html", "<html", "<table", "<head", "<body", "<meta", "<!--"})
    if (text.starts_with(tag)) return {"a web page (HTML)", kResave};
  if (text.starts_with("mime-version:")) return {"a web archive (MHTML)", kResave};
  // UTF-16 text holds zero bytes of its own, so a zero byte means binary only when the file has no
  // UTF-16 mark.
  if (!HasUtf16Mark(head) && head.find('\0') != std::string_view::npos) return {"binary data", kResave};
  return {"delimited text", "rename it to .csv to read it as delimited text"};
}

}  // namespace tabulift
