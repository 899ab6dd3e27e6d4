#include "common/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include <zlib.h>

#include "common/Error.h"

namespace tabulift {

namespace {

// A replaced file at least this large is removed on a second thread: freeing
// its blocks takes long enough to be felt on common file systems.
constexpr off_t kRemoveApartFromSize = 8 << 20;

[[noreturn]] void ThrowErrno(int err, const std::string& what, const std::string& path) {
  throw Error(err, "OutputFile", what + " '" + path + "': " + std::strerror(err));
}

// The process's file creation mask, read without changing it (umask() would
// change it for every thread for a moment).
mode_t CreationMask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

// `path` with its symbolic links followed; as given when it is none or leads nowhere.
std::string Followed(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string followed(real);
  std::free(real);
  return followed;
}

}  // namespace

struct OutputFile::Gzip {
  z_stream z{};
  std::string out;
  Gzip() {
    // 15 + 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw Error(ENOMEM, "OutputFile", "Cannot start the gzip compression");
    out.resize(1 << 18);
  }
  ~Gzip() { deflateEnd(&z); }
};

void OutputFile::GzipEnd::operator()(Gzip* gzip) const { delete gzip; }

int CreateBeside(const std::string& path, const std::string& tag, std::string& created) {
  std::string name = path + tag + "XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) created = std::move(name);
  return fd;
}

std::string IncompleteName(const std::string& path) { return path + ".incomplete"; }

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0 || !temp_.empty()) Abandon();
  WaitForRemoval();
}

void OutputFile::WaitForRemoval() {
  if (removal_.joinable()) removal_.join();
}

void OutputFile::Open(const std::string& path, bool gzip) {
  if (fd_ >= 0 || !temp_.empty()) Abandon();
  WaitForRemoval();
  path_ = Followed(path);
  temp_.clear();
  replaces_ = false;
  inPlace_ = false;
  struct stat st;
  const bool exists = ::stat(path_.c_str(), &st) == 0;
  int fd = -1;
  if (exists && !S_ISREG(st.st_mode)) {
    fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) ThrowErrno(errno, "Cannot create the file", path);
    inPlace_ = true;
  } else {
    fd = CreateBeside(path_, ".tabulift-", temp_);
    if (fd < 0) ThrowErrno(errno, "Cannot create the file", path);
    replaces_ = exists;
    if (exists) old_ = st;
    // As the file replaced was, or as a new file made here would be.
    const mode_t mode = exists ? (st.st_mode & 07777) : (0644 & ~CreationMask());
    if (::fchmod(fd, mode) != 0) {
      const int err = errno;
      ::close(fd);
      ::unlink(temp_.c_str());
      temp_.clear();
      ThrowErrno(err, "Cannot create the file", path);
    }
    // Its owner too where this user may give it (root, or a group of its own).
    if (exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(fd, st.st_uid, st.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
      // Neither may be given: the file stays this user's, as a new one would be.
    }
  }
  fd_ = fd;
  gzip_.reset();
  if (gzip) gzip_.reset(new Gzip);
  buffer_.clear();
  buffer_.reserve(kFlushSize + (kFlushSize >> 2));
}

void OutputFile::Write(const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd_, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, "Cannot write to the file", path_);
    }
    done += static_cast<size_t>(n);
  }
}

void OutputFile::Deflate(const char* data, size_t size, bool finish) {
  z_stream& z = gzip_->z;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  z.avail_in = static_cast<uInt>(size);
  int result = Z_OK;
  do {
    z.next_out = reinterpret_cast<Bytef*>(gzip_->out.data());
    z.avail_out = static_cast<uInt>(gzip_->out.size());
    result = deflate(&z, finish ? Z_FINISH : Z_NO_FLUSH);
    if (result == Z_STREAM_ERROR) throw Error(EIO, "OutputFile", "The gzip compression failed for '" + path_ + "'");
    Write(gzip_->out.data(), gzip_->out.size() - z.avail_out);
  } while (z.avail_out == 0 || (finish && result != Z_STREAM_END));
}

void OutputFile::Flush() {
  if (gzip_) {
    if (!buffer_.empty()) Deflate(buffer_.data(), buffer_.size(), false);
    buffer_.clear();
    return;
  }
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
  if (gzip_) {
    Deflate(nullptr, 0, true);
    gzip_.reset();
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) ThrowErrno(errno, "Cannot finish writing the file", path_);
  if (inPlace_) {
    inPlace_ = false;
    return;
  }
  // A large file replaced keeps a second name for a moment, so the rename
  // does not wait for its blocks to be freed; the name goes on a thread.
  std::string aside;
  if (replaces_ && old_.st_size >= kRemoveApartFromSize && old_.st_nlink == 1) {
    static std::atomic<unsigned> counter{0};
    aside = path_ + ".tabulift-old-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    if (::link(path_.c_str(), aside.c_str()) != 0) aside.clear();
  }
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    const int err = errno;
    if (!aside.empty()) ::unlink(aside.c_str());
    ThrowErrno(err, "Cannot replace the file", path_);
  }
  temp_.clear();
  if (aside.empty()) return;
  WaitForRemoval();
  try {
    removal_ = std::thread([aside] { ::unlink(aside.c_str()); });
  } catch (const std::system_error&) {
    ::unlink(aside.c_str());
  }
}

std::string OutputFile::Abandon() noexcept {
  if (fd_ >= 0) {
    try {
      Flush();
      // Kept lines compressed end as a whole gzip file, so they can be read.
      if (gzip_) Deflate(nullptr, 0, true);
    } catch (...) {
      // What could not be written is lost; the lines before it stay.
    }
    ::close(fd_);
    fd_ = -1;
  }
  buffer_.clear();
  gzip_.reset();
  if (inPlace_) return path_;
  if (temp_.empty()) return {};
  std::string kept = IncompleteName(path_);
  if (::rename(temp_.c_str(), kept.c_str()) != 0) kept = temp_;
  temp_.clear();
  return kept;
}

}  // namespace tabulift
