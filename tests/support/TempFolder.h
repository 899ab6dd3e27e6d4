#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tabulift::test_support {

// A fresh folder of its own under the system's temporary folder, removed
// with everything in it when the test is over.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Dir() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }
  // Writes the bytes as they are to a file of the folder; returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

// HOME set to a folder for as long as it lives, so that a user's own files
// there (~/.my.cnf) stay out of a test; the old value comes back after.
class ScopedHome {
 public:
  explicit ScopedHome(const std::filesystem::path& home);
  ~ScopedHome();
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

 private:
  std::optional<std::string> old_;
};

// Every byte of a file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace tabulift::test_support
