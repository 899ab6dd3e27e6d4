#include "common/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "common/Error.h"

namespace tabulift {

namespace {

// Smaller files are truncated as usual: it costs little.
constexpr off_t kReplaceFromSize = 8 << 20;

[[noreturn]] void ThrowErrno(int err, const std::string& what, const std::string& path) {
  throw Error(err, "OutputFile", what + " '" + path + "': " + std::strerror(err));
}

}  // namespace

int CreateBeside(const std::string& path, const std::string& tag, std::string& created) {
  std::string name = path + tag + "XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) created = std::move(name);
  return fd;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) {
    try {
      Flush();  // lines already built stay in the file
    } catch (...) {
    }
    ::close(fd_);
  }
  WaitForRemoval();
}

void OutputFile::WaitForRemoval() {
  if (removal_.joinable()) removal_.join();
}

int OutputFile::ReplaceOldFile() {
  // Only a large plain file of this user and group with no other name and no
  // extended attributes (ACLs, labels): the new file then differs from a
  // truncated one in nothing but its inode number.
  struct stat old;
  if (::lstat(path_.c_str(), &old) != 0 || !S_ISREG(old.st_mode) || old.st_nlink != 1 || old.st_uid != ::geteuid() ||
      old.st_gid != ::getegid() || old.st_size < kReplaceFromSize || ::llistxattr(path_.c_str(), nullptr, 0) != 0)
    return -1;
  const std::string aside = path_ + ".old-" + std::to_string(::getpid());
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0) return -1;
  int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 || ::fchmod(fd, old.st_mode & 07777) != 0) {
    if (fd >= 0) {
      ::close(fd);
      ::unlink(path_.c_str());
    }
    if (::rename(aside.c_str(), path_.c_str()) != 0) ::unlink(aside.c_str());  // else truncated below
    return -1;
  }
  try {
    removal_ = std::thread([aside] { ::unlink(aside.c_str()); });
  } catch (const std::system_error&) {
    ::unlink(aside.c_str());
  }
  return fd;
}

void OutputFile::Open(const std::string& path) {
  if (fd_ >= 0) Close();
  path_ = path;
  WaitForRemoval();
  int fd = ReplaceOldFile();
  if (fd < 0) fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) ThrowErrno(errno, "Cannot create the file", path);
  fd_ = fd;
  buffer_.clear();
  buffer_.reserve(kFlushSize + (kFlushSize >> 2));
}

void OutputFile::Flush() {
  size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      buffer_.erase(0, done);
      ThrowErrno(err, "Cannot write to the file", path_);
    }
    done += static_cast<size_t>(n);
  }
  buffer_.clear();
}

void OutputFile::Close() {
  if (fd_ < 0) return;
  Flush();
  int fd = fd_;
  fd_ = -1;
  WaitForRemoval();
  if (::close(fd) != 0) ThrowErrno(errno, "Cannot finish writing the file", path_);
}

}  // namespace tabulift
