#include "params/parameter_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace quilar {
namespace {

using namespace std::string_literals;

constexpr std::int32_t kUnchangedInteger = 777;
constexpr double kUnchangedReal = 777.25;
const TextValue kUnchangedText = {'u', 'n', 'c', 'h', 'a', 'n', 'g', 'e', 'd', '!', '!', '!'};

std::string Text(const TextValue& value) { return {value.data(), value.size()}; }

// Each test writes its parameter files into a directory of its own.
class ParameterFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "quilar_parameter_file_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    for (const std::string& path : written_) std::remove(path.c_str());
    rmdir(directory_.c_str());
  }

  std::string Write(const std::string& content) {
    const std::string path = directory_ + "/Quifile" + std::to_string(written_.size()) + ".dat";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    std::fwrite(content.data(), 1, content.size(), out);
    std::fclose(out);
    written_.push_back(path);
    return path;
  }

  // Opens a file holding `content`; the caller closes it.
  void Open(ParameterFile& file, const std::string& content) {
    ASSERT_EQ(OpenParameterFile(file, Write(content).c_str()), OpenStatus::kOpened);
  }

  std::string directory_;
  std::vector<std::string> written_;
};

struct Row {
  std::string content;
  std::string key;
  LookupStatus status;
  long line;  // of the matching record in the trace, 0 when none matched
};

struct IntegerRow {
  Row row;
  std::int32_t value;
};

std::string Filler(std::size_t length) { return std::string(length, 'x'); }

TEST_F(ParameterFileTest, IntegerLookups) {
  constexpr auto kFound = LookupStatus::kFound;
  constexpr auto kNone = LookupStatus::kNotFound;
  constexpr std::int32_t kSame = kUnchangedInteger;
  // The read buffer holds kParameterReadBytes; these records straddle its end.
  const std::size_t block = kParameterReadBytes;
  const IntegerRow rows[] = {
      {{"INC      10\n", "INC", kFound, 1}, 10},
      {{"INC      10\nINC      20\n", "INC", kFound, 1}, 10},    // the first record wins
      {{"AGE      3\nINC      10", "INC", kFound, 2}, 10},       // last line without line feed
      {{"INC      10\r\nSWA      1\r\n", "SWA", kFound, 2}, 1},  // CRLF reads like LF
      {{"INC", "INC", kFound, 1}, 0},                            // only the key: 0
      {{"INC\r\n", "INC", kFound, 1}, 0},
      {{"INCX     4\n", "INC", kFound, 1}, 4},      // columns after the key are free
      {{" INC     5\n", "INC", kNone, 0}, kSame},   // leading blank never matches
      {{"inc      5\n", "INC", kNone, 0}, kSame},   // case counts
      {{"IN\nINC      6\n", "INC", kFound, 2}, 6},  // "IN " is not "INC"
      {{"", "INC", kNone, 0}, kSame},               // empty file
      {{"\n\n\n", "INC", kNone, 0}, kSame},
      {{"SWE      2.0\n", "SWE", LookupStatus::kMalformed, 1}, kSame},
      {{"SWE      2.0\nSWE      2\n", "SWE", LookupStatus::kMalformed, 1}, kSame},
      {{"SWE      1\x1a\n", "SWE", kNone, 1}, kSame},              // code 26: like end of file
      {{"SWE      1\x1a\nSWE      2\n", "SWE", kNone, 1}, kSame},  // and no later record
      {{"SWE      \x1a\n", "SWE", kNone, 1}, kSame},
      {{"\x1a\nSWE      2\n", "SWE", kFound, 2}, 2},          // not in a field: just a byte
      {{"\0NC      3\nINC      4\n"s, "INC", kFound, 2}, 4},  // code 0 is a character
      {{"INC      4\r\r\r\r", "INC", kFound, 1}, 4},
      {{"X\rINC      4\nINC      5", "INC", kFound, 2}, 5},  // a CR does not end a record
      {{"xINC     3\nINC      4\n", "INC", kFound, 2}, 4},   // key letters inside a record
      {{"x\n INC     5\n", " IN", kFound, 2}, 5},            // a key that begins with a blank
      {{"\nINC      5\n", "", kFound, 1}, 0},                // the empty key matches at once
      {{Filler(3 * block) + "\nINC      8\n", "INC", kFound, 2}, 8},        // a record of 192 KiB
      {{Filler(block) + "INC      3\nINC      4\n", "INC", kFound, 2}, 4},  // no record start
      {{Filler(block - 2) + "\nINC      8\n", "INC", kFound, 2}, 8},        // key split after "I"
      {{Filler(block - 6) + "\nINC      8\n", "INC", kFound, 2}, 8},        // value split
      {{Filler(block - 4) + "\nINC\n      8\n", "INC", kFound, 2}, 0},      // LF starts a block
      {{Filler(block - 3) + "\nIND      8\n", "INC", kNone, 0}, kSame},     // mismatch split
      {{Filler(block - 12) + "\nINC      8\r9\n", "INC", kFound, 2}, 8},    // CR ends a block
      {{Filler(block - 1) + "\n" + Filler(block - 1) + "\nINC      9", "INC", kFound, 3}, 9},
  };
  for (const auto& [row, value] : rows) {
    ParameterFile file;
    Open(file, row.content);
    std::int32_t target = kUnchangedInteger;
    LookupTrace trace;
    const std::string shown = row.key + " in " + row.content.substr(0, 40);
    EXPECT_EQ(LookupInteger(file, row.key, target, &trace), row.status) << shown;
    EXPECT_EQ(target, value) << shown;
    EXPECT_EQ(trace.line_number, row.line) << shown;
    CloseParameterFile(file);
  }
}

