#include "run/run_driver.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "model/arithmetic_fault.h"
#include "model/checks.h"
#include "model/grid.h"
#include "model/initial_state.h"
#include "model/model_state.h"
#include "model/rates.h"
#include "model/state_update.h"
#include "model/time_step.h"
#include "params/parameter_file.h"
#include "params/parameter_set.h"
#include "results/output_variables.h"
#include "results/result_file.h"
#include "results/result_table.h"
#include "textio/console.h"
#include "textio/formatted_write.h"
#include "textio/free_form.h"

namespace quilar {
namespace {

constexpr int kExitStop = 2;
constexpr int kExitFailure = 1;

constexpr const char* kDashes = "---------------------------------------";

// The banner, one free-form console line per row.
constexpr const char* kBanner[] = {
    " ",
    " ",
    " ",
    kDashes,
    " THE PROGRAM \"QUILAR\" SIMULATES UPTAKE",
    "  USING A FINITE DIFFERENCE APPROACH",
    "FOR A GIVEN NUMBER (INC) OF SOIL LAYERS",
    kDashes,
    " ",
    " ",
    kDashes,
    "   MODEL",
    "      nutrient uptake by a single root from the soil around it",
    " ",
    "   METHOD",
    "      radial diffusion and mass flow, explicit steps of adaptive length",
    " ",
    "   PROGRAM",
    "      QUILAR developers",
    "      reports and questions: see README.md",
    kDashes,
    " ",
    " ",
    " ",
};
static_assert(std::size(kBanner) == 24);

void WriteLine(std::string_view text) {
  const Item items[] = {Item::Text(text)};
  FreeFormWrite(items);
}

// The error stop: the message, "Stop - Program terminated." and exit status 2.
[[noreturn]] void ErrorStop(const char* message) {
  WriteLine(message);
  WritePendingLineEnd();
  WriteConsoleText("Stop - Program terminated.\r\n");
  FinishConsole();
  std::exit(kExitStop);
}

[[noreturn]] void Fail(const std::string& message) {
  FinishConsole();
  std::fprintf(stderr, "quilar: %s\n", message.c_str());
  std::exit(kExitFailure);
}

// A lookup that could not be done ends the run: a malformed value through the
// error stop, a file that cannot be read with a report.
void EndIfIntakeFailed(const IntakeResult& result) {
  if (result.ok()) return;
  if (result.status == LookupStatus::kMalformed) {
    ErrorStop("FORMAT OF INPUT FILE NOT OK - or does not exist");
  }
  Fail(std::string("cannot read Quifile.dat while looking up ") + result.parameter->key + ": " +
       std::strerror(errno));
}

void PrintProgress(const ModelState& s) {
  const Item items[] = {Item::Text(" TIMED ="), Item::Double(s.TIMED), Item::Text(", ICOUNT ="),
                        Item::Integer(s.ICOUNT)};
  FormattedWrite(kProgressFormat, items);
}

}  // namespace

void StepPass(ModelState& s, ResultTable& table) {
  if (s.ICOUNT % 1000 == 0) PrintProgress(s);
  if (s.ICOUNT == std::numeric_limits<std::int32_t>::max()) {
    RunFailure("the step counter ICOUNT would pass 2147483647; the run needs fewer steps");
  }
  s.ICOUNT += 1;
  UpdateState(s);
  ComputeTotals(s);
  CheckPools(s);
  ComputeRates(s);
  DecidePrintTime(s);
  if (s.output_due == 1) RecordPrintTime(s, table);
  ChooseTimeStep(s);
  AdvanceClock(s);
}

int Run(int argc, char** argv) {
  EnableArithmeticFaults();
  // A result file that outgrows the file size limit (ulimit -f) is a write that
  // fails and is reported like a full disk, not a signal that kills the run.
  std::signal(SIGXFSZ, SIG_IGN);
  // A reader of standard output that goes away must not cost the result file:
  // the run goes on, and its end reports that the console could not be written.
  std::signal(SIGPIPE, SIG_IGN);
  ModelState s;
  ResultTable table;
  ParameterFile file;

  if (OpenParameterFile(file, "Quifile.dat") != OpenStatus::kOpened) {
    ErrorStop("CAN NOT OPEN INPUT FILE - or does not exist");
  }
  EndIfIntakeFailed(ReadNameAndLayerCount(file, s));

  for (const char* line : kBanner) WriteLine(line);
  const Item name_line[] = {Item::Text("THE NAME OF THE OUTPUT FILE IS: "),
                            Item::Text(std::string_view(s.FILE.data(), s.FILE.size()))};
  FreeFormWrite(name_line);

  EndIfIntakeFailed(ReadSoilParameters(file, s));
  DeriveSoilProperties(s);
  PrintSoilProperties(s);
  EndIfIntakeFailed(ReadUptakeParameters(file, s));

  if (s.INC < kMinLayers || s.INC > kMaxLayers) {
    ErrorStop("INC OUT OF RANGE - 1 TO 10000 LAYERS ALLOWED");
  }
  AllocateLayers(s);
  BuildGrid(s);
  SetInitialState(s);

  s.ICOUNT = 0;
  const Item count_line[] = {Item::Text("ICOUNT ="), Item::Integer(s.ICOUNT)};
  FreeFormWrite(count_line);
  s.TIME = 0.0;
  s.TIMEH = 0.0;
  s.TIMED = 0.0;
  const Item time_line[] = {Item::Text("PL0: time (s) ="), Item::Double(s.TIME)};
  FreeFormWrite(time_line);
  s.DELT = 0.0;
  const Item step_line[] = {Item::Text("delt (s) ="), Item::Double(s.DELT)};
  FreeFormWrite(step_line);
  EndIfIntakeFailed(ReadTimeControl(file, s));

  s.output_due = 1;
  s.finish = 0;
  s.first_pass = 1;
  do {
    StepPass(s, table);
  } while (s.finish == 0);

  std::string name = ResultFileName(s.FILE);
  if (ObtainResultFileName(name, argc, argv, stdin) != NameStatus::kNamed) {
    Fail("standard input ended before a name for the result file was given");
  }
  const WriteOutcome outcome = WriteResultFile(name, s.FILE, table);
  if (!outcome.ok) {
    Fail(std::string("cannot ") + outcome.operation + " result file '" + name +
         "': " + std::strerror(outcome.error));
  }
  CloseParameterFile(file);
  if (!FinishConsole()) {
    std::fputs("quilar: cannot write standard output\n", stderr);
    return kExitFailure;
  }
  return 0;
}

}  // namespace quilar
