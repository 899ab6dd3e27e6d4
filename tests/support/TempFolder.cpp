/*
 * Test scaffolding for files and the environment: a unique folder made by mkdtemp and removed with
 * its contents on destruction, a HOME override restored or unset at scope end, and a whole-file
 * reader.
 */
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tabulift::test_support {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tabulift-XXXXXX").string();
  // mkdtemp fills in the XXXXXX of pattern itself, so pattern then names the folder; a failure
  // only records a test failure.
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "no temporary folder: " << pattern;
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const {
  const std::string file = Path(name);
  std::ofstream out(file, std::ios::binary);
  out << bytes;
  if (!out) ADD_FAILURE() << "cannot write " << file;
  return file;
}

ScopedHome::ScopedHome(const std::filesystem::path& home) {
  // An unset HOME leaves old_ empty, so the destructor unsets HOME instead of restoring a value.
  if (const char* old = std::getenv("HOME")) old_ = old;
  ::setenv("HOME", home.c_str(), 1);
}

ScopedHome::~ScopedHome() {
  if (old_)
    ::setenv("HOME", old_->c_str(), 1);
  else
    ::unsetenv("HOME");
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tabulift::test_support
