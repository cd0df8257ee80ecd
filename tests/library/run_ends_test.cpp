// How a run through the library ends where the recorded runs cannot go: the
// step counter at its limit, a cancel request, a progress report.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "model/fault_flags.h"
#include "quilar/run.h"
#include "run/run_driver.h"

namespace quilar {
namespace {

std::string Example() {
  std::ifstream in(std::string(QUILAR_SOURCE_DIR) + "/examples/potassium/Quifile.dat");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The step counter is a signed 32-bit integer: the pass that would raise it
// beyond 2147483647 ends the run with the model's report, in every arithmetic.
TEST(RunEnds, StepCounterAtItsLimit) {
  for (const Arithmetic arithmetic :
       {Arithmetic::kAutomatic, Arithmetic::kChecked, Arithmetic::kWithoutFlags}) {
    const FloatingPointEnvironment environment;
    quilar::Run run;
    const std::string bytes = Example();
    const std::string_view view = bytes;
    ASSERT_FALSE(StartUp(run, "Quifile.dat", &view));
    run.state.clock.ICOUNT = std::numeric_limits<std::int32_t>::max() - 2;
    LoopSettings settings;
    settings.arithmetic = arithmetic;
    const std::optional<RunEnd> end = StepLoop(run, settings);
    ASSERT_TRUE(end);
    EXPECT_EQ(Outcome::kRunFailure, end->outcome);
    EXPECT_EQ(std::string(kStepCounterText), end->message);
    EXPECT_EQ(std::numeric_limits<std::int32_t>::max(), run.state.clock.ICOUNT);
    EXPECT_EQ(1, ExitStatus(end->outcome));
  }
}

TEST(RunEnds, CancelAndProgress) {
  std::atomic<bool> cancel{false};
  int reports = 0;
  RunOptions options;
  options.cancel = &cancel;
  options.progress_seconds = 0.0;
  options.progress = [&](const Progress& p) {
    EXPECT_GT(p.final_time, 0.0);
    EXPECT_LE(p.time, p.final_time + 3600.0);
    if (++reports == 3) cancel = true;
  };
  const RunResult run = RunParameterText(Example(), options);
  EXPECT_EQ(Outcome::kCancelled, run.outcome);
  EXPECT_EQ(130, run.exit_status);
  EXPECT_EQ(3, reports);
  EXPECT_GT(run.pass, 0);
}

// A blank FILE asks for a name: the answers come line by line from a text,
// as from a standard input that holds it, and a text that ends first ends the
// run as the program's input would.
TEST(RunEnds, NamePromptAnsweredFromAText) {
  std::string blank = Example();
  blank.replace(blank.find("potassium.r"), 11, std::string(11, ' '));
  const struct {
    const char* answers;
    Outcome outcome;
    const char* name;
  } cases[] = {
      {"\n  \nmine.r\n", Outcome::kNormalEnd, "mine.r"},
      {"last.r", Outcome::kNormalEnd, "last.r"},
      {"\n\n", Outcome::kRunFailure, ""},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.read_answer = AnswersFrom(c.answers);
    const RunResult run = RunParameterText(blank, options);
    EXPECT_EQ(c.outcome, run.outcome) << c.answers;
    EXPECT_EQ(c.name, run.result_name) << c.answers;
  }
}

}  // namespace
}  // namespace quilar
