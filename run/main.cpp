// quilar: runs the simulation of the parameter file "Quifile.dat" in the
// working directory, prints its console on standard output and writes its
// result file.
//
// Exit status: 0 after a normal end, 2 when the parameter file cannot be used,
// 1 after an arithmetic fault, a run the model cannot go on with, or a result
// file or console that cannot be written.

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "quilar/quilar.h"

namespace {

constexpr int kExitFailure = 1;

// Standard output, written as the run hands it over; a failed write is
// remembered for the end and the run goes on.
struct StandardOutput {
  bool failed = false;

  void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed = true;
        return;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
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

int Report(const std::string& text) {
  std::fprintf(stderr, "quilar: %s\n", text.c_str());
  return kExitFailure;
}

int Run(int argc, char** argv) {
  // A result file that outgrows the file size limit (ulimit -f) is a write that
  // fails and is reported like a full disk, not a signal that kills the run.
  std::signal(SIGXFSZ, SIG_IGN);
  // A reader of standard output that goes away must not cost the result file:
  // the run goes on, and its end reports that the console could not be written.
  std::signal(SIGPIPE, SIG_IGN);

  StandardOutput output;
  quilar::RunOptions options;
  if (argc > 1) options.result_name = argv[1];
  options.console = [&output](std::string_view bytes) { output.Write(bytes); };
  options.read_answer = ReadAnswer;
  const quilar::RunResult run = quilar::RunParameterFile("Quifile.dat", options);

  switch (run.outcome) {
    case quilar::Outcome::kNormalEnd:
      break;
    case quilar::Outcome::kErrorStop:
      return run.exit_status;
    case quilar::Outcome::kArithmeticFault:
    case quilar::Outcome::kRunFailure:
    case quilar::Outcome::kCancelled:
      std::fprintf(stderr, "quilar: %s\n", run.message.c_str());
      return run.exit_status;
  }
  const quilar::WriteResult written = quilar::WriteResultFile(run, run.result_name);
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
