#include "common/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "support/TempFolder.h"

using namespace tabulift;
namespace fs = std::filesystem;

namespace {

class OutputFileTest : public ::testing::Test {
 protected:
  static void WriteBytes(const fs::path& p, size_t size) {
    std::ofstream(p, std::ios::binary) << std::string(size, 'x');
  }
  static void Write(const fs::path& p, const std::string& text) {
    OutputFile out;
    out.Open(p.string());
    out.Buffer() = text;
    out.Close();
  }

  // The names in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.Dir())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static mode_t Mode(const fs::path& p) {
    struct stat st;
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
  }

  test_support::TempFolder dir_;
};

// Large and small old files, one with a mode of its own: the new content
// takes the old one's place with its mode, and nothing else is left.
TEST_F(OutputFileTest, ReplacesAnOldFileKeepingItsMode) {
  for (size_t oldSize : {size_t{100}, size_t{9} << 20}) {
    SCOPED_TRACE(oldSize);
    const fs::path p = dir_ / "dump.sql";
    WriteBytes(p, oldSize);
    ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
    Write(p, "INSERT 1;\r\n");
    EXPECT_EQ(test_support::ReadFile(p), "INSERT 1;\r\n");
    EXPECT_EQ(Mode(p), 0640u);
    EXPECT_EQ(Names(), std::vector<std::string>{"dump.sql"});
    fs::remove(p);
  }
  // A new file gets the mode a file created here would get.
  const mode_t mask = ::umask(027);
  Write(dir_ / "new.sql", "x");
  ::umask(mask);
  EXPECT_EQ(Mode(dir_ / "new.sql"), 0640u);
}

// Until Close the path keeps what it held, and a file given up leaves it so:
// the lines written are kept under the incomplete name, with the mode the
// finished file would have had.
TEST_F(OutputFileTest, AFileGivenUpLeavesThePathAsItWas) {
  const fs::path p = dir_ / "dump.sql";
  std::ofstream(p, std::ios::binary) << "earlier good dump";
  ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
  {
    OutputFile out;
    out.Open(p.string());
    out.Buffer() = "INSERT 1;\r\n";
    out.Flush();
    out.Buffer() = "INSERT 2;\r\n";
    EXPECT_EQ(test_support::ReadFile(p), "earlier good dump");
    EXPECT_EQ(out.Abandon(), IncompleteName(p.string()));
  }
  EXPECT_EQ(test_support::ReadFile(p), "earlier good dump");
  EXPECT_EQ(test_support::ReadFile(IncompleteName(p.string())), "INSERT 1;\r\nINSERT 2;\r\n");
  EXPECT_EQ(Mode(IncompleteName(p.string())), 0640u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"dump.sql", "dump.sql.incomplete"}));

  // A file still open when it goes is given up the same way.
  {
    OutputFile out;
    out.Open(p.string());
    out.Buffer() = "INSERT 3;\r\n";
  }
  EXPECT_EQ(test_support::ReadFile(p), "earlier good dump");
  EXPECT_EQ(test_support::ReadFile(IncompleteName(p.string())), "INSERT 3;\r\n");
}

// A symbolic link stays a link and its target takes the content; a second
// hard link keeps the old content, as after any replacement by rename.
TEST_F(OutputFileTest, FollowsSymbolicLinksAndReplacesOneHardLink) {
  const fs::path target = dir_ / "target.sql", hard = dir_ / "hard.sql", soft = dir_ / "soft.sql";
  std::ofstream(target, std::ios::binary) << "old";
  fs::create_symlink(target, soft);
  Write(soft, "two");
  EXPECT_TRUE(fs::is_symlink(soft));
  EXPECT_EQ(test_support::ReadFile(target), "two");

  fs::create_hard_link(target, hard);
  Write(hard, "three");
  EXPECT_EQ(test_support::ReadFile(hard), "three");
  EXPECT_EQ(test_support::ReadFile(target), "two");
  EXPECT_EQ(Names(), (std::vector<std::string>{"hard.sql", "soft.sql", "target.sql"}));
}

// Something other than a plain file is written as it is: a device is never
// replaced, and its lines are "kept" in it.
TEST_F(OutputFileTest, WritesDevicesInPlace) {
  OutputFile out;
  out.Open("/dev/null");
  out.Buffer() = "INSERT 1;\r\n";
  EXPECT_EQ(out.Abandon(), "/dev/null");
  Write("/dev/null", "x");
  struct stat st;
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(SameFile, ANameAndItsLinksAreOneFileByDeviceAndInode) {
  test_support::TempFolder dir;
  const std::string a = dir.Write("a.csv", "x"), b = dir.Write("b.csv", "x");
  fs::create_hard_link(a, dir / "hard.csv");
  fs::create_symlink(a, dir / "soft.csv");
  EXPECT_TRUE(SameFile(a, a));
  EXPECT_TRUE(SameFile(a, dir.Path("hard.csv")));
  EXPECT_TRUE(SameFile(dir.Path("soft.csv"), a));
  EXPECT_TRUE(SameFile(a, (dir.Dir() / "." / "a.csv").string()));
  EXPECT_FALSE(SameFile(a, b));  // equal content is not the same file
  EXPECT_FALSE(SameFile(a, dir.Path("missing.csv")));
}

}  // namespace
