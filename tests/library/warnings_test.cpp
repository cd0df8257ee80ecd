// The run's warnings as the library gives them: as data with their lines and
// keys, to the caller's callback as soon as they are known, the count of the
// pools below zero equal to the console's reports in every arithmetic (also
// when a faulting pass is done again), and what a strict run makes of them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quilar/ensemble.h"
#include "quilar/run.h"

namespace quilar {
namespace {

std::string Example() {
  std::ifstream in(std::string(QUILAR_SOURCE_DIR) + "/examples/potassium/Quifile.dat");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The example with the record that begins with `key` replaced by `record`.
std::string With(std::string bytes, const std::string& key, const std::string& record) {
  const std::size_t at = bytes.find("\n" + key + " ") + 1;
  EXPECT_NE(at, 0u) << key;
  bytes.replace(at, bytes.find('\n', at) - at, record);
  return bytes;
}

std::int64_t ErrorLines(const std::string& console) {
  std::int64_t lines = 0;
  for (std::size_t at = console.find("ERROR  "); at != std::string::npos;
       at = console.find("ERROR  ", at + 1)) {
    ++lines;
  }
  return lines;
}

// The number a pool warning begins with ("864 reports of pools below zero ...").
std::int64_t ReportsIn(const RunResult& run) {
  for (const Warning& w : run.warnings) {
    const std::size_t count = w.text.find_first_not_of("0123456789");
    if (count > 0 && count != std::string::npos &&
        (w.text.compare(count, 9, " reports ") == 0 || w.text.compare(count, 8, " report ") == 0) &&
        w.text.find(" of pools below zero from TIMED ") != std::string::npos) {
      return std::stoll(w.text.substr(0, count));
    }
  }
  return 0;
}

TEST(Warnings, TheSoundExampleHasNone) {
  const RunResult run = RunParameterText(Example());
  EXPECT_EQ(Outcome::kNormalEnd, run.outcome);
  EXPECT_TRUE(run.warnings.empty());
  EXPECT_EQ(0u, run.more_warnings);
}

TEST(Warnings, AreDataWithLineAndKeyAndReachTheCallbackInOrder) {
  std::vector<Warning> heard;
  RunOptions options;
  options.warning = [&heard](const Warning& w) { heard.push_back(w); };
  const RunResult run = RunParameterText(
      With(With(Example(), "IMAX", "IMX      3.0E-7"), "V", "V        10"), options);
  // The run itself ends as ever: V 10 reads 0.001, a soil smaller than the
  // root, whose pools go below zero until no step can be found.
  EXPECT_EQ(Outcome::kRunFailure, run.outcome);
  ASSERT_EQ(4u, run.warnings.size());
  EXPECT_EQ(14, run.warnings[0].line);
  EXPECT_EQ("V", run.warnings[0].key);
  EXPECT_EQ(14, run.warnings[1].line);
  EXPECT_EQ(21, run.warnings[2].line);
  EXPECT_EQ("IMAX", run.warnings[2].key);
  EXPECT_EQ(
      "\"IMX\" is read by no key: did you mean IMAX? (IMAX finds no record and keeps its start "
      "value 0)",
      run.warnings[2].text);
  EXPECT_EQ("Quifile.dat line 21: " + run.warnings[2].text,
            WarningLine(run.warnings[2], "Quifile.dat"));
  // The pools' warning comes last and concerns no line.
  EXPECT_EQ(0, run.warnings[3].line);
  EXPECT_EQ(ErrorLines(run.console), ReportsIn(run));
  ASSERT_EQ(run.warnings.size(), heard.size());
  for (std::size_t i = 0; i < heard.size(); ++i) EXPECT_EQ(run.warnings[i].text, heard[i].text);
}

// The count is the console's in every arithmetic, also when the pass that
// reported the pools faults and is done again in the checked arithmetic.
TEST(Warnings, PoolReportsAreTheConsolesInEveryArithmetic) {
  const std::string negative_root = With(Example(), "R", "R        -0.02");
  const std::string faulting_pass =
      With(With(Example(), "BD", "BD       -1.3"), "CLI", "CLI      3.5E38");
  for (const std::string& bytes : {negative_root, faulting_pass}) {
    for (const Arithmetic arithmetic : {Arithmetic::kAutomatic, Arithmetic::kChecked}) {
      for (const VectorWidth vectors : {VectorWidth::kPortable, VectorWidth::kAutomatic}) {
        RunOptions options;
        options.arithmetic = arithmetic;
        options.vectors = vectors;
        const RunResult run = RunParameterText(bytes, options);
        EXPECT_GT(ErrorLines(run.console), 0);
        EXPECT_EQ(ErrorLines(run.console), ReportsIn(run)) << run.console.size();
      }
    }
  }
  EXPECT_EQ(Outcome::kArithmeticFault, RunParameterText(faulting_pass).outcome);
}

// A word one letter away from a key that finds no record is taken for it: one
// letter more, one less, one other or two swapped, in any case; a word
// further away, or a key that has its record, is not suggested. (A word that
// begins with the key, IMAXX, is the key's: IMAX reads that record.)
TEST(Warnings, NearMissesOfAMissingKey) {
  const struct {
    const char* record;
    const char* said;
  } cases[] = {
      {"IMX      3.0E-7", "\"IMX\" is read by no key: did you mean IMAX?"},
      {"IMA      3.0E-7", "\"IMA\" is read by no key: did you mean IMAX?"},
      {"XIMAX    3.0E-7", "\"XIMAX\" is read by no key: did you mean IMAX?"},
      {"IAMX     3.0E-7", "\"IAMX\" is read by no key: did you mean IMAX?"},
      {"JMAX     3.0E-7", "\"JMAX\" is read by no key: did you mean IMAX?"},
      {"imx      3.0E-7", "\"imx\" is read by no key: did you mean IMAX?"},
      {"IMEXX    3.0E-7", "\"IMEXX\" is read by no key"},
      {"MX       3.0E-7", "\"MX\" is read by no key"},
  };
  for (const auto& c : cases) {
    const RunResult run = RunParameterText(With(Example(), "IMAX", c.record));
    ASSERT_FALSE(run.warnings.empty()) << c.record;
    EXPECT_EQ(21, run.warnings.front().line);
    EXPECT_EQ(0u, run.warnings.front().text.rfind(c.said, 0)) << run.warnings.front().text;
    const bool suggested = std::string(c.said).ends_with("?");
    EXPECT_EQ(suggested ? "IMAX" : "", run.warnings.front().key) << c.record;
  }
  // IMAX has its record: a word like it is no key's, and nothing more.
  const RunResult run = RunParameterText(Example() + "IMX      1.0\n");
  ASSERT_EQ(1u, run.warnings.size());
  EXPECT_EQ("\"IMX\" is read by no key", run.warnings.front().text);
}

TEST(Warnings, AStrictRunStopsBeforeAnythingIsRun) {
  RunOptions options;
  options.strict = true;
  const RunResult run = RunParameterText(With(Example(), "IMAX", "IMX      3.0E-7"), options);
  EXPECT_EQ(Outcome::kErrorStop, run.outcome);
  EXPECT_TRUE(run.strict_end);
  EXPECT_EQ(2, run.exit_status);
  EXPECT_EQ("", run.console);
  EXPECT_EQ(0, run.table.rows());
  EXPECT_EQ(1u, run.warnings.size());
  EXPECT_EQ("1 warning, and a strict run does not start with any", run.message);
  EXPECT_EQ("Quifile.dat: 1 warning, and a strict run does not start with any", EndReport(run));
  // A sound file runs as ever.
  EXPECT_EQ(RunParameterText(Example()).console, RunParameterText(Example(), options).console);
}

TEST(Warnings, AStrictRunWithPoolsBelowZeroFails) {
  std::string bytes = Example();
  bytes = With(bytes, "SWB", "SWB      1");
  bytes = With(bytes, "IMAX", "IMAX     1.0E20");  // the release pools of one million drain
  bytes = With(bytes, "CLI", "CLI      1.0E30");
  bytes = With(bytes, "FINTIM", "FINTIM   0.1");
  const RunResult plain = RunParameterText(bytes);
  ASSERT_EQ(Outcome::kNormalEnd, plain.outcome);
  ASSERT_EQ(1u, plain.warnings.size());
  RunOptions options;
  options.strict = true;
  const RunResult strict = RunParameterText(bytes, options);
  EXPECT_EQ(Outcome::kRunFailure, strict.outcome);
  EXPECT_TRUE(strict.strict_end);
  EXPECT_FALSE(plain.strict_end);
  EXPECT_EQ(1, strict.exit_status);
  EXPECT_EQ(plain.console, strict.console);
  EXPECT_EQ("pools went below zero, and a strict run writes no result file", EndReport(strict));
}

// Of the records' warnings a thousand are kept and the rest counted; those
// about the values are kept whatever the number of records.
TEST(Warnings, BeyondTheBoundTheyAreCounted) {
  std::string bytes = With(Example(), "IMAX", "IMAX     -3.0E-7");
  for (int i = 0; i < 1500; ++i) bytes += "XYZ      1.0\n";
  std::vector<std::string> heard;
  RunOptions options;
  options.warning = [&heard](const Warning& w) { heard.push_back(w.text); };
  const RunResult run = RunParameterText(bytes, options);
  ASSERT_EQ(kMaxWarnings + 2, run.warnings.size());  // and IMAX's, and the pools'
  EXPECT_EQ(500u, run.more_warnings);
  EXPECT_EQ("IMAX", run.warnings.front().key);
  EXPECT_EQ(28, run.warnings[1].line);
  EXPECT_NE(std::string::npos, run.warnings.back().text.find("reports of pools below zero"));
  ASSERT_EQ(kMaxWarnings + 3, heard.size());
  EXPECT_EQ("... and 500 more warnings about the parameter file", heard[kMaxWarnings + 1]);
}

// The ensemble's records carry the run's warnings, and a strict ensemble runs
// each row strictly.
TEST(Warnings, OfTheRunsOfAnEnsemble) {
  Ensemble ensemble;
  ensemble.base = Example();
  ensemble.rows = {{.settings = {RealSetting("IMAX", 6e-7)}, .texts = {}},
                   {.settings = {RealSetting("IMAX", -3e-7)}, .texts = {}}};
  for (const bool strict : {false, true}) {
    EnsembleOptions options;
    options.threads = 2;
    options.strict = strict;
    std::vector<EnsembleRun> records;
    RunEnsemble(ensemble, options, [&records](const EnsembleRun& run) { records.push_back(run); });
    ASSERT_EQ(2u, records.size());
    EXPECT_TRUE(records[0].warnings.empty());
    EXPECT_EQ(Outcome::kNormalEnd, records[0].outcome);
    ASSERT_FALSE(records[1].warnings.empty());
    EXPECT_EQ(
        "Quifile.dat line 21: IMAX -3e-07 is below 0: the root would give off nutrient where it "
        "takes it up",
        records[1].warnings[0]);
    EXPECT_EQ(strict ? Outcome::kErrorStop : Outcome::kNormalEnd, records[1].outcome);
  }
}

}  // namespace
}  // namespace quilar
