/*
 * Copies a whole input descriptor into a temporary file named by a /proc/self/fd path and counts
 * the bytes copied. Reads and writes interrupted by a signal are retried.
 */
#include "sources/SpooledInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/Error.h"

namespace tabulift {

namespace {

// Appends strerror's text for err in parentheses after the message.
[[noreturn]] void Fail(int err, const std::string& what) {
  throw Error(err, "CSV", what + " (" + std::strerror(err) + ")");
}

}  // namespace

SpooledInput::SpooledInput(int fd) {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/tabulift-stdin-XXXXXX";
  // mkstemp makes the file 0600; the umask cannot widen that.
  fd_ = mkstemp(name.data());
  if (fd_ < 0)
    Fail(errno, "The temporary file for standard input cannot be made in " + name.substr(0, name.rfind('/')));
  ::unlink(name.c_str());
  // Keeps programs that this process starts from inheriting the descriptor.
  fcntl(fd_, F_SETFD, FD_CLOEXEC);
  path_ = "/proc/self/fd/" + std::to_string(fd_);
  try {
    std::vector<char> buffer(1 << 20);
    for (;;) {
      const ssize_t got = ::read(fd, buffer.data(), buffer.size());
      if (got < 0) {
        if (errno == EINTR) continue;
        Fail(errno, "Reading standard input failed");
      }
      if (got == 0) break;
      // write may take fewer bytes than asked, so the rest of each chunk is written until none is
      // left.
      for (ssize_t done = 0; done < got;) {
        const ssize_t put = ::write(fd_, buffer.data() + done, static_cast<size_t>(got - done));
        if (put < 0) {
          if (errno == EINTR) continue;
          Fail(errno, "Writing standard input to its temporary file failed");
        }
        done += put;
      }
      bytes_ += static_cast<unsigned long long>(got);
    }
  } catch (...) {
    ::close(fd_);
    // A constructor that throws runs no destructor, so the descriptor is closed here before the
    // rethrow.
    throw;
  }
}

SpooledInput::~SpooledInput() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace tabulift
