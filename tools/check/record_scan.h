#pragma once
// The records of a parameter file, read the way the lookups read them: a record
// per line feed (a last line without one included), its data ending at the first
// carriage return. Only the first characters of each record are kept, so a file
// of any size streams through a fixed buffer.

#include <cstddef>
#include <functional>
#include <string_view>

namespace quilar::check {

struct ScannedRecord {
  long line = 0;           // 1-based
  std::string_view data;   // the first kKeptRecordBytes characters of its data
  std::size_t length = 0;  // the full length of its data
};

// Calls `take` for every record in order. Returns false when the file cannot be
// read.
bool ForEachRecord(const char* path, const std::function<void(const ScannedRecord&)>& take);

}  // namespace quilar::check
