#pragma once
// The parameter file "Quifile.dat" and its keyword lookups. Every lookup reads
// the file again from its first record; the first record whose first n
// characters equal the key (n = the key's length) supplies the value.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "quilar/fields.h"
#include "textio/input_fields.h"

namespace quilar {

// A lookup streams the file through a buffer of this size and keeps only the
// first characters of the record in hand: enough for every field and for a
// tool that shows the record, however long the record or the file may be.
// A file no longer than the buffer (every real parameter file) is read once
// when it is opened, and its lookups read that copy: the same records, without
// a seek and two reads of the file for every key.
inline constexpr std::size_t kParameterReadBytes = 64 * 1024;
inline constexpr std::size_t kKeptRecordBytes = 256;

struct ParameterFile {
  ParameterFile() = default;
  ParameterFile(const ParameterFile&) = delete;
  ParameterFile& operator=(const ParameterFile&) = delete;
  ~ParameterFile() {
    if (stream != nullptr) std::fclose(stream);
  }

  std::FILE* stream = nullptr;  // the open file, or nullptr for bytes in memory
  std::string_view bytes;       // the file's bytes when it is read from memory
  std::string held;             // a small file's bytes, read whole when it was opened
  bool open = false;
  std::size_t bytes_read = 0;                 // of `bytes`, read so far by the lookup under way
  std::array<char, kKeptRecordBytes> kept{};  // data of the record in hand, cut
  // Filled by each read before it is looked at: left unset, the pages that a
  // small file never reaches are never touched.
  std::array<char, kParameterReadBytes> buffer;
};

enum class OpenStatus { kOpened, kCannotOpen };

// Opens `path` for reading. A missing file, one that cannot be read, and one that
// is not a regular file (a directory, a FIFO, a device) all give kCannotOpen,
// with the reason in `error` (an errno value) when it is given. A FIFO is never
// waited for.
OpenStatus OpenParameterFile(ParameterFile& file, const char* path, int* error = nullptr);

// Takes the bytes of a parameter file held in memory (which must outlive the
// ParameterFile) instead of a file.
void OpenParameterBytes(ParameterFile& file, std::string_view bytes);

// Where the matching record was found, for tools that explain a lookup. It is
// filled whenever a record matched the key, also when its value was malformed
// or ended by code 26.
struct LookupTrace {
  long line_number = 0;     // 1-based number of the record that matched, 0 when none
  std::string_view record;  // its data, at most kKeptRecordBytes (valid until the next lookup)
  std::size_t record_length = 0;  // the full length of its data
};

LookupStatus LookupText(ParameterFile& file, std::string_view key, TextValue& target,
                        LookupTrace* trace = nullptr);
LookupStatus LookupInteger(ParameterFile& file, std::string_view key, std::int32_t& target,
                           LookupTrace* trace = nullptr);
LookupStatus LookupReal(ParameterFile& file, std::string_view key, double& target,
                        LookupTrace* trace = nullptr);

void CloseParameterFile(ParameterFile& file);

// One record of the file as the lookups divide it: a record per line feed (a
// last line without one included), its data ending at its first carriage
// return, of which the first kKeptRecordBytes characters are kept.
struct ScannedRecord {
  long line = 0;           // 1-based
  std::string_view data;   // the first kKeptRecordBytes characters of its data
  std::size_t length = 0;  // the full length of its data
};

// Calls `take` for every record of the open file in order, streaming the file
// through its buffer. False when the file cannot be read.
bool ForEachRecord(ParameterFile& file, const std::function<void(const ScannedRecord&)>& take);

}  // namespace quilar
