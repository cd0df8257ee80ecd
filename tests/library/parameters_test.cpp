// The parameter file as data through the public interface: the values the run
// reads, and a value set by the writer read back as exactly that value.
#include "quilar/parameters.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quilar {
namespace {

std::string Example() {
  std::ifstream in(std::string(QUILAR_SOURCE_DIR) + "/examples/potassium/Quifile.dat");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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
  EXPECT_TRUE(field.has_below && field.has_above);
  EXPECT_LT(field.below, 1.23456e-7);
  EXPECT_GT(field.above, 1.23456e-7);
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

}  // namespace
}  // namespace quilar