struct RealRow {
  Row row;
  double value;
};

TEST_F(ParameterFileTest, RealLookups) {
  constexpr auto kFound = LookupStatus::kFound;
  constexpr auto kNone = LookupStatus::kNotFound;
  constexpr double kSame = kUnchangedReal;
  const RealRow rows[] = {
      {{"BD       1.3\nB        2.5\n", "B", kFound, 1}, 1.3},  // B matches the BD record
      {{"BD       1.3\nB        2.5\n", "BD", kFound, 1}, 1.3},
      {{"DELTA    100.\nDE       5.E-6\n", "DE", kFound, 1}, 100.0},
      {{"DE       5.E-6\nDELTA    100.\n", "DE", kFound, 1}, 5e-6},
      {{"KD       1.\nkd       2.\nKd       3.\n", "Kd", kFound, 3}, 3.0},
      {{"KD       1.\nkd       2.\n", "Kd", kNone, 0}, kSame},
      {{"K\nKd       3.\n", "Kd", kFound, 2}, 3.0},  // "K " is not "Kd"
      {{"Kd\n", "Kd", kFound, 1}, 0.0},              // only the key: 0.0
      {{"T        0.3\n", "T", kFound, 1}, 0.3},
      {{"T        0.3\r\n", "T", kFound, 1}, 0.3},
      {{"T        0.3", "T", kFound, 1}, 0.3},
      {{"T       1.5\n", "T", kFound, 1}, 0.5},  // column 9 is skipped
      {{"T        ABC\n", "T", LookupStatus::kMalformed, 1}, kSame},
      {{"T        1.8E308\n", "T", LookupStatus::kMalformed, 1}, kSame},
      {{"T        0.\x1a\n", "T", kNone, 1}, kSame},
      {{"V        1.234567\n", "V", kFound, 1}, 1.23456},
  };
  for (const auto& [row, value] : rows) {
    ParameterFile file;
    Open(file, row.content);
    double target = kUnchangedReal;
    LookupTrace trace;
    const std::string shown = row.key + " in " + row.content;
    EXPECT_EQ(LookupReal(file, row.key, target, &trace), row.status) << shown;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(target), std::bit_cast<std::uint64_t>(value)) << shown;
    EXPECT_EQ(trace.line_number, row.line) << shown;
    CloseParameterFile(file);
  }
}

struct TextRow {
  Row row;
  std::string value;
};

