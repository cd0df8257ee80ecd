#include "results/result_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "quilar/file_replacement.h"
#include "quilar/write_all.h"
#include "textio/formatted_write.h"
#include "textio/output_fields.h"

namespace quilar {
namespace {

// The file's text collects in a buffer of this size and goes to the file
// whenever the buffer cannot take another value: a few large writes, whatever
// the length of the lines, which pass through it in pieces.
constexpr std::size_t kBufferBytes = std::size_t{64} << 10;
constexpr std::size_t kFieldBytes = kE15_7Width;  // one value
constexpr std::size_t kWritebackBytes = std::size_t{4} << 20;
constexpr std::size_t kAnswerLength = 260;

// The text of the file on its way out: filled by the caller, written in large
// pieces. After a failed write it takes no more text and keeps the error.
class FileText {
 public:
  explicit FileText(int fd)
      : fd_(fd), buffer_(std::make_unique_for_overwrite<char[]>(kBufferBytes)) {}
  // The same text into a string in memory.
  explicit FileText(std::string& text)
      : text_(&text), buffer_(std::make_unique_for_overwrite<char[]>(kBufferBytes)) {}

  // Room for at least `bytes` (at most kBufferBytes) at the returned position.
  char* Room(std::size_t bytes) {
    if (kBufferBytes - used_ < bytes) Flush();
    return buffer_.get() + used_;
  }
  // The text up to `end` is in place.
  void Commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }
  // Bytes of the room after `at` that the caller may still fill.
  std::size_t Left(const char* at) const {
    return kBufferBytes - static_cast<std::size_t>(at - buffer_.get());
  }
  void Append(std::string_view text) {
    for (std::size_t done = 0; done < text.size();) {
      char* at = Room(1);
      const std::size_t n = std::min(Left(at), text.size() - done);
      std::memcpy(at, text.data() + done, n);
      Commit(at + n);
      done += n;
    }
  }
  bool Flush() {
    if (text_ != nullptr) {
      text_->append(buffer_.get(), used_);
      used_ = 0;
      return true;
    }
    if (error_ == 0) WriteAll(fd_, std::string_view(buffer_.get(), used_), error_);
    written_ += used_;
    used_ = 0;
    // Starts the disk on what is written so far while the rest is formatted, so
    // that the fsync at the end waits only for the last part.
    if (error_ == 0 && written_ - started_ >= kWritebackBytes) {
      sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                      SYNC_FILE_RANGE_WRITE);
      started_ = written_;
    }
    return error_ == 0;
  }
  int error() const { return error_; }

 private:
  int fd_ = -1;
  std::string* text_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::size_t written_ = 0;  // bytes handed to the file so far
  std::size_t started_ = 0;  // of which the disk has been asked to take
  int error_ = 0;
};

// The E15.7 field of the value before, for a column whose value stays the same
// from one print time to the next (a parameter, the geometry, a rate that is
// always 0): the same bits give the same text.
struct LastField {
  std::uint32_t bits = 0;
  bool known = false;
  char text[kFieldBytes];
};

char* PutField(char* at, float value, LastField& last) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  if (last.known && bits == last.bits) {
    std::memcpy(at, last.text, kFieldBytes);
    return at + kFieldBytes;
  }
  PutE15_7(at, value);
  std::memcpy(last.text, at, kFieldBytes);
  last.bits = bits;
  last.known = true;
  return at + kFieldBytes;
}

// One column line: the label, every value of the column in E15.7, CR LF. The
// values of a block are contiguous; as many as the buffer has room for are put
// in one go.
void PutColumnLine(FileText& text, const ResultTable& table, std::int32_t c) {
  const Label& label = table.names[static_cast<std::size_t>(c - 1)];
  text.Append(std::string_view(label.data(), label.size()));
  const std::int32_t rows = RowCount(table);
  LastField last;
  for (std::int32_t first = 1; first <= rows; first += ResultTable::kRowsPerBlock) {
    const float* values = BlockColumn(table, c, first);
    const float* const end = values + std::min(ResultTable::kRowsPerBlock, rows - first + 1);
    while (values < end) {
      char* at = text.Room(kFieldBytes);
      const float* const stop =
          values + std::min<std::size_t>(static_cast<std::size_t>(end - values),
                                         text.Left(at) / kFieldBytes);
      for (; values < stop; ++values) at = PutField(at, *values, last);
      text.Commit(at);
    }
  }
  text.Append("\r\n");
}

}  // namespace

std::string TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string ResultFileName(const std::array<char, 12>& file) {
  std::string_view name(file.data(), file.size());
  const std::size_t nul = name.find('\0');
  if (nul != std::string_view::npos) name = name.substr(0, nul);
  return TrimBlanks(name);
}

NameStatus ObtainResultFileName(std::string& name, const std::optional<std::string>& argument,
                                Console& console, const AnswerReader& read_answer) {
  if (!name.empty()) return NameStatus::kNamed;
  if (argument) name = TrimBlanks(*argument);
  while (name.empty()) {
    WritePendingLineEnd(console);
    WriteConsoleText(console, "File name missing or blank - please enter file name\r\n");
    WriteConsoleText(console, "UNIT 12? ");
    DeliverConsole(console);
    std::optional<std::string> answer = read_answer ? read_answer() : std::nullopt;
    if (!answer) return NameStatus::kInputEnded;
    // One line of the answer, without its line feed and a carriage return right
    // before it; only its first characters count.
    std::string& line = *answer;
    const bool ended = !line.empty() && line.back() == '\n';
    if (ended) line.pop_back();
    const bool cut = line.size() > kAnswerLength + 1;
    if (ended && !cut && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kAnswerLength) line.resize(kAnswerLength);
    name = TrimBlanks(line);
  }
  return NameStatus::kNamed;
}

namespace {

void PutResultLines(FileText& text, const std::array<char, 12>& file, const ResultTable& table) {
  std::string header;
  const Item header_items[] = {Item::Text(std::string_view(file.data(), file.size()))};
  FormattedWrite(header, kHeaderFormat, header_items);
  text.Append(header);
  const std::int32_t columns = ColumnCount(table);
  for (std::int32_t c = 1; c <= columns && text.error() == 0; ++c) PutColumnLine(text, table, c);
  text.Flush();
}

}  // namespace

bool WriteResultLines(int fd, const std::array<char, 12>& file, const ResultTable& table,
                      int& error) {
  FileText text(fd);
  PutResultLines(text, file, table);
  error = text.error();
  return error == 0;
}

std::string ResultFileText(const std::array<char, 12>& file, const ResultTable& table) {
  std::string bytes;
  FileText text(bytes);
  PutResultLines(text, file, table);
  return bytes;
}

WriteOutcome WriteResultFile(const std::string& path, const std::array<char, 12>& file,
                             const ResultTable& table, TemporaryFileWatch* watch) {
  FileReplacement replacement(watch);
  const ReplaceOutcome begun = replacement.Begin(path);
  if (!begun.ok) return {false, begun.operation, begun.error};
  int error = 0;
  if (!WriteResultLines(replacement.fd(), file, table, error)) return {false, "write", error};
  const ReplaceOutcome done = replacement.Commit();
  return {done.ok, done.operation, done.error};
}

}  // namespace quilar
