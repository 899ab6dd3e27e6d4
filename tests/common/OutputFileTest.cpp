#include "common/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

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

  test_support::TempFolder dir_;
};

// Large and small old files, one with a mode of its own: the result is as if
// the file had been truncated, and nothing else is left in the folder.
TEST_F(OutputFileTest, ReplacesAnOldFileLikeTruncatingIt) {
  for (size_t oldSize : {size_t{100}, size_t{9} << 20}) {
    SCOPED_TRACE(oldSize);
    const fs::path p = dir_ / "dump.sql";
    WriteBytes(p, oldSize);
    ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
    Write(p, "INSERT 1;\r\n");
    EXPECT_EQ(test_support::ReadFile(p), "INSERT 1;\r\n");
    struct stat st;
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Dir()), fs::directory_iterator()), 1);
    fs::remove(p);
  }
}

// A file with a second name, or reached through a symbolic link, is written
// in place, so the other name and the link see the new content.
TEST_F(OutputFileTest, WritesThroughHardAndSymbolicLinks) {
  const fs::path target = dir_ / "target.sql", hard = dir_ / "hard.sql", soft = dir_ / "soft.sql";
  WriteBytes(target, size_t{9} << 20);
  fs::create_hard_link(target, hard);
  Write(hard, "one");
  EXPECT_EQ(test_support::ReadFile(target), "one");

  fs::remove(hard);
  WriteBytes(target, size_t{9} << 20);
  fs::create_symlink(target, soft);
  Write(soft, "two");
  EXPECT_TRUE(fs::is_symlink(soft));
  EXPECT_EQ(test_support::ReadFile(target), "two");
}

}  // namespace
