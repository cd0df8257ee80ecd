#include "params/parameter_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "quilar/input_file.h"

namespace quilar {
namespace {

// What a lookup knows of the record it is reading. A record may run across
// many reads of the file, so only counts, the comparison with the key so far
// and the first kKeptRecordBytes of its data are held.
struct RecordInHand {
  std::size_t data_length = 0;  // characters of data seen so far
  std::size_t kept = 0;         // of them, kept in ParameterFile::kept
  std::size_t compared = 0;     // key characters compared with the data so far
  bool differs = false;         // the key buffer cannot equal the key any more
  bool data_ended = false;      // a carriage return has ended the data
  bool started = false;         // a character of this record has been read
};

enum class ScanResult { kMatched, kEnd, kDeviceFailure };

// Back to the first byte of the file; false when the file cannot be read.
bool Rewind(ParameterFile& file) {
  if (!file.open) return false;
  file.bytes_read = 0;
  if (file.stream == nullptr) return true;
  if (std::fseek(file.stream, 0, SEEK_SET) != 0) return false;
  std::clearerr(file.stream);
  return true;
}

// The next block of the file into the buffer; fewer bytes than the buffer holds
// at the end of the file or at a read failure.
std::size_t ReadBlock(ParameterFile& file) {
  if (file.stream != nullptr) {
    return std::fread(file.buffer.data(), 1, file.buffer.size(), file.stream);
  }
  const std::size_t n = std::min(file.buffer.size(), file.bytes.size() - file.bytes_read);
  std::memcpy(file.buffer.data(), file.bytes.data() + file.bytes_read, n);
  file.bytes_read += n;
  return n;
}

bool ReadFailed(const ParameterFile& file) {
  return file.stream != nullptr && std::ferror(file.stream) != 0;
}

// Takes the next piece of a record's data: compares it with the key as far as
// the key buffer reaches, and keeps the first characters while the record can
// still match (a record that cannot is never needed again).
void TakeData(ParameterFile& file, std::string_view key, const char* data, std::size_t length,
              RecordInHand& record) {
  record.data_length += length;
  if (!record.differs && record.compared < key.size()) {
    const std::size_t n = std::min(length, key.size() - record.compared);
    record.differs = std::memcmp(data, key.data() + record.compared, n) != 0;
    record.compared += n;
  }
  if (!record.differs && record.kept < file.kept.size()) {
    const std::size_t n = std::min(length, file.kept.size() - record.kept);
    std::memcpy(file.kept.data() + record.kept, data, n);
    record.kept += n;
  }
}

// The key buffer equals the key when the data compared so far matched and the
// key holds blanks wherever the data was too short to reach.
bool KeyMatches(std::string_view key, const RecordInHand& record) {
  return !record.differs && key.find_first_not_of(' ', record.compared) == std::string_view::npos;
}

// The line feed at or after `at`, nullptr when the block ends first. Records
// that begin like keys are often short, so a few characters are looked at in
// place before the library's search takes over.
const char* LineFeedFrom(const char* at, const char* end) {
  for (const char* const near = at + std::min<std::ptrdiff_t>(16, end - at); at < near; ++at) {
    if (*at == '\n') return at;
  }
  return at < end ? static_cast<const char*>(std::memchr(at, '\n', end - at)) : nullptr;
}

// Whether the key buffer of the record that starts at `start` can equal the
// key, decided from this block alone: kDiffers when it cannot, with `*lf` set
// to the record's line feed (nullptr when the block ends first); kUndecided
// when it may, or when the block ends before the key buffer is complete.
enum class Candidate { kDiffers, kUndecided };
Candidate JudgeRecord(const char* start, const char* end, std::string_view key, const char** lf) {
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char* const at = start + i;
    if (at == end) return Candidate::kUndecided;
    if (*at == '\n' || *at == '\r') {
      // The data ends here: the rest of the key buffer is blanks.
      if (key.find_first_not_of(' ', i) == std::string_view::npos) return Candidate::kUndecided;
      *lf = LineFeedFrom(at, end);
      return Candidate::kDiffers;
    }
    if (*at != key[i]) {
      *lf = LineFeedFrom(at, end);
      return Candidate::kDiffers;
    }
  }
  return Candidate::kUndecided;
}

// The first record start in [p, end) whose key buffer may equal the key, p
// itself being a record start; nullptr when the block holds none. A record
// that does not begin with the key's first character is passed over in bulk;
// one that does but differs within the block is passed over at once, so that
// a file of many short records that begin like keys costs little more than
// reading it.
const char* NextCandidate(const char* p, const char* end, std::string_view key) {
  const char first = key.front();
  for (const char* from = p;;) {
    const char* hit = from;
    if (*from != first) {
      hit = static_cast<const char*>(std::memchr(from, first, end - from));
      if (hit == nullptr) return nullptr;
    }
    const char* lf = nullptr;
    if (hit == p || hit[-1] == '\n') {
      if (JudgeRecord(hit, end, key, &lf) == Candidate::kUndecided) return hit;
    } else {
      lf = LineFeedFrom(hit, end);
    }
    if (lf == nullptr || lf + 1 == end) return nullptr;
    from = lf + 1;
  }
}

// Reads the file from its first record, one record per line feed (a last line
// without one included), until a record's key buffer equals the key. The file
// streams through a fixed buffer, so neither a long record nor a long file is
// ever held whole. `line` receives the 1-based number of the matching record.
ScanResult FindRecord(ParameterFile& file, std::string_view key, RecordInHand& record, long& line) {
  if (!Rewind(file)) return ScanResult::kDeviceFailure;
  record = {};
  line = 0;
  // A key that does not begin with a blank can only match a record whose data
  // begins with the same character; the others are passed over in bulk.
  const bool skip = !key.empty() && key.front() != ' ';
  for (;;) {
    const std::size_t got = ReadBlock(file);
    const char* p = file.buffer.data();
    const char* const end = p + got;
    while (p < end) {
      if (skip && !record.started) {
        const char* const candidate = NextCandidate(p, end, key);
        line += std::count(p, candidate != nullptr ? candidate : end, '\n');
        if (candidate == nullptr) {
          // A record cut off by the end of the block cannot match either.
          record.started = end[-1] != '\n';
          record.differs = record.started;
          break;
        }
        p = candidate;
      }
      const auto* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
      const char* const stop = lf != nullptr ? lf : end;
      record.started = true;
      if (!record.data_ended && !record.differs) {
        const auto* cr = static_cast<const char*>(std::memchr(p, '\r', stop - p));
        TakeData(file, key, p, (cr != nullptr ? cr : stop) - p, record);
        record.data_ended = cr != nullptr;
      }
      if (lf == nullptr) break;
      ++line;
      if (KeyMatches(key, record)) return ScanResult::kMatched;
      record = {};
      p = lf + 1;
    }
    if (got < file.buffer.size()) {
      // Records complete before a read failure still count; the one cut off
      // by it does not, because its end was never reached.
      if (ReadFailed(file)) return ScanResult::kDeviceFailure;
      if (!record.started) return ScanResult::kEnd;
      ++line;
      return KeyMatches(key, record) ? ScanResult::kMatched : ScanResult::kEnd;
    }
  }
}

// One lookup of any kind: find the first matching record, then read its value
// field. A malformed value is reported; code 26 in the field ends the lookup
// like the end of the file, leaving the target as it was.
template <typename ReadValue>
LookupStatus Lookup(ParameterFile& file, std::string_view key, LookupTrace* trace,
                    ReadValue read_value) {
  if (trace != nullptr) *trace = {};
  RecordInHand record;
  long line = 0;
  switch (FindRecord(file, key, record, line)) {
    case ScanResult::kEnd:
      return LookupStatus::kNotFound;
    case ScanResult::kDeviceFailure:
      return LookupStatus::kDeviceFailure;
    case ScanResult::kMatched:
      break;
  }
  // The kept characters reach beyond column 21, so every field reads from them
  // exactly what it would read from the whole record.
  const std::string_view data(file.kept.data(), record.kept);
  if (trace != nullptr) *trace = {line, data, record.data_length};
  switch (read_value(data)) {
    case FieldStatus::kValue:
      return LookupStatus::kFound;
    case FieldStatus::kMalformed:
      return LookupStatus::kMalformed;
    case FieldStatus::kEndOfFile:
      return LookupStatus::kNotFound;
  }
  return LookupStatus::kMalformed;
}

// Reads the whole file into `held` when it is no longer than the read buffer
// (the size it was opened with is only a hint: it may have grown, and some
// files tell none). False, with the stream back at its start, when it is
// longer or a read fails: its lookups then read the file itself, and a
// failure shows where it would have.
bool ReadWhole(ParameterFile& file) {
  std::string& held = file.held;
  std::size_t have = 0;
  std::size_t want = 4096;
  for (;;) {
    held.resize(want);
    const std::size_t n = std::fread(held.data() + have, 1, want - have, file.stream);
    have += n;
    if (have < want) break;  // the end of the file, or a failure
    if (want > kParameterReadBytes) break;
    want = std::min(2 * want, kParameterReadBytes + 1);
  }
  const bool whole =
      have <= kParameterReadBytes && std::feof(file.stream) != 0 && std::ferror(file.stream) == 0;
  held.resize(whole ? have : 0);
  if (!whole) {
    held.shrink_to_fit();
    Rewind(file);
  }
  return whole;
}

}  // namespace

