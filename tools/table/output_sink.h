#pragma once
// Where the CSV goes: standard output, or a file that appears only when it is
// complete. The file is written under a temporary name in its own folder and
// renamed over the target at the end, so a reader never sees half a table and
// a failed conversion leaves an existing file as it was.

#include <string>
#include <string_view>

namespace quilar::table {

class OutputSink {
 public:
  OutputSink() = default;
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;
  ~OutputSink();  // an output that was not committed is removed

  // Standard output when `path` is empty. Returns false with `error` set.
  bool Open(const std::string& path, std::string& error);

  // Buffered; false once any write has failed.
  bool Write(std::string_view text);

  // Writes what is buffered and, for a file, gives it its name.
  bool Commit(std::string& error);

 private:
  bool Flush();

  int fd_ = -1;
  std::string path_;       // the target, empty for standard output
  std::string temporary_;  // the name written under until Commit
  std::string buffer_;
  int write_error_ = 0;
};

}  // namespace quilar::table
