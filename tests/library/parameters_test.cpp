// The parameter file as data through the public interface: the values the run
// reads, and a value set by the writer read back as exactly that value.
#include "quilar/parameters.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "quilar/run.h"

namespace quilar {
namespace {

std::string Example() {
  std::ifstream in(std::string(QUILAR_SOURCE_DIR) + "/examples/potassium/Quifile.dat");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The result refers into `values`, so the vector must outlive it. An unknown key adds a test
// failure without stopping the test, and the caller goes on with a static default value, which
// keeps the reference valid.
const ParameterValue& Find(const std::vector<ParameterValue>& values, const std::string& key) {
  for (const ParameterValue& value : values) {
    if (value.key == key) return value;
  }
  static const ParameterValue none;
  ADD_FAILURE() << "no parameter " << key;
  return none;
}

TEST(Parameters, ReadAsTheRunReadsThem) {
  const std::vector<ParameterValue> values = ReadParameters(Example());
  ASSERT_EQ(29u, values.size());
  EXPECT_EQ("FILE", values.front().key);
  // The text is compared with its trailing blank, so a reader that trimmed it would fail here.
  EXPECT_EQ("potassium.r ", Find(values, "FILE").text);
  EXPECT_EQ(10, Find(values, "INC").integer);
  EXPECT_EQ(3.0e-7, Find(values, "IMAX").real);
  EXPECT_TRUE(Find(values, "IMAX").found);
  EXPECT_FALSE(Find(values, "B").read);  // SWE 0: B is derived
}

TEST(Parameters, ASetValueReadsBackExactly) {
  const ParameterFileEdit edit =
      SetParameters(Example(), {RealSetting("IMAX", 6e-7), IntegerSetting("INC", 50)});
  ASSERT_TRUE(edit.ok);
  const std::vector<ParameterValue> values = ReadParameters(edit.bytes);
  EXPECT_EQ(6e-7, Find(values, "IMAX").real);
  EXPECT_EQ(50, Find(values, "INC").integer);
  EXPECT_EQ(Find(ReadParameters(Example()), "KM").real, Find(values, "KM").real);

  const ParameterFileEdit refused = SetParameters(Example(), {RealSetting("IMAX", 1.23456e-7)});
  ASSERT_FALSE(refused.ok);
  const FieldText& field = refused.settings.front().field;
  ASSERT_TRUE(field.below && field.above);
  EXPECT_LT(field.below->value, 1.23456e-7);
  EXPECT_GT(field.above->value, 1.23456e-7);
}

// A parameter file's bytes are read as the run opens the file: a regular file
// whole (also one larger than the run reads at once), a FIFO at once refused
// without waiting for a writer, a folder and a missing file with their reasons.
TEST(Parameters, FileBytesAreReadAsTheRunOpensTheFile) {
  char pattern[] = "/tmp/quilar-parameters-XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern);
  const std::string example = Example();
  std::string large = example;
  large.append(3 << 20, ' ');
  std::ofstream(folder / "Quifile.dat", std::ios::binary) << large;
  const ParameterFileBytes read = ReadParameterFileBytes(folder / "Quifile.dat");
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(read.bytes, large);

  ASSERT_EQ(0, mkfifo((folder / "fifo").c_str(), 0600));
  const struct {
    std::filesystem::path path;
    int error;
    const char* reason;
  } refused[] = {
      {folder / "fifo", EINVAL, "it is not a regular file (a FIFO or a device)"},
      {folder, EISDIR, "Is a directory"},
      {folder / "missing", ENOENT, "No such file or directory"},
  };
  for (const auto& row : refused) {
    const ParameterFileBytes failed = ReadParameterFileBytes(row.path);
    EXPECT_FALSE(failed.ok) << row.path;
    EXPECT_EQ(failed.error, row.error) << row.path;
    EXPECT_EQ(failed.reason, row.reason) << row.path;
    EXPECT_TRUE(failed.bytes.empty());
  }
  std::filesystem::remove_all(folder);
}

bool SameValues(const std::vector<ParameterValue>& a, const std::vector<ParameterValue>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const ParameterValue& x = a[i];
    const ParameterValue& y = b[i];
    if (x.key != y.key || x.read != y.read || x.status != y.status || x.found != y.found ||
        x.malformed != y.malformed || x.line != y.line || x.integer != y.integer ||
        x.text != y.text || std::memcmp(&x.real, &y.real, sizeof(double)) != 0) {
      return false;
    }
  }
  return true;
}

// The example with `record` before the record of `before_key` (appended where
// no record has that key), and the given records changed.
std::string ExampleWith(const std::string& before_key, const std::string& record) {
  std::string text = Example();
  const std::size_t at = text.find("\n" + before_key + " ");
  if (at == std::string::npos) return text + record;
  return text.insert(at + 1, record);
}

// What the lookups read of a file is all that a run, the lookups and the
// writer see of it: the same values on the same lines, the same run to the
// last byte, the same edits and messages, however long the file's records.
TEST(Parameters, TheLookedUpRecordsAreAllThatTheRunReads) {
  const std::string example = Example();
  const std::string long_tail(1 << 20, 'x');
  std::string crlf;
  for (const char c : example) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  crlf.insert(crlf.find("\r\n"), "  " + long_tail);
  std::string carriage_returns = ExampleWith("KM", "KMIN\r     .5\n");
  carriage_returns.pop_back();
  std::string many_lines;
  for (int i = 0; i < 20000; ++i) many_lines += "S\nI\n* comment\n";
  std::string without_inc = example;
  without_inc.erase(without_inc.find("INC "), without_inc.find('\n', without_inc.find("INC ")) -
                                                  without_inc.find("INC ") + 1);
  const struct {
    const char* what;
    std::string bytes;
  } files[] = {
      {"a comment line of a megabyte first", "*" + long_tail + "\n" + example},
      {"FILE's record goes on behind its value, CR LF line ends", crlf},
      {"a carriage return inside records, no last line end", carriage_returns},
      {"a record that begins like INC is read for it",
       ExampleWith("INC", "INCX     " + long_tail + "\n")},
      {"a second record of a key and lines of junk",
       ExampleWith("FTD", many_lines + "INC      99\n")},
      {"a malformed value far down", ExampleWith("IMAX", many_lines + "IMAX     3.O-7\n")},
      {"code 26 in a field", ExampleWith("DELTA", std::string("DELTA    \x1a") + "00.0\n")},
      {"no record of INC", without_inc},
      {"an empty file", ""},
  };
  const Setting settings[] = {IntegerSetting("INC", 20), RealSetting("FTD", 0.05),
                              RealSetting("DELTA", 50.0)};
  for (const auto& file : files) {
    SCOPED_TRACE(file.what);
    const std::string records = LookedUpRecords(file.bytes);
    EXPECT_LT(records.size(), 4096u + 2 * many_lines.size());
    EXPECT_TRUE(SameValues(ReadParameters(file.bytes), ReadParameters(records)));
    EXPECT_EQ(LookedUpRecords(records), records);

    const RunResult whole = RunParameterText(file.bytes);
    const RunResult cut = RunParameterText(records);
    EXPECT_EQ(whole.outcome, cut.outcome);
    EXPECT_EQ(whole.exit_status, cut.exit_status);
    EXPECT_EQ(whole.message, cut.message);
    EXPECT_EQ(whole.detail, cut.detail);
    EXPECT_EQ(whole.console, cut.console);
    if (whole.outcome == Outcome::kNormalEnd) {
      EXPECT_EQ(ResultFileBytes(whole), ResultFileBytes(cut));
    }

    for (const Setting& setting : settings) {
      const ParameterFileEdit a = SetParameters(file.bytes, {setting});
      const ParameterFileEdit b = SetParameters(records, {setting});
      EXPECT_EQ(a.ok, b.ok) << setting.key;
      EXPECT_EQ(a.settings.front().message, b.settings.front().message) << setting.key;
      EXPECT_EQ(a.settings.front().line, b.settings.front().line) << setting.key;
      if (a.ok && b.ok) {
        EXPECT_EQ(LookedUpRecords(a.bytes), b.bytes) << setting.key;
      }
    }
  }
}

// Read from a file, the records come through a fixed buffer, as a run opens
// the file: a FIFO is refused at once.
TEST(Parameters, LookedUpRecordsAreReadAsTheRunOpensTheFile) {
  char pattern[] = "/tmp/quilar-parameters-XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern);
  const std::string large = "*" + std::string(3 << 20, 'x') + "\n" + Example();
  std::ofstream(folder / "Quifile.dat", std::ios::binary) << large;
  const ParameterFileBytes read = ReadLookedUpRecords(folder / "Quifile.dat");
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(read.bytes, LookedUpRecords(large));
  ASSERT_EQ(0, mkfifo((folder / "fifo").c_str(), 0600));
  const ParameterFileBytes fifo = ReadLookedUpRecords(folder / "fifo");
  EXPECT_FALSE(fifo.ok);
  EXPECT_EQ(fifo.error, EINVAL);
  EXPECT_EQ(fifo.reason, "it is not a regular file (a FIFO or a device)");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quilar
