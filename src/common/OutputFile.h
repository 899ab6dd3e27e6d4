#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace tabulift {

// Creates a new file beside `path`, named path + tag + six random characters,
// readable and writable by this user only. It is never a file or link that
// exists already (O_EXCL), so nobody can aim it elsewhere in advance.
// Returns its descriptor and sets `created`, or -1 with errno.
int CreateBeside(const std::string& path, const std::string& tag, std::string& created);

// The name under which an unfinished file's lines are kept beside `path`.
std::string IncompleteName(const std::string& path);

// Both names exist and are one file (the same device and inode: one name a
// hard or symbolic link to the other, or the same path spelt two ways).
bool SameFile(const std::string& a, const std::string& b);

// A file written through one large buffer, gzip-compressed on the way when
// asked (zlib: what gzip, zcat and phpMyAdmin read), into a new file beside its path,
// which takes the path's place only when Close() succeeds: a write that
// fails or is given up never touches a file already there. Every failure, the
// final flush and close included, throws tabulift::Error, so a full disk is
// never mistaken for success.
//
// A symbolic link is followed, so the link stays and its target is replaced.
// A path that is not a plain file (a device such as /dev/stdout, a pipe) is
// written in place.
class OutputFile {
 public:
  OutputFile() = default;
  // Gives up a file still open (see Abandon).
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Open(const std::string& path, bool gzip = false);
  bool IsOpen() const { return fd_ >= 0; }
  // The buffer to append to; Commit() hands what was appended to the file
  // when the buffer is full.
  std::string& Buffer() { return buffer_; }
  void Commit() {
    if (buffer_.size() >= kFlushSize) Flush();
  }
  void Flush();
  // Writes the rest and puts the new file in the path's place, with the mode
  // (and, where this user may give it, the owner) of the file it replaces.
  void Close();
  // Ends a file that is not to replace its path: writes what it can of the
  // buffer and keeps the lines under IncompleteName(path), the path itself
  // untouched. Returns where the lines are (the path itself when written in
  // place), empty when there is no file. Never throws.
  std::string Abandon() noexcept;

 private:
  struct Gzip;
  void WaitForRemoval();
  void Write(const char* data, size_t size);
  // Compresses `size` bytes (with finish, the rest and the trailer) and writes what zlib gives.
  void Deflate(const char* data, size_t size, bool finish);

  static constexpr size_t kFlushSize = 1 << 20;
  int fd_ = -1;
  std::string path_;       // the file to replace, its links followed
  std::string temp_;       // the new file beside it, until it is renamed
  bool replaces_ = false;  // a plain file is there
  bool inPlace_ = false;   // not a plain file: written as it is
  struct stat old_ {};
  std::string buffer_;
  std::thread removal_;  // removes a large replaced file
  struct GzipEnd {
    void operator()(Gzip* gzip) const;
  };
  std::unique_ptr<Gzip, GzipEnd> gzip_;
};

}  // namespace tabulift
