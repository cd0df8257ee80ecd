// quilar-check [FILE] [--max-layer-passes N] [--warnings]: how the run would
// read a parameter file (default Quifile.dat) and what it would make of it.
// Reads only; writes nothing. The usage text below says it all.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/program_version.h"
#include "quilar/check.h"

namespace {

// Kept apart from 0, 1 and 2, which tell how the checked run would end.
constexpr int kExitUsage = 3;

constexpr const char* kUsage =
    "usage: quilar-check [FILE] [--max-layer-passes N] [--warnings]\n"
    "\n"
    "Tells how quilar would read the parameter file FILE (default Quifile.dat) as\n"
    "its Quifile.dat: for every parameter the record that supplies it, the columns\n"
    "read and the value the run uses; the warnings about the file, naming their\n"
    "lines (the traps of the fixed columns, the values no root or soil can have);\n"
    "then what the run derives (B, DE, the grid), the step loop followed with the\n"
    "run's own code (passes, print times, pools below zero, the size of the result\n"
    "file), the model's conventions and how the run would end. It reads only and\n"
    "writes nothing.\n"
    "\n"
    "  --max-layer-passes N  follow the step loop for at most N passes times layers\n"
    "                        (default 200000000) and estimate the rest\n"
    "  --warnings            print only the warnings quilar would print on standard\n"
    "                        error, one a line, as it prints them\n"
    "  -h, --help            this text\n"
    "      --version         the version\n"
    "\n"
    "Exit status: 0 when the run would start, 2 when it would stop (the file\n"
    "cannot be opened, a malformed value, INC out of range), 1 when it would end\n"
    "with a failure (an arithmetic fault, a step or clock the model cannot go on\n"
    "with, a file it cannot read); 3 for a wrong command line.\n";

// Hands back the exit status, so that main can refuse a command line in a single return statement.
int Usage(const char* problem) {
  std::fprintf(stderr, "quilar-check: %s\n%s", problem, kUsage);
  return kExitUsage;
}

// The run's warnings as quilar prints them, with the count of the file's
// warnings beyond those kept after them and before that of the pools.
std::string RunWarningLines(const quilar::CheckSummary& check) {
  std::string out;
  // The name stays Quifile.dat even when another path was checked, because these are the lines
  // quilar itself would print, and it reads its parameters under that name.
  for (const std::string& line : quilar::WarningLines(check.run_warnings, check.more_run_warnings,
                                                      check.pool_reports > 0, "Quifile.dat")) {
    out += "quilar: warning: " + line + "\n";
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path = "Quifile.dat";
  bool path_given = false;
  bool warnings_only = false;
  quilar::CheckOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Arguments are handled in order, so help or version answers only if nothing before it was
    // refused: "--bad --help" ends with 3.
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") return quilar::cli::PrintVersion("quilar-check");
    if (arg == "--warnings") {
      warnings_only = true;
      continue;
    }
    if (arg == "--max-layer-passes") {
      if (i + 1 == argc) return Usage("--max-layer-passes needs a number");
      // Moving i on consumes the number, which would otherwise be taken for the parameter file on
      // the next pass.
      const std::string_view number = argv[++i];
      std::int64_t n = 0;
      const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), n);
      // from_chars stops quietly at the first character that is no digit: "20x" gives 20 with end
      // at the x, so end must be compared too. A number too large for 64 bits sets error, as does
      // an empty argument, while "-5" parses and falls to n < 1.
      if (error != std::errc() || end != number.data() + number.size() || n < 1) {
        return Usage("--max-layer-passes takes a whole number of at least 1");
      }
      options.max_layer_passes = n;
      continue;
    }
    // Comes after the known options, so whatever still starts with a dash is refused, a lone "-"
    // included; a file with such a name can be given as "./-name".
    if (arg.starts_with("-")) return Usage("unknown option");
    // A flag, not a comparison with the default path, so that naming Quifile.dat twice is refused
    // as well.
    if (path_given) return Usage("one parameter file at most");
    path = argv[i];
    path_given = true;
  }
  options.report = !warnings_only;
  const quilar::CheckSummary check = quilar::CheckParameterFile(path, options);
  // The string RunWarningLines returns is a temporary that lives until the end of this statement,
  // long enough for fputs to read it.
  std::fputs(warnings_only ? RunWarningLines(check).c_str() : check.report.c_str(), stdout);
  std::fflush(stdout);
  // The outcome's numeric value becomes the exit status, with or without --warnings, so
  // renumbering it would change what calling scripts see.
  return static_cast<int>(check.outcome);
}