TEST_F(ParameterFileTest, TextLookups) {
  constexpr auto kFound = LookupStatus::kFound;
  const TextRow rows[] = {
      {{"FILE     out.dat\n", "FILE", kFound, 1}, "out.dat     "},
      {{"FILE\n", "FILE", kFound, 1}, "            "},  // only the key: blanks
      {{"FILE     abcdefghijklmnop\r\n", "FILE", kFound, 1}, "abcdefghijkl"},
      {{"FILE     a\x1a\n", "FILE", kFound, 1}, "a\x1a          "},  // code 26 is copied
      {{"FILE     ab\ncd\n", "FILE", kFound, 1}, "ab          "},
      {{"FILEX\n", "FILEX ", kFound, 1}, "            "},  // padding meets the key's blank
      {{"FILEX    a\n", "FILEX ", kFound, 1}, "a           "},
      {{"FILEXY   a\n", "FILEX ", LookupStatus::kNotFound, 0}, Text(kUnchangedText)},
  };
  for (const auto& [row, value] : rows) {
    ParameterFile file;
    Open(file, row.content);
    TextValue target = kUnchangedText;
    LookupTrace trace;
    const std::string shown = row.key + " in " + row.content;
    EXPECT_EQ(LookupText(file, row.key, target, &trace), row.status) << shown;
    EXPECT_EQ(Text(target), value) << shown;
    EXPECT_EQ(trace.line_number, row.line) << shown;
    CloseParameterFile(file);
  }
}

// Every lookup starts again from the first record, so the order of lookups
// does not matter.
TEST_F(ParameterFileTest, EveryLookupRescansFromTheTop) {
  ParameterFile file;
  Open(file, "INC      10\nSWF      1\nBD       1.35\nFILE     res.txt\n");
  std::int32_t swf = 0;
  std::int32_t inc = 0;
  double bd = 0.0;
  TextValue name{};
  EXPECT_EQ(LookupInteger(file, "SWF", swf), LookupStatus::kFound);
  EXPECT_EQ(LookupInteger(file, "INC", inc), LookupStatus::kFound);
  EXPECT_EQ(LookupReal(file, "NONE", bd), LookupStatus::kNotFound);
  EXPECT_EQ(LookupReal(file, "BD", bd), LookupStatus::kFound);
  EXPECT_EQ(LookupText(file, "FILE", name), LookupStatus::kFound);
  EXPECT_EQ(LookupInteger(file, "INC", inc), LookupStatus::kFound);
  EXPECT_EQ(swf, 1);
  EXPECT_EQ(inc, 10);
  EXPECT_EQ(bd, 1.35);
  EXPECT_EQ(Text(name), "res.txt     ");
  CloseParameterFile(file);
}

// The trace shows the matching record's data, cut to a bounded copy, and the
// full length of that data.
TEST_F(ParameterFileTest, TraceShowsTheMatchingRecord) {
  ParameterFile file;
  const std::string tail = std::string(8, ' ') + std::string(100000, 'z');  // beyond column 18
  Open(file, "AGE      1\r\nINC      9" + tail + "\r\nINC      5\n");
  std::int32_t inc = 0;
  LookupTrace trace;
  EXPECT_EQ(LookupInteger(file, "INC", inc, &trace), LookupStatus::kFound);
  EXPECT_EQ(inc, 9);
  EXPECT_EQ(trace.line_number, 2);
  EXPECT_EQ(trace.record_length, 10 + tail.size());
  EXPECT_EQ(trace.record, ("INC      9" + tail).substr(0, kKeptRecordBytes));
  EXPECT_EQ(LookupInteger(file, "AGE", inc, &trace), LookupStatus::kFound);
  EXPECT_EQ(trace.record, "AGE      1");
  EXPECT_EQ(trace.record_length, 10u);
  EXPECT_EQ(LookupInteger(file, "SWA", inc, &trace), LookupStatus::kNotFound);
  EXPECT_EQ(trace.line_number, 0);
  CloseParameterFile(file);
}

