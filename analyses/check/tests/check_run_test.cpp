#include "analyses/check/check_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace quilar::check {
namespace {

namespace fs = std::filesystem;

// The example's records, with one line changed per case.
std::string Example(const std::string& from = "", const std::string& to = "") {
  std::string text =
      "FILE     check.out\nINC      5\nAGE      0\nSWA      0\nSWB      0\nSWC      7\n"
      "SWD      0\nSWE      0\nSWF      1\nBD       1.3\nT        0.3\nCLI      0.05\n"
      "FL       0.3\nV        10.0\nFRAOPT   0.0\nDL       1.98E-5\nKd       5.0\n"
      "UP       1.0E-7\nR        0.02\nLI       1.0\nIMAX     3.0E-7\nKM       0.015\n"
      "CMIN     0.002\nDELTA    100.0\nFTD      0.1\nPRDELH   1.0\nFINTIM   0.1\n";
  if (!from.empty()) text.replace(text.find(from), from.size(), to);
  return text;
}

std::string Summary(const Check& c) {
  std::string s = std::to_string(static_cast<int>(c.outcome)) + "|" + c.words + "|" + c.where +
                  "|looped " + std::to_string(c.looped) + " passes " +
                  std::to_string(c.loop.passes) + "|";
  for (const Warning& w : c.warnings) s += std::to_string(w.line) + ":" + w.text + "|";
  for (const LookupRecord& r : c.trace.records()) {
    s += std::string(r.parameter->key) + "@" + std::to_string(r.line) + "=" +
         std::to_string(r.integer) + "/" + std::to_string(r.real) + "|";
  }
  return s;
}

// The bytes in memory are checked as the same bytes in a file are, warnings,
// values and ending alike, whichever way the file is wrong.
TEST(CheckRun, BytesAreCheckedAsTheFileWithThoseBytes) {
  const std::string cases[] = {
      Example(),
      Example("BD       1.3", "BD       13"),   // four implied decimals
      Example("Kd       5.0", "KD       5.0"),  // the key in the wrong case
      Example("SWC      7", "SWC      1.5"),    // an error stop
      Example("PRDELH   1.0", "PRDELH   0.0"),  // a fault in the step loop
      Example("LI       1.0", "LI       0.0"),  // a fault in the layer grid
      std::string("FILE     x\r\nINC      3\r\n\x1a"
                  "AGE 4\r\n"),
  };
  const fs::path file = fs::temp_directory_path() / ("check_run_test_" + std::to_string(getpid()));
  for (const std::string& bytes : cases) {
    std::ofstream(file, std::ios::binary) << bytes;
    Check from_file;
    CheckParameterFile(file.c_str(), from_file);
    Check from_bytes;
    CheckParameterText(bytes, file.c_str(), from_bytes);
    EXPECT_EQ(Summary(from_bytes), Summary(from_file)) << bytes;
  }
  fs::remove(file);
}

// The start-up alone: the same warnings and values, no pass of the loop, and
// so no word of how the loop would end.
TEST(CheckRun, StartUpOnlyLeavesTheLoopAlone) {
  const std::string bytes = Example("PRDELH   1.0", "PRDELH   0.0");
  Check whole;
  CheckParameterText(bytes, "Quifile.dat", whole);
  EXPECT_TRUE(whole.looped);
  EXPECT_GT(whole.loop.passes, 0);
  EXPECT_EQ(whole.outcome, Outcome::kFails);

  Check start;
  CheckParameterText(bytes, "Quifile.dat", start, Follow::kStartUpOnly);
  EXPECT_FALSE(start.looped);
  EXPECT_EQ(start.loop.passes, 0);
  EXPECT_EQ(start.outcome, Outcome::kStarts);
  EXPECT_TRUE(start.grid_built);
  EXPECT_EQ(start.warnings.size(), whole.warnings.size());
  EXPECT_EQ(start.state.parameters.DE, whole.state.parameters.DE);

  // A stop in the start-up is found either way.
  Check stop;
  CheckParameterText(Example("SWC      7", "SWC      1.5"), "Quifile.dat", stop,
                     Follow::kStartUpOnly);
  EXPECT_EQ(stop.outcome, Outcome::kStops);
  EXPECT_NE(stop.where.find("SWC, line 6"), std::string::npos) << stop.where;
}

}  // namespace
}  // namespace quilar::check
