/*
 * Streams a file through one fixed buffer and hands each record to a callback. The byte loop
 * gathers a record's data, and finish passes it on and resets the state for the next.
 */
#include "tools/check/record_scan.h"

#include <cstdio>
#include <memory>
#include <string>

#include "params/parameter_file.h"

namespace quilar::check {

bool ForEachRecord(const char* path, const std::function<void(const ScannedRecord&)>& take) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  const auto buffer = std::make_unique<char[]>(kParameterReadBytes);
  std::string kept;
  std::size_t length = 0;
  bool data_ended = false;
  bool started = false;
  long line = 0;
  const auto finish = [&] {
    // The view points into kept, which is cleared next, so take must copy what it wants to hold on
    // to.
    take({++line, kept, length});
    kept.clear();
    length = 0;
    data_ended = false;
    started = false;
  };
  for (;;) {
    const std::size_t got = std::fread(buffer.get(), 1, kParameterReadBytes, file);
    for (std::size_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      if (c == '\n') {
        finish();
        continue;
      }
      started = true;
      if (c == '\r') data_ended = true;
      if (data_ended) continue;
      if (kept.size() < kKeptRecordBytes) kept += c;
      ++length;
    }
    if (got < kParameterReadBytes) break;
  }
  const bool failed = std::ferror(file) != 0;
  // An unfinished last line counts, but nothing is reported after a final line feed.
  if (!failed && started) finish();
  std::fclose(file);
  return !failed;
}

}  // namespace quilar::check
