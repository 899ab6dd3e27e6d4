/*
 * Tests CheckDriverRegistration, which sets the Driver entry of the [MySQL ODBC 3.51 Driver]
 * section in an odbcinst.ini to a library path when that entry is missing or blank. Beside a table
 * of file contents before and after, the tests check that unusable paths are left alone, that
 * links and permissions survive, that planted links are not followed, where the file is looked
 * for, and that opening the wizard does it silently.
 */
#include "wizard/DriverRegistration.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "FakeSources.h"
#include "ScriptedDialogs.h"
#include "wizard/frmWizard.h"

using namespace tabulift::wizard;
namespace fs = std::filesystem;

namespace {

// Only a path string written into the ini; the tests never load it.
const std::string kLib = "/usr/lib/x86_64-linux-gnu/odbc/libmyodbc3.so";

// Reads in binary so CR LF line ends survive the comparison; gives an empty string when the file
// cannot be opened.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // Remembers any previous value so the destructor can put it back, or unset the variable if there
  // was none.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Points at the caller's string, which must outlive the object; the string literals used here
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(DriverRegistration, FillsOnlyAMissingOrEmptyDriverOfThatSection) {
  struct Case {
    const char* name;
    std::string before, after;
  };
  // A neighbouring section that must come through unchanged in every case.
  const std::string other = "[MariaDB Unicode]\nDriver=libmaodbc.so\nDescription=MariaDB\n";
  // Only a missing or blank Driver in the named section changes: spaces inside the brackets still
  // match but another letter case does not, the key matches in any case, a commented ;Driver line
  // is ignored, and a missing line goes after the section's last entry, ahead of any blank line.
  const Case cases[] = {
      {"registered already", "[MySQL ODBC 3.51 Driver]\nDriver=/opt/my.so\nSetup=\n",
       "[MySQL ODBC 3.51 Driver]\nDriver=/opt/my.so\nSetup=\n"},
      {"empty value",
       other + "\n[MySQL ODBC 3.51 Driver]\nDescription=old\nDriver =  \nSetup=/x.so\n\n[Other]\nDriver=\n",
       other + "\n[MySQL ODBC 3.51 Driver]\nDescription=old\nDriver=" + kLib + "\nSetup=/x.so\n\n[Other]\nDriver=\n"},
      {"missing value, section in the middle", "[MySQL ODBC 3.51 Driver]\nDescription=old\n\n" + other,
       "[MySQL ODBC 3.51 Driver]\nDescription=old\nDriver=" + kLib + "\n\n" + other},
      {"missing value, last section without final line break", other + "[MySQL ODBC 3.51 Driver]",
       other + "[MySQL ODBC 3.51 Driver]\nDriver=" + kLib},
      {"key in other case, commented entry", "[ MySQL ODBC 3.51 Driver ]\n;Driver=/old.so\nDRIVER=\n",
       "[ MySQL ODBC 3.51 Driver ]\n;Driver=/old.so\nDriver=" + kLib + "\n"},
      {"CR LF kept", "[MySQL ODBC 3.51 Driver]\r\nDriver=\r\n", "[MySQL ODBC 3.51 Driver]\r\nDriver=" + kLib + "\r\n"},
      {"no such section", other, other},
      {"section name differs in case", "[mysql odbc 3.51 driver]\nDriver=\n", "[mysql odbc 3.51 driver]\nDriver=\n"},
      {"empty file", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder per case, so the count below sees only this case's file.
    QTemporaryDir dir;
    const fs::path ini = fs::path(dir.path().toStdString()) / "odbcinst.ini";
    WriteAll(ini, c.before);
    CheckDriverRegistration(ini, kLib);
    EXPECT_EQ(ReadAll(ini), c.after);
    // Exactly one entry means no temporary or backup file was left next to the ini.
    EXPECT_EQ(std::distance(fs::directory_iterator(ini.parent_path()), fs::directory_iterator()), 1)
        << "no file left beside it";
  }
}

TEST(DriverRegistration, CreatesNothingAndStaysSilentWhenItCannotWork) {
  QTemporaryDir dir;
  const fs::path folder = dir.path().toStdString();
  // Each call must return quietly: a missing file, a missing folder and a folder in the file's
  // place all stay as they were.
  CheckDriverRegistration(folder / "odbcinst.ini", kLib);
  EXPECT_FALSE(fs::exists(folder / "odbcinst.ini"));
  CheckDriverRegistration(folder / "missing" / "odbcinst.ini", kLib);
  EXPECT_FALSE(fs::exists(folder / "missing"));
  fs::create_directory(folder / "odbcinst.ini");  // not a file
  CheckDriverRegistration(folder / "odbcinst.ini", kLib);
  EXPECT_TRUE(fs::is_directory(folder / "odbcinst.ini"));
}

TEST(DriverRegistration, WritesThroughASymbolicLinkAndKeepsPermissions) {
  QTemporaryDir dir;
  const fs::path folder = dir.path().toStdString();
  fs::create_directory(folder / "real");
  WriteAll(folder / "real" / "odbcinst.ini", "[MySQL ODBC 3.51 Driver]\nDriver=\n");
  // Permissions 0640 are not the default, so a rewrite that reset them would show.
  fs::permissions(folder / "real" / "odbcinst.ini",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The ini is reached through a link; writing must change the target and leave the link a link.
  fs::create_symlink(folder / "real" / "odbcinst.ini", folder / "odbcinst.ini");
  CheckDriverRegistration(folder / "odbcinst.ini", kLib);
  EXPECT_TRUE(fs::is_symlink(folder / "odbcinst.ini"));
  EXPECT_EQ(ReadAll(folder / "real" / "odbcinst.ini"), "[MySQL ODBC 3.51 Driver]\nDriver=" + kLib + "\n");
  EXPECT_EQ(fs::status(folder / "real" / "odbcinst.ini").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(DriverRegistration, ALinkPlantedWhereTheNewFileGoesIsNotFollowed) {
  QTemporaryDir dir;
  const fs::path folder = dir.path().toStdString();
  WriteAll(folder / "odbcinst.ini", "[MySQL ODBC 3.51 Driver]\nDriver=\n");
  WriteAll(folder / "victim", "precious\n");
  // Names a writer of the sibling file might choose; none may lead to the victim.
  for (const char* planted : {"odbcinst.ini.tabulift-new", "odbcinst.ini.tmp", "odbcinst.ini.new", "odbcinst.ini~"})
    fs::create_symlink(folder / "victim", folder / planted);
  CheckDriverRegistration(folder / "odbcinst.ini", kLib);
  EXPECT_EQ(ReadAll(folder / "odbcinst.ini"), "[MySQL ODBC 3.51 Driver]\nDriver=" + kLib + "\n");
  // The ini stays a plain file, not swapped for one of the planted links.
  EXPECT_FALSE(fs::is_symlink(folder / "odbcinst.ini"));
  EXPECT_EQ(ReadAll(folder / "victim"), "precious\n");
  // Six entries: the ini, the victim and the four planted links, so nothing new appeared.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 6) << "no file left beside it";
}

TEST(DriverRegistration, LooksInTheFolderOdbcsysiniNamesElseInEtc) {
  {
    ScopedEnv env("ODBCSYSINI", "/tmp/odbc-here");
    EXPECT_EQ(OdbcInstIniPath(), fs::path("/tmp/odbc-here/odbcinst.ini"));
  }
  {
    // An empty ODBCSYSINI counts as unset and falls back to /etc.
    ScopedEnv env("ODBCSYSINI", "");
    EXPECT_EQ(OdbcInstIniPath(), fs::path("/etc/odbcinst.ini"));
  }
  // Only the tail is fixed; the folder before /odbc may vary.
  EXPECT_TRUE(DefaultDriverLibrary().ends_with("/odbc/libmyodbc3.so")) << DefaultDriverLibrary();
}

TEST(DriverRegistration, RunsWhenTheWizardOpens) {
  QTemporaryDir dir;
  const fs::path ini = fs::path(dir.path().toStdString()) / "odbcinst.ini";
  WriteAll(ini, "[MySQL ODBC 3.51 Driver]\nDriver=\n");
  ScopedEnv env("ODBCSYSINI", dir.path().toStdString());
  fakes::ScriptedDialogs dialogs;
  fakes::FakeWorld world;
  // Building the window alone must fill the ini, with no message shown and the intro screen still
  // current.
  frmWizard wizard(dialogs, fakes::FakeFactory(world));
  EXPECT_EQ(ReadAll(ini), "[MySQL ODBC 3.51 Driver]\nDriver=" + DefaultDriverLibrary() + "\n");
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(wizard.currentScreen(), Screen::Intro);
}
