/*
 * Collects the output in memory and writes it in large pieces to standard output or to a temporary
 * file beside the target. Open comes first, then the writes, and Commit last, which alone gives a
 * file its final name. The first write error is kept in write_error_ and makes every later flush
 * fail.
 */
#include "tools/table/output_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quilar::table {
namespace {

constexpr std::size_t kFlushAt = std::size_t{1} << 20;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The permissions a newly created file would get: 0666 less the umask.
mode_t NewFileMode() {
  // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives 0644;
  // mkstemp alone would leave the file at 0600.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputSink::~OutputSink() {
  // An empty path_ means standard output, which is not this object's to close. After a successful
  // Commit both tests fail and the finished file stays.
  if (!path_.empty() && fd_ >= 0) close(fd_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool OutputSink::Open(const std::string& path, std::string& error) {
  buffer_.reserve(kFlushAt + 4096);
  if (path.empty()) {
    fd_ = STDOUT_FILENO;
    return true;
  }
  std::string pattern = FolderOf(path) + "/." + BaseOf(path) + ".tmpXXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = mkstemp(name.data());
  if (fd_ < 0) {
    error = "cannot create a temporary file beside '" + path + "': " + std::strerror(errno);
    return false;
  }
  path_ = path;
  temporary_ = name.data();
  fchmod(fd_, NewFileMode());
  return true;
}

bool OutputSink::Write(std::string_view text) {
  buffer_.append(text);
  // True may mean only that the text is held in the buffer; a write error can show as late as
  // Commit.
  return buffer_.size() < kFlushAt || Flush();
}

bool OutputSink::Flush() {
  const char* data = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0 && write_error_ == 0) {
    const ssize_t n = write(fd_, data, left);
    if (n < 0) {
      if (errno != EINTR) write_error_ = errno;
      continue;
    }
    // write may take only part of the data, so the loop goes on from where it stopped.
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return write_error_ == 0;
}

bool OutputSink::Commit(std::string& error) {
  const std::string target = path_.empty() ? "standard output" : "'" + path_ + "'";
  if (!Flush()) {
    error = "cannot write " + target + ": " + std::strerror(write_error_);
    return false;
  }
  if (path_.empty()) return true;
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (fsync(fd_) != 0 || close(fd_) != 0) {
    fd_ = -1;
    error = "cannot write " + target + ": " + std::strerror(errno);
    return false;
  }
  fd_ = -1;
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    error = "cannot rename the finished table to " + target + ": " + std::strerror(errno);
    return false;
  }
  temporary_.clear();
  return true;
}

}  // namespace quilar::table