TEST_F(ParameterFileTest, OnlyAReadableRegularFileOpens) {
  ParameterFile file;
  EXPECT_EQ(OpenParameterFile(file, (directory_ + "/missing.dat").c_str()),
            OpenStatus::kCannotOpen);
  EXPECT_EQ(OpenParameterFile(file, directory_.c_str()), OpenStatus::kCannotOpen);
  EXPECT_EQ(OpenParameterFile(file, "/dev/null"), OpenStatus::kCannotOpen);
  EXPECT_EQ(file.stream, nullptr);
  const std::string path = Write("INC      1\n");
  if (geteuid() != 0) {  // the superuser reads any file
    chmod(path.c_str(), 0);
    EXPECT_EQ(OpenParameterFile(file, path.c_str()), OpenStatus::kCannotOpen);
    chmod(path.c_str(), 0600);
  }
  EXPECT_EQ(OpenParameterFile(file, path.c_str()), OpenStatus::kOpened);
  CloseParameterFile(file);
  EXPECT_EQ(file.stream, nullptr);
}

// The records as the lookups divide them, one character at a time: a record
// per line feed (a last line without one included), its data ending at its
// first carriage return, its first kKeptRecordBytes characters kept.
std::vector<ScannedRecord> ReferenceRecords(const std::string& bytes,
                                            std::vector<std::string>& kept) {
  std::vector<ScannedRecord> records;
  std::string data;
  std::size_t length = 0;
  bool ended = false;
  bool started = false;
  long line = 0;
  const auto finish = [&] {
    kept.push_back(data);
    records.push_back({++line, {}, length});
    data.clear();
    length = 0;
    ended = false;
    started = false;
  };
  for (const char c : bytes) {
    if (c == '\n') {
      finish();
      continue;
    }
    started = true;
    if (c == '\r') ended = true;
    if (ended) continue;
    if (data.size() < kKeptRecordBytes) data += c;
    ++length;
  }
  if (started) finish();
  return records;
}

// Every record, over the buffer's boundaries, in a file and in memory alike.
TEST_F(ParameterFileTest, ForEachRecordSeesEveryRecord) {
  std::string block;
  for (int i = 0; i < 40000; ++i) {
    block += std::string(static_cast<std::size_t>(i % 23), 'a' + static_cast<char>(i % 26));
    block += (i % 7 == 0) ? "\r\n" : (i % 11 == 0) ? "\rtail\n" : "\n";
  }
  std::string long_record = Filler(3 * kParameterReadBytes);
  long_record.append("\r").append(Filler(10)).append("\nlast");
  const std::vector<std::string> contents = {
      "",         "\n",        "INC      1", "INC      1\r\nFILE\r",
      "\r\r\n\n", long_record, block,        block + "no line end"};
  for (const std::string& content : contents) {
    std::vector<std::string> wanted_data;
    const std::vector<ScannedRecord> wanted = ReferenceRecords(content, wanted_data);
    for (const bool in_memory : {false, true}) {
      ParameterFile file;
      if (in_memory) {
        OpenParameterBytes(file, content);
      } else {
        Open(file, content);
      }
      std::vector<long> lines;
      std::vector<std::string> data;
      std::vector<std::size_t> lengths;
      ASSERT_TRUE(ForEachRecord(file, [&](const ScannedRecord& r) {
        lines.push_back(r.line);
        data.emplace_back(r.data);
        lengths.push_back(r.length);
      }));
      ASSERT_EQ(lines.size(), wanted.size()) << content.size();
      for (std::size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_EQ(lines[i], wanted[i].line);
        EXPECT_EQ(data[i], wanted_data[i]) << "record " << i + 1;
        EXPECT_EQ(lengths[i], wanted[i].length) << "record " << i + 1;
      }
      CloseParameterFile(file);
    }
  }
}

// A stream that cannot be read stands for a failing device.
TEST_F(ParameterFileTest, ReadFailureIsADeviceFailure) {
  const std::string path = Write("INC      1\n");
  ParameterFile file;
  std::int32_t inc = kUnchangedInteger;
  EXPECT_EQ(LookupInteger(file, "INC", inc), LookupStatus::kDeviceFailure);  // never opened
  file.stream = std::fopen(path.c_str(), "ab");
  ASSERT_NE(file.stream, nullptr);
  EXPECT_EQ(LookupInteger(file, "INC", inc), LookupStatus::kDeviceFailure);
  EXPECT_EQ(inc, kUnchangedInteger);
  CloseParameterFile(file);
}

}  // namespace
}  // namespace quilar
