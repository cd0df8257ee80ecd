// quilar: runs the simulation of the parameter file "Quifile.dat" in the
// working directory, prints its console on standard output and writes its
// result file. The usage text below says it all.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "cli/ending_signals.h"
#include "cli/program_version.h"
#include "cli/quilar/program_run.h"

namespace {

// Status 1 covers running out of memory here; the statuses of a run itself come from RunQuilar,
// and a wrong command line has its own status below.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: quilar [--strict] [NAME]\n"
    "\n"
    "Runs the simulation of nutrient uptake by a root described by the parameter\n"
    "file Quifile.dat in the working directory, prints its progress on standard\n"
    "output and writes the result table to the file named by FILE in it. NAME\n"
    "names the result file when FILE is blank; without it, quilar asks for a name\n"
    "at the end of the run.\n"
    "\n"
    "What the run does without a word but most likely not as meant is said on\n"
    "standard error, a line each beginning \"quilar: warning: \": a key that finds\n"
    "no record while a record looks like it, a record no key reads, characters in\n"
    "columns that are never read, a real whose implied decimals make it another\n"
    "number (V 10 reads 0.001), a value no root or soil can have, and at the end\n"
    "the reports of pools below zero. The run itself goes on as ever.\n"
    "\n"
    "Exit status: 0 after a normal end; 2 when Quifile.dat cannot be used (missing,\n"
    "a malformed value, INC outside 1 to 10000: standard error names the line and\n"
    "key) or for a wrong command line; 1 after an arithmetic fault, a run the model\n"
    "cannot go on with, or a result file or console that cannot be written.\n"
    "\n"
    "quilar-check explains how quilar reads a parameter file; quilar-table turns a\n"
    "result file into CSV, quilar-report into a page of charts, quilar-sweep runs\n"
    "many parameter files. They are installed beside quilar (README.md, Install).\n"
    "\n"
    "  --strict       take the warnings for errors: one about Quifile.dat stops\n"
    "                 the run before anything is run (exit status 2), pools below\n"
    "                 zero end it without a result file (exit status 1)\n"
    "  -h, --help     this text\n"
    "      --version  the version\n";

// The problem comes first and the whole usage text after it, both on standard error, so that
// standard output holds nothing but a console or the help that was asked for.
int Usage(const char* problem) {
  std::fprintf(stderr, "quilar: %s\n%s", problem, kUsage);
  return kExitUsage;
}

// Arguments are settled completely before any signal setting changes, so help, version and usage
// errors return with the process as it was started.
int Run(int argc, char** argv) {
  quilar::cli::ProgramArguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Help and version count only as the sole argument: "quilar --strict --help" reaches the
    // branch for unknown options and ends with status 2.
    if (argc == 2 && (argument == "-h" || argument == "--help")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argc == 2 && argument == "--version") {
      return quilar::cli::PrintVersion("quilar");
    }
    // Only the first --strict is taken here; a repeated one begins with "-" and is refused by the
    // next branch.
    if (argument == "--strict" && !arguments.strict) {
      arguments.strict = true;
    } else if (argument.starts_with("-")) {
      return Usage("unknown option (a result file's name may not begin with -)");
    } else if (arguments.result_name) {
      return Usage("one argument at most: the name of the result file");
    } else {
      // The test above asks whether a name was given, not whether it has characters, so an empty
      // first argument also takes the place of the one name.
      arguments.result_name = std::string(argument);
    }
  }
  // A reader of standard output that goes away must not cost the result file:
  // the run goes on, and its end reports that the console could not be written.
  ::signal(SIGPIPE, SIG_IGN);
  // This must come before RunQuilar, whose file write uses the watch that these handlers serve.
  quilar::cli::HandleEndingSignals();

  return quilar::cli::RunQuilar(arguments, {STDOUT_FILENO, STDERR_FILENO, stdin});
}

}  // namespace

// RunQuilar reports its own lack of memory, so this catch serves what comes before it, such as
// copying the name. The message is a plain literal because building a string could fail again.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("quilar: out of memory\n", stderr);
    return kExitFailure;
  }
}
