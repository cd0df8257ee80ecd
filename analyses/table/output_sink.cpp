/*
 * Collects the table's text in memory and writes it out in pieces of about a megabyte, to standard
 * output or through a file replacement. Open must come first, since it sets the descriptor, and
 * Commit last, since it writes the remainder and reports any earlier write failure.
 */
#include "analyses/table/output_sink.h"

#include <unistd.h>

#include <cstring>

#include "quilar/write_all.h"

namespace quilar::table {
namespace {

constexpr std::size_t kFlushAt = std::size_t{1} << 20;

}  // namespace

std::string ReplaceFailure(const ReplaceOutcome& outcome, const std::string& path) {
  return FileFailureText(outcome.operation, "", path, outcome.error);
}

bool OutputSink::Open(const std::string& path, std::string& error) {
  // The 4096 bytes of slack let a text that crosses the flush mark fit without a reallocation, if
  // it is no longer than that.
  buffer_.reserve(kFlushAt + 4096);
  if (path.empty()) {
    fd_ = STDOUT_FILENO;
    return true;
  }
  const ReplaceOutcome begun = replacement_.Begin(path);
  if (!begun.ok) {
    error = ReplaceFailure(begun, path);
    return false;
  }
  path_ = path;
  fd_ = replacement_.fd();
  return true;
}

bool OutputSink::Write(std::string_view text) {
  buffer_.append(text);
  return buffer_.size() < kFlushAt || Flush();
}

bool OutputSink::Flush() {
  // The first error is kept: later text is dropped unwritten, and Commit can still name the cause.
  if (write_error_ == 0) WriteAll(fd_, buffer_, write_error_);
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
  fd_ = -1;
  const ReplaceOutcome done = replacement_.Commit();
  if (!done.ok) {
    error = std::strcmp(done.operation, "rename") == 0
                ? "cannot rename the finished table to " + target + ": " + std::strerror(done.error)
                : ReplaceFailure(done, path_);
    return false;
  }
  return true;
}

}  // namespace quilar::table
