/*
 * Checks a result file in one pass and records its shape: header length, line length, row count
 * and labels. ScanResultFile feeds chunks to a Scanner, whose Take sorts each character into
 * header, label or value field, while EndLine checks the finished line and stores its label. Since
 * every column line must match the first in value count and line end, FieldOffset can compute
 * where a value stands instead of searching for it.
 */
#include "analyses/table/result_scan.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "analyses/table/e15_field.h"
#include "quilar/quoted_text.h"

namespace quilar::table {
namespace {

constexpr std::size_t kReadBytes = std::size_t{1} << 20;

// Follows the file byte by byte without holding more than one field.
class Scanner {
 public:
  Scanner(std::int64_t max_columns, ResultShape& shape, ScanProblem& problem)
      : max_columns_(max_columns), shape_(shape), problem_(problem) {}

  // All progress lives in the members, so a line or a field may be split between two chunks.
  bool Feed(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      if (!Take(data[i])) return false;
    }
    return true;
  }

  // EndLine sets in_line_ back to 0, so a nonzero count here means that the last line has no line
  // end.
  bool Finish() {
    if (line_ == 1 && in_line_ == 0) return Fail("the file is empty");
    if (in_line_ != 0) return Fail("the file ends inside this line, before its line end");
    if (shape_.labels.empty()) return Fail("the header is not followed by any column line", 2);
    return true;
  }

 private:
  bool Fail(std::string message, std::int64_t line = 0) {
    problem_.line = line != 0 ? line : line_;
    problem_.message = std::move(message);
    return false;
  }

  bool Take(char c) {
    if (c == '\n') return EndLine();
    ++in_line_;
    if (line_ == 1) return TakeHeader(c);
    // The CR held back is part of a line end only if LF comes next, so any other character after
    // it is an error.
    if (pending_cr_) return Fail("a carriage return stands inside the line");
    if (c == '\r' && crlf_) {
      pending_cr_ = true;
      return true;
    }
    if (in_line_ <= kLabelWidth) {
      label_[in_line_ - 1] = c;
      return true;
    }
    field_[field_length_++] = c;
    if (field_length_ < kFieldWidth) return true;
    field_length_ = 0;
    ++fields_;
    if (!ParseE15Field(std::string_view(field_.data(), kFieldWidth))) {
      // in_line_ already counts this character: for the first value it is 12 + 15 = 27, and the
      // message names columns 13-27.
      const std::uint64_t last = in_line_;
      return Fail("value " + std::to_string(fields_) + " (columns " +
                  std::to_string(last - kFieldWidth + 1) + "-" + std::to_string(last) + ") " +
                  QuotedText(std::string_view(field_.data(), kFieldWidth)) +
                  " is not a single-precision number in E15.7 form");
    }
    return true;
  }

  // The header is the 12 characters of FILE, which may be anything but a line
  // end; its own end tells how every line of the file ends.
  bool TakeHeader(char c) {
    if (in_line_ <= kLabelWidth) return true;
    if (in_line_ == kLabelWidth + 1 && c == '\r') {
      crlf_ = true;
      return true;
    }
    return Fail("the header line holds more than the 12 characters of the result file's name");
  }

  bool EndLine() {
    if (line_ == 1) {
      if (in_line_ < kLabelWidth) {
        return Fail("the header line holds " + std::to_string(in_line_) +
                    " characters, not the 12 of the result file's name");
      }
      // The LF is not counted in in_line_, so it is added here: 13 bytes for a header ending in
      // LF, 14 with CR LF.
      shape_.header_bytes = in_line_ + 1;
      return NextLine();
    }
    if (crlf_ && !pending_cr_) return Fail("the line ends with LF alone, the header with CR LF");
    const std::uint64_t length = in_line_ - (pending_cr_ ? 1 : 0);
    if (length < kLabelWidth) return Fail("the line is shorter than a 12-character label");
    if (field_length_ != 0) {
      return Fail("the line ends inside a value: " + std::to_string(field_length_) +
                  " characters after the last whole 15-character field");
    }
    if (fields_ == 0) return Fail("the line holds a label but no value");
    if (shape_.labels.empty()) {
      shape_.rows = fields_;
      shape_.line_bytes = in_line_ + 1;
    } else if (fields_ != shape_.rows) {
      return Fail("the line holds " + std::to_string(fields_) + " values, line 2 holds " +
                  std::to_string(shape_.rows));
    }
    // Tested before the label is stored, so labels never outgrows max_columns_, however long the
    // file is.
    if (static_cast<std::int64_t>(shape_.labels.size()) == max_columns_) {
      return Fail("more column lines than a result file can have (" + std::to_string(max_columns_) +
                  ")");
    }
    shape_.labels.push_back(label_);
    return NextLine();
  }

  bool NextLine() {
    ++line_;
    in_line_ = 0;
    fields_ = 0;
    field_length_ = 0;
    pending_cr_ = false;
    return true;
  }

  const std::int64_t max_columns_;
  ResultShape& shape_;
  ScanProblem& problem_;
  std::int64_t line_ = 1;
  std::uint64_t in_line_ = 0;  // characters of the line so far, its CR included
  bool crlf_ = false;
  bool pending_cr_ = false;
  FileLabel label_{};
  std::array<char, kFieldWidth> field_{};
  std::size_t field_length_ = 0;
  std::int64_t fields_ = 0;
};

}  // namespace

// Both indices count from 0. With a 13-byte header and two values per line, a line has 12 + 2 * 15
// + 1 = 43 bytes, and c = 1, r = 1 gives 13 + 43 + 12 + 15 = 83.
std::uint64_t ResultShape::FieldOffset(std::int64_t c, std::int64_t r) const {
  return header_bytes + static_cast<std::uint64_t>(c) * line_bytes + kLabelWidth +
         static_cast<std::uint64_t>(r) * kFieldWidth;
}

// Reads from the descriptor's current position, which must be the start of the file for the
// offsets in shape to hold. After a failure shape may be partly filled.
bool ScanResultFile(int fd, std::int64_t max_columns, ResultShape& shape, ScanProblem& problem) {
  shape = {};
  Scanner scanner(max_columns, shape, problem);
  const auto buffer = std::make_unique<char[]>(kReadBytes);
  for (;;) {
    const ssize_t got = read(fd, buffer.get(), kReadBytes);
    if (got < 0) {
      if (errno == EINTR) continue;
      problem = {0, std::string("cannot read the file: ") + std::strerror(errno)};
      return false;
    }
    if (got == 0) return scanner.Finish();
    if (!scanner.Feed(buffer.get(), static_cast<std::size_t>(got))) return false;
  }
}

}  // namespace quilar::table