// Opens the file for reading; only a regular file is a parameter file, so a
// directory, a FIFO or a device is refused like a missing file, without
// waiting (quilar/input_file.h).
OpenStatus OpenParameterFile(ParameterFile& file, const char* path, int* error) {
  CloseParameterFile(file);
  const auto fail = [error](int reason) {
    if (error != nullptr) *error = reason;
    return OpenStatus::kCannotOpen;
  };
  int reason = 0;
  const int fd = OpenInputFile(path, reason);
  if (fd < 0) return fail(reason);
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    reason = errno;
    ::close(fd);
    return fail(reason);
  }
  std::FILE* stream = fdopen(fd, "rb");
  if (stream == nullptr) {
    const int reason = errno;
    ::close(fd);
    return fail(reason);
  }
  // The lookups read in large blocks of their own; a stream buffer would only
  // copy them once more.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  file.stream = stream;
  file.open = true;
  if (info.st_size <= static_cast<off_t>(kParameterReadBytes) && ReadWhole(file)) {
    std::fclose(file.stream);
    file.stream = nullptr;
    file.bytes = file.held;
  }
  return OpenStatus::kOpened;
}

void OpenParameterBytes(ParameterFile& file, std::string_view bytes) {
  CloseParameterFile(file);
  file.bytes = bytes;
  file.open = true;
}

