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
#include "quilar/quilar.h"
#include "results/write_all.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: quilar [NAME]\n"
    "\n"
    "Runs the simulation of nutrient uptake by a root described by the parameter\n"
    "file Quifile.dat in the working directory, prints its progress on standard\n"
    "output and writes the result table to the file named by FILE in it. NAME\n"
    "names the result file when FILE is blank; without it, quilar asks for a name\n"
    "at the end of the run.\n"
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
    "  -h, --help     this text\n"
    "      --version  the version\n";

// Standard output, written as the run hands it over; a failed write is
// remembered for the end and the run goes on.
struct StandardOutput {
  bool failed = false;

  void Write(std::string_view bytes) {
    int error = 0;
    if (!failed && !quilar::WriteAll(STDOUT_FILENO, bytes, error)) failed = true;
  }
};

// One line of standard input for the name prompt: its first characters (the
// rest of a long line is read and dropped) with its line feed, if one ended it.
std::optional<std::string> ReadAnswer() {
  std::string line;
  bool any = false;
  int ch = 0;
  while ((ch = std::fgetc(stdin)) != EOF) {
    any = true;
    if (ch == '\n') break;
    if (line.size() < 300) line.push_back(static_cast<char>(ch));
  }
  if (!any) return std::nullopt;
  if (ch == '\n') line.push_back('\n');
  return line;
}

int Report(const std::string& text, int status = kExitFailure) {
  std::fprintf(stderr, "quilar: %s\n", text.c_str());
  return status;
}

int Run(int argc, char** argv) {
  if (argc == 2) {
    const std::string_view argument = argv[1];
    if (argument == "-h" || argument == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "--version") {
      std::printf("quilar %.*s\n", static_cast<int>(quilar::kVersion.size()),
                  quilar::kVersion.data());
      return 0;
    }
  }
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::fprintf(stderr, "quilar: %s\n%s",
                 argc > 2 ? "one argument at most: the name of the result file"
                          : "unknown option (a result file's name may not begin with -)",
                 kUsage);
    return kExitUsage;
  }
  // A reader of standard output that goes away must not cost the result file:
  // the run goes on, and its end reports that the console could not be written.
  ::signal(SIGPIPE, SIG_IGN);
  quilar::cli::HandleEndingSignals();

  StandardOutput output;
  quilar::RunOptions options;
  if (argc > 1) options.result_name = argv[1];
  options.console = [&output](std::string_view bytes) { output.Write(bytes); };
  options.read_answer = ReadAnswer;
  options.check_result_name = [](const std::string& name) {
    return quilar::CheckResultFileName(name);
  };
  const quilar::RunResult run = quilar::RunParameterFile("Quifile.dat", options);

  switch (run.outcome) {
    case quilar::Outcome::kNormalEnd:
      break;
    case quilar::Outcome::kErrorStop:
    case quilar::Outcome::kArithmeticFault:
      // The console has the program's own words; this line says where and why.
      return Report(run.detail, run.exit_status);
    case quilar::Outcome::kRunFailure:
    case quilar::Outcome::kCancelled:
      return Report(run.message, run.exit_status);
  }
  const quilar::WriteResult written =
      quilar::WriteResultFile(run, run.result_name, &quilar::cli::EndingWatch());
  if (!written.ok) return Report(written.message);
  if (output.failed) return Report("cannot write standard output");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("quilar: out of memory\n", stderr);
    return kExitFailure;
  }
}
