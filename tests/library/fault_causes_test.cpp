// Every common cause of an arithmetic fault that a run's report tells, each
// from the change of the parameter file that brings it about: the fault comes
// where the cause says, in both arithmetics, and the report gives its words.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "api/run_detail.h"
#include "model/fault_flags.h"
#include "run/run_driver.h"

namespace quilar {
namespace {

// The keys in the order of the file: B before BD and DE before DELTA, so that
// each finds its own record.
constexpr const char* kKeys[] = {"FILE",   "INC",   "AGE", "SWA",    "SWB",   "SWC", "SWD",  "SWE",
                                 "SWF",    "B",     "BD",  "T",      "CLI",   "DE",  "FL",   "V",
                                 "FRAOPT", "DL",    "Kd",  "UP",     "R",     "LI",  "IMAX", "KM",
                                 "CMIN",   "DELTA", "FTD", "PRDELH", "FINTIM"};

// The example soil over a few hours, with `changes`.
std::string ParameterText(const std::map<std::string, std::string>& changes) {
  std::map<std::string, std::string> values = {
      {"FILE", "causes.out"}, {"INC", "10"},      {"AGE", "0"},       {"SWA", "0"},
      {"SWB", "0"},           {"SWC", "7"},       {"SWD", "0"},       {"SWE", "0"},
      {"SWF", "1"},           {"B", "6.8"},       {"BD", "1.3"},      {"T", "0.3"},
      {"CLI", "0.05"},        {"DE", "1.0E-6"},   {"FL", "0.3"},      {"V", "10.0"},
      {"FRAOPT", "0.0"},      {"DL", "1.98E-5"},  {"Kd", "5.0"},      {"UP", "1.0E-7"},
      {"R", "0.02"},          {"LI", "1.0"},      {"IMAX", "3.0E-7"}, {"KM", "0.015"},
      {"CMIN", "0.002"},      {"DELTA", "100.0"}, {"FTD", "0.1"},     {"PRDELH", "1.0"},
      {"FINTIM", "0.1"}};
  for (const auto& [key, value] : changes) values[key] = value;
  std::string text;
  for (const char* key : kKeys) {
    std::string record = key;
    record.resize(9, ' ');
    text += record + values[key] + "\n";
  }
  return text;
}

struct Row {
  std::map<std::string, std::string> changes;
  Phase phase;
};

// One row for each cause, in the order of FaultCauses().
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {{{"SWE", "2"}, {"B", "0.0"}}, Phase::kDerivation},
      {{{"LI", "0.0"}}, Phase::kGrid},
      {{{"V", "-10.0"}}, Phase::kGrid},
      {{{"KM", "0.0"}, {"CLI", "0.0"}}, Phase::kInitialState},
      {{{"SWF", "0"}, {"DE", "0.0"}}, Phase::kInitialState},
      {{{"SWE", "2"}, {"B", "0.0"}, {"SWF", "0"}}, Phase::kInitialState},
      {{{"SWD", "1"}, {"UP", "0.0"}}, Phase::kInitialState},
      {{{"SWD", "1"}, {"R", "0.0"}}, Phase::kInitialState},
      {{{"SWB", "1"}, {"R", "0.0"}, {"V", "0.0"}}, Phase::kInitialState},
      {{{"PRDELH", "1.0E305"}}, Phase::kTimeControl},
      {{{"T", "1.0"}}, Phase::kUpdate},
      {{{"T", "0.0"}, {"SWF", "0"}}, Phase::kUpdate},
      {{{"SWD", "3"}}, Phase::kRates},
      {{{"CLI", "0.0"}}, Phase::kRates},
      // XS is -XL in every layer: B of -1 with equal volumes of the phases.
      {{{"SWE", "2"}, {"B", "-1.0"}, {"T", "0.5"}}, Phase::kRates},
      {{{"PRDELH", "0.0"}}, Phase::kPrintTimeDecision},
      {{{"CLI", "1.0E39"}}, Phase::kPrintTimeRecord},
  };
  return rows;
}

TEST(FaultCauses, EachCauseFromTheChangeThatBringsItAbout) {
  const std::span<const FaultCause> causes = FaultCauses();
  ASSERT_EQ(causes.size(), Rows().size());
  for (std::size_t i = 0; i < causes.size(); ++i) {
    const Row& row = Rows()[i];
    const std::string text = ParameterText(row.changes);
    for (const Arithmetic arithmetic :
         {Arithmetic::kAutomatic, Arithmetic::kChecked, Arithmetic::kWithoutFlags}) {
      const std::string where = "cause " + std::to_string(i) + " arithmetic " +
                                std::to_string(static_cast<int>(arithmetic));
      const FloatingPointEnvironment environment;
      quilar::Run run;
      const std::string_view bytes = text;
      std::optional<RunEnd> end = StartUp(run, "Quifile.dat", &bytes);
      LoopSettings settings;
      settings.arithmetic = arithmetic;
      if (!end) end = StepLoop(run, settings);
      FinishRun(run);
      ASSERT_TRUE(end.has_value()) << where;
      ASSERT_EQ(Outcome::kArithmeticFault, end->outcome) << where << ": " << end->message;
      EXPECT_EQ(row.phase, end->phase) << where;
      EXPECT_EQ(&causes[i], FindFaultCause(*end, run.state))
          << where << ": " << DescribeEnd(*end, "Quifile.dat", run.state);
      const std::string detail = DescribeEnd(*end, "Quifile.dat", run.state);
      const std::string words = causes[i].words(*end, run.state);
      EXPECT_EQ(": " + words,
                detail.substr(detail.size() - std::min(detail.size(), words.size() + 2)))
          << where << ": " << detail;
    }
  }
}

// The public run tells the same.
TEST(FaultCauses, ThePublicRunGivesTheCauseInItsDetail) {
  const RunResult run = RunParameterText(ParameterText({{"T", "1.0"}}));
  EXPECT_EQ(Outcome::kArithmeticFault, run.outcome);
  EXPECT_EQ("the state update", run.phase);
  EXPECT_NE(std::string::npos, run.detail.find("T is 1: the layers have no solid phase"))
      << run.detail;
}

}  // namespace
}  // namespace quilar
