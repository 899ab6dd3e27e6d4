#include "wizard/DriverRegistration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "common/OutputFile.h"

#ifndef TABULIFT_ODBC_DRIVER_DIR
#define TABULIFT_ODBC_DRIVER_DIR "/usr/lib/odbc"
#endif

namespace tabulift::wizard {

namespace {

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// "[name]" gives name; anything else is not a section header.
bool SectionName(const std::string& line, std::string& name) {
  const std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  name = Trim(t.substr(1, t.size() - 2));
  return true;
}

// Replaces the file by writing a sibling and renaming it over, so a failed
// write never leaves half a configuration behind. The sibling gets a name
// nobody can know or prepare in advance: this may run as root in /etc.
void ReplaceFile(const std::filesystem::path& file, const std::string& content) {
  struct stat old;
  if (::stat(file.c_str(), &old) != 0) return;
  std::string temp;
  const int fd = CreateBeside(file.string(), ".tabulift-", temp);
  if (fd < 0) return;
  bool ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  for (size_t done = 0; ok && done < content.size();) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) ::unlink(temp.c_str());
}

}  // namespace

std::filesystem::path OdbcInstIniPath() {
  const char* folder = std::getenv("ODBCSYSINI");
  return std::filesystem::path(folder && *folder ? folder : "/etc") / "odbcinst.ini";
}

std::string DefaultDriverLibrary() { return std::string(TABULIFT_ODBC_DRIVER_DIR) + "/libmyodbc3.so"; }

void CheckDriverRegistration(const std::filesystem::path& iniFile, const std::string& driverLibrary) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(iniFile, ec)) return;
  std::ifstream in(iniFile, std::ios::binary);
  if (!in) return;
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string content = buffer.str();
  const std::string eol = content.find("\r\n") != std::string::npos ? "\r\n" : "\n";

  std::vector<std::string> lines;
  std::string line;
  std::istringstream reader(content);
  while (std::getline(reader, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }

  // Find the section and, within it, the Driver entry.
  size_t section = lines.size();
  size_t sectionEnd = lines.size();
  size_t driverLine = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (SectionName(lines[i], name)) {
      if (section != lines.size()) {
        sectionEnd = i;
        break;
      }
      if (name == kMySqlDriverName) section = i;
      continue;
    }
    if (section == lines.size()) continue;
    const std::string t = Trim(lines[i]);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    const auto eq = t.find('=');
    if (eq == std::string::npos || !EqualsIgnoringCase(Trim(t.substr(0, eq)), "Driver")) continue;
    if (!Trim(t.substr(eq + 1)).empty()) return;  // registered already
    driverLine = i;
    break;
  }
  if (section == lines.size()) return;

  const std::string entry = "Driver=" + driverLibrary;
  if (driverLine != lines.size()) {
    lines[driverLine] = entry;
  } else {
    // After the section's last entry, before the blank lines that part it from the next.
    size_t at = sectionEnd;
    while (at > section + 1 && Trim(lines[at - 1]).empty()) --at;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
  }

  std::string out;
  for (const std::string& l : lines) out += l + eol;
  if (!content.empty() && content.back() != '\n' && out.size() >= eol.size()) out.resize(out.size() - eol.size());
  // Write through a symbolic link, not over it.
  const auto target = std::filesystem::canonical(iniFile, ec);
  if (!ec) ReplaceFile(target, out);
}

}  // namespace tabulift::wizard
