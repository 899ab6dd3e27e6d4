#include "common/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/Error.h"

namespace tabulift {

namespace {

[[noreturn]] void ThrowErrno(int err, const std::string& what, const std::string& path) {
  throw Error(err, "OutputFile", what + " '" + path + "': " + std::strerror(err));
}

}  // namespace

OutputFile::~OutputFile() {
  if (fd_ >= 0) {
    try {
      Flush();  // lines already built stay in the file
    } catch (...) {
    }
    ::close(fd_);
  }
}

void OutputFile::Open(const std::string& path) {
  if (fd_ >= 0) Close();
  path_ = path;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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
  if (::close(fd) != 0) ThrowErrno(errno, "Cannot finish writing the file", path_);
}

}  // namespace tabulift