// Text lookup: columns 10 to 21 of the matching record, which cannot fail.
LookupStatus LookupText(ParameterFile& file, std::string_view key, TextValue& target,
                        LookupTrace* trace) {
  return Lookup(file, key, trace, [&target](std::string_view data) {
    target = ReadTextField(data);
    return FieldStatus::kValue;
  });
}

// Integer lookup: columns 10 to 18 of the matching record.
LookupStatus LookupInteger(ParameterFile& file, std::string_view key, std::int32_t& target,
                           LookupTrace* trace) {
  return Lookup(file, key, trace,
                [&target](std::string_view data) { return ReadIntegerField(data, target); });
}

// Real lookup: columns 10 to 16 of the matching record.
LookupStatus LookupReal(ParameterFile& file, std::string_view key, double& target,
                        LookupTrace* trace) {
  return Lookup(file, key, trace,
                [&target](std::string_view data) { return ReadRealField(data, target); });
}

namespace {

// The first `c` in [at, end), nullptr for none: most records are short, and
// for them a look at each character is quicker than a call of memchr.
const char* Find(const char* at, const char* end, char c) {
  constexpr std::ptrdiff_t kShort = 16;
  const char* const near = end - at > kShort ? at + kShort : end;
  for (; at < near; ++at) {
    if (*at == c) return at;
  }
  return at < end ? static_cast<const char*>(std::memchr(at, c, static_cast<std::size_t>(end - at)))
                  : nullptr;
}

}  // namespace

bool ForEachRecord(ParameterFile& file, const std::function<void(const ScannedRecord&)>& take) {
  if (!Rewind(file)) return false;
  std::string kept;         // the record's data so far, its first kKeptRecordBytes
  std::size_t length = 0;   // the full length of its data so far
  bool data_ended = false;  // a carriage return has ended its data
  bool started = false;     // a character of this record has been read
  long line = 0;
  for (;;) {
    const std::size_t got = ReadBlock(file);
    const char* at = file.buffer.data();
    const char* const end = at + got;
    while (at < end) {
      const char* const lf = Find(at, end, '\n');
      const char* const stop = lf != nullptr ? lf : end;
      started = started || stop > at;
      if (!data_ended) {
        const char* const cr = Find(at, stop, '\r');
        const char* const data_end = cr != nullptr ? cr : stop;
        const std::size_t n = static_cast<std::size_t>(data_end - at);
        kept.append(at, std::min(n, kKeptRecordBytes - kept.size()));
        length += n;
        data_ended = cr != nullptr;
      }
      if (lf == nullptr) break;
      take({++line, kept, length});
      kept.clear();
      length = 0;
      data_ended = false;
      started = false;
      at = lf + 1;
    }
    if (got < file.buffer.size()) break;
  }
  if (ReadFailed(file)) return false;
  if (started) take({++line, kept, length});
  return true;
}

// Closes the file; it was only read, so it is left as it was.
void CloseParameterFile(ParameterFile& file) {
  if (file.stream != nullptr) std::fclose(file.stream);
  file.stream = nullptr;
  file.bytes = {};
  file.held.clear();
  file.open = false;
}

}  // namespace quilar
