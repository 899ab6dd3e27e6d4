/*
 * Checks that SpooledInput copies a descriptor's bytes into a file made under TMPDIR, and that the
 * text reader then treats that copy as an ordinary file. ScopedTmpDir points TMPDIR at a folder
 * the test owns. An empty folder after the copy shows the file no longer has a name there, while
 * Path still reaches it. A folder that does not exist must end in an Error that names it.
 */
#include "sources/SpooledInput.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/Error.h"
#include "sources/SourceKind.h"
#include "support/Recording.h"
#include "support/TempFolder.h"

using namespace tabulift;
namespace fs = std::filesystem;

namespace {

// TMPDIR set to a folder for as long as it lives.
class ScopedTmpDir {
 public:
  // Keeps any earlier TMPDIR so the destructor can put it back; the last argument of setenv makes
  // it overwrite.
  explicit ScopedTmpDir(const fs::path& dir) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  // Restores or removes TMPDIR so that tests run later in the same process make their files where
  // they did before.
  ~ScopedTmpDir() {
    if (old_)
      setenv("TMPDIR", old_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> old_;
};

}  // namespace

TEST(SpooledInput, AStreamIsKeptPrivatelyReadTwiceAndLeavesNoFile) {
  test_support::TempFolder tmp;
  ScopedTmpDir scoped(tmp.Dir());
  // More than the copy buffer, written by another thread as a pipe's writer does.
  std::string text = "id,name\n";
  for (int i = 0; i < 60000; ++i) text += std::to_string(i) + ",name " + std::to_string(i) + "\n";
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // A pipe holds only a limited amount, so writing all 60,000 rows on this thread before reading
  // would block. The writer runs while the constructor drains the pipe, and closing its end gives
  // the end of input the copy waits for.
  std::thread writer([&] {
    for (size_t done = 0; done < text.size();) {
      const ssize_t put = write(pipeFds[1], text.data() + done, text.size() - done);
      if (put <= 0) break;
      done += static_cast<size_t>(put);
    }
    close(pipeFds[1]);
  });
  SpooledInput spool(pipeFds[0]);
  writer.join();
  close(pipeFds[0]);

  EXPECT_EQ(spool.Bytes(), text.size());
  // Gone from its folder at once, and only its owner could have opened it.
  EXPECT_TRUE(fs::is_empty(tmp.Dir()));
  struct stat st {};
  ASSERT_EQ(stat(spool.Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(S_ISREG(st.st_mode));

  // A regular file to the text reader, read to the end twice.
  test_support::RecordingMessenger messenger;
  auto source = MakeSource(SourceKind::Csv, messenger);
  source->SetFileName(spool.Path());
  source->SetDelimiter(",");
  source->SetUseFirstLineForColumnNames(true);
  ASSERT_EQ(DetectSourceKind(spool.Path()), SourceKind::Csv);
  const RecordSetArray sets = source->GetSourceRecordSets();
  ASSERT_EQ(sets.size(), 1u);
  ASSERT_TRUE(sets[0]) << (messenger.messages.empty() ? "" : messenger.messages[0].text);
  EXPECT_EQ(sets[0]->RecordCount(), 60000);
  sets[0]->MoveFirst();
  int64_t rows = 0;
  std::string last;
  for (; !sets[0]->Eof(); sets[0]->MoveNext(), ++rows) last = std::string(sets[0]->Fields(1).Value.text);
  EXPECT_EQ(rows, 60000);
  EXPECT_EQ(last, "name 59999");
}

TEST(SpooledInput, AFolderThatCannotHoldTheCopyIsSaid) {
  ScopedTmpDir scoped("/nonexistent-tabulift-folder");
  try {
    SpooledInput spool(STDIN_FILENO);
    FAIL() << "made a copy in a missing folder";
  } catch (const Error& e) {
    EXPECT_NE(
        e.Description().find("The temporary file for standard input cannot be made in /nonexistent-tabulift-folder"),
        std::string::npos)
        << e.Description();
  }
}
