#pragma once
// Where the CSV goes: standard output, or a file that appears only when it is
// complete (results/replace_file.h: a regular file is replaced atomically,
// through a link its target; a device or FIFO is written straight), so a
// reader never sees half a table and a failed conversion leaves an existing
// file as it was.

#include <string>
#include <string_view>

#include "quilar/file_replacement.h"

namespace quilar::table {

class OutputSink {
 public:
  // `watch` shows the signal handler the temporary file (may be null).
  explicit OutputSink(TemporaryFileWatch* watch) : replacement_(watch) {}
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  // Standard output when `path` is empty. Returns false with `error` set.
  bool Open(const std::string& path, std::string& error);

  // Buffered; false once any write has failed.
  bool Write(std::string_view text);

  // Writes what is buffered and, for a file, gives it its name.
  bool Commit(std::string& error);

 private:
  bool Flush();

  FileReplacement replacement_;  // an output not committed is removed with it
  int fd_ = -1;
  std::string path_;  // the target, empty for standard output
  std::string buffer_;
  int write_error_ = 0;
};

// The message for a failed step of replacing `path`: "cannot create 'out.csv':
// No such file or directory".
std::string ReplaceFailure(const ReplaceOutcome& outcome, const std::string& path);

}  // namespace quilar::table
