/*
 * Opens a regular file and reads it for the CSV sources, turning system error numbers into
 * tabulift::Error with plain messages. The constructor opens the file non-blocking and checks its
 * type and locks. It then makes reads blocking again, and on any failure it closes the descriptor
 * before rethrowing. Read and Rewind move the descriptor's shared offset. Slice returns FileSlice
 * objects that read the same descriptor with pread at positions of their own. They do not close
 * the descriptor, so they must not outlive the source.
 */
#include "sources/csv/FileByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/Error.h"
#include "common/ErrorKinds.h"

namespace tabulift {

namespace {

const char* const kSource = "CSV";

// The errno value itself becomes the Error's number; only the message differs by case.
[[noreturn]] void ThrowErrno(int err, const std::string& path) {
  std::string what;
  switch (err) {
    case ENOENT:
      what = "The file does not exist: ";
      break;
    case EACCES:
    case EPERM:
      what = "Permission denied: you may not read the file ";
      break;
    case EISDIR:
      what = "The path names a folder, not a file: ";
      break;
    case ENOTDIR:
      what = "A part of the path is not a folder: ";
      break;
    case ENAMETOOLONG:
      what = "The path is too long: ";
      break;
    case ELOOP:
      what = "The path has too many symbolic links: ";
      break;
    case EIO:
      what = "The file could not be read (input/output error): ";
      break;
    default:
      what = std::string(std::strerror(err)) + ": ";
      break;
  }
  throw Error(err, kSource, what + path);
}

[[noreturn]] void ThrowInUse(const std::string& path) {
  throw Error(csv_error::FileInUse, kSource, "Another program holds the file: " + path);
}

// True when another process holds a write lock on part of the file, as
// LibreOffice does on the documents it has open.
bool HeldByAnotherProgram(int fd) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  // A length of 0 reaches to the end of the file, however far it grows.
  lock.l_len = 0;  // the whole file
#ifdef F_OFD_GETLK
  // Open-file-description locks see both kinds of lock, whoever holds them.
  if (fcntl(fd, F_OFD_GETLK, &lock) == 0) return lock.l_type != F_UNLCK;
  // The open-file-description query failed, so the request is rebuilt for the classic per-process
  // query.
  lock = {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
#endif
  // When both queries fail, the file is treated as not held.
  if (fcntl(fd, F_GETLK, &lock) == 0) return lock.l_type != F_UNLCK;
  return false;
}

// Part of an open file, read with pread() at a position of its own.
class FileSlice : public ByteSource {
 public:
  FileSlice(int fd, std::string path, uint64_t begin, uint64_t end)
      : fd_(fd), path_(std::move(path)), begin_(begin), end_(end), position_(begin) {}

  size_t Read(char* dst, size_t n) override {
    size_t total = 0;
    // Reading stops at the slice's end, so a short count means the end of the slice or of the
    // file.
    while (total < n && position_ < end_) {
      size_t want = static_cast<size_t>(std::min<uint64_t>(n - total, end_ - position_));
      ssize_t got = ::pread(fd_, dst + total, want, static_cast<off_t>(position_));
      if (got < 0) {
        if (errno == EINTR) continue;
        int err = errno;
        throw Error(err, kSource, "Reading the file failed (" + std::string(std::strerror(err)) + "): " + path_);
      }
      // The file is shorter than the slice; the bytes read so far are returned.
      if (got == 0) break;
      total += static_cast<size_t>(got);
      position_ += static_cast<uint64_t>(got);
    }
    return total;
  }
  void Rewind() override { position_ = begin_; }

 private:
  int fd_;
  std::string path_;
  uint64_t begin_, end_, position_;
};

}  // namespace

FileByteSource::FileByteSource(const std::string& path) : path_(path) {
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    int err = errno;
    // A busy file is reported as in use rather than as a plain system error.
    if (err == EBUSY || err == ETXTBSY) ThrowInUse(path);
    ThrowErrno(err, path);
  }
  try {
    struct stat st {};
    if (fstat(fd_, &st) != 0) ThrowErrno(errno, path);
    // On POSIX systems a folder can be opened read-only, so it is caught here with the folder
    // message.
    if (S_ISDIR(st.st_mode)) ThrowErrno(EISDIR, path);
    if (!S_ISREG(st.st_mode))
      throw Error(csv_error::NotRegularFile, kSource,
                  "Not a regular file (a pipe or a device cannot be read twice): " + path);
    if (HeldByAnotherProgram(fd_)) ThrowInUse(path);
    int flags = fcntl(fd_, F_GETFL);
    // Later reads block; if the flags cannot be read, the descriptor stays non-blocking.
    if (flags >= 0) fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    // This is only a read-ahead hint, and its result is ignored.
    posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  } catch (...) {
    ::close(fd_);
    fd_ = -1;
    throw;
  }
}

FileByteSource::~FileByteSource() {
  if (fd_ >= 0) ::close(fd_);
}

size_t FileByteSource::Read(char* dst, size_t n) {
  size_t total = 0;
  // The loop fills the whole request unless the file ends, which is what a short return tells the
  // tokenizer.
  while (total < n) {
    ssize_t got = ::read(fd_, dst + total, n - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      // Reading a folder's descriptor gives EISDIR, which gets the folder message.
      if (err == EISDIR) ThrowErrno(err, path_);
      throw Error(err, kSource, "Reading the file failed (" + std::string(std::strerror(err)) + "): " + path_);
    }
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  return total;
}

std::optional<uint64_t> FileByteSource::Size() const {
  struct stat st {};
  // A failed fstat gives no size rather than an error.
  if (fstat(fd_, &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

std::unique_ptr<ByteSource> FileByteSource::Slice(uint64_t begin, uint64_t end) const {
  return std::make_unique<FileSlice>(fd_, path_, begin, end);
}

void FileByteSource::Rewind() {
  // This moves only this source's offset; slices keep their own positions.
  if (::lseek(fd_, 0, SEEK_SET) < 0) {
    int err = errno;
    throw Error(err, kSource,
                "Going back to the start of the file failed (" + std::string(std::strerror(err)) + "): " + path_);
  }
}

}  // namespace tabulift
