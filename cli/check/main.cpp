// quilar-check [FILE] [--max-layer-passes N]: how the run would read a
// parameter file (default Quifile.dat) and what it would make of it. Reads
// only; writes nothing.
//
// Exit status: 0 when the run would start, 2 when it would stop (the file
// cannot be opened, a malformed value, INC out of range), 1 when it would end
// with a failure (an arithmetic fault, a step or clock the model cannot go
// on with, a file it cannot read); 3 for a wrong command line.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "quilar/check.h"

namespace {

constexpr int kExitUsage = 3;

constexpr const char* kUsage =
    "usage: quilar-check [FILE] [--max-layer-passes N]\n"
    "  FILE defaults to Quifile.dat; the step loop is followed for at most N passes\n"
    "  times layers (default 200000000) and estimated beyond\n";

int Usage(const char* problem) {
  std::fprintf(stderr, "quilar-check: %s\n%s", problem, kUsage);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path = "Quifile.dat";
  bool path_given = false;
  quilar::CheckOptions options;
  options.report = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--max-layer-passes") {
      if (i + 1 == argc) return Usage("--max-layer-passes needs a number");
      const std::string_view number = argv[++i];
      std::int64_t n = 0;
      const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), n);
      if (error != std::errc() || end != number.data() + number.size() || n < 1) {
        return Usage("--max-layer-passes takes a whole number of at least 1");
      }
      options.max_layer_passes = n;
      continue;
    }
    if (arg.starts_with("-")) return Usage("unknown option");
    if (path_given) return Usage("one parameter file at most");
    path = argv[i];
    path_given = true;
  }
  const quilar::CheckSummary check = quilar::CheckParameterFile(path, options);
  std::fputs(check.report.c_str(), stdout);
  std::fflush(stdout);
  return static_cast<int>(check.outcome);
}
