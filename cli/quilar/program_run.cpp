/*
 * Runs Quifile.dat through the library and turns its outcome into messages and an exit status. Run
 * hands the library callbacks for warnings, console and answers, and writes the result file only
 * after a normal end. RunQuilar wraps it to report a lack of memory.
 */
#include "cli/quilar/program_run.h"

#include <new>
#include <string_view>

#include "cli/ending_signals.h"
#include "quilar/quilar.h"
#include "quilar/write_all.h"

namespace quilar::cli {
namespace {

constexpr int kExitFailure = 1;

// The console, written as the run hands it over; a failed write is remembered
// for the end and the run goes on.
struct Console {
  int fd;
  bool failed = false;

  // After the first failure nothing more is tried, so the output never resumes after a gap.
  void Write(std::string_view bytes) {
    int error = 0;
    if (!failed && !WriteAll(fd, bytes, error)) failed = true;
  }
};

// A failed write is ignored, since there is no further place to report it; the status still tells
// the caller.
int Report(int fd, const std::string& text, int status = kExitFailure) {
  int error = 0;
  WriteAll(fd, "quilar: " + text + "\n", error);
  return status;
}

int Run(const ProgramArguments& arguments, const ProgramStreams& streams) {
  Console console{streams.console};
  RunOptions options;
  options.result_name = arguments.result_name;
  options.strict = arguments.strict;
  options.warning = [&streams](const Warning& warning) {
    int error = 0;
    WriteAll(streams.report, "quilar: warning: " + WarningLine(warning, "Quifile.dat") + "\n",
             error);
  };
  options.console = [&console](std::string_view bytes) { console.Write(bytes); };
  options.read_answer = AnswersFrom(streams.input);
  options.check_result_name = [](const std::string& name) { return CheckResultFileName(name); };
  const RunResult run = RunParameterFile("Quifile.dat", options);
  if (run.outcome != Outcome::kNormalEnd) {
    return Report(streams.report, EndReport(run), run.exit_status);
  }
  const WriteResult written = WriteResultFile(run, run.result_name, &EndingWatch());
  if (!written.ok) return Report(streams.report, written.message);
  // Checked last, so a lost console gives status 1 but does not cost the result file.
  if (console.failed) return Report(streams.report, "cannot write standard output");
  return 0;
}

}  // namespace

int RunQuilar(const ProgramArguments& arguments, const ProgramStreams& streams) {
  try {
    return Run(arguments, streams);
  } catch (const std::bad_alloc&) {
    return Report(streams.report, "out of memory");
  }
}

}  // namespace quilar::cli
