// quilar-check [FILE]: how the run would read a parameter file (default
// Quifile.dat) and what it would make of it. Reads only; writes nothing.
//
// Exit status: 0 when the run would start, 2 when it would stop (the file
// cannot be opened, a malformed value, INC out of range), 1 when it would end
// with a failure (an arithmetic fault, a step or clock the model cannot go
// on with, a file it cannot read); 3 for a wrong command line.

#include <cstdio>
#include <string>
#include <string_view>

#include "tools/check/check_run.h"
#include "tools/check/report.h"

namespace {

constexpr int kExitUsage = 3;

constexpr const char* kUsage = "usage: quilar-check [FILE]   (FILE defaults to Quifile.dat)\n";

}  // namespace

int main(int argc, char** argv) {
  std::string path = "Quifile.dat";
  if (argc > 2 || (argc == 2 && std::string_view(argv[1]).starts_with("-"))) {
    const bool help =
        argc == 2 && (std::string_view(argv[1]) == "-h" || std::string_view(argv[1]) == "--help");
    std::fputs(kUsage, help ? stdout : stderr);
    return help ? 0 : kExitUsage;
  }
  if (argc == 2) path = argv[1];
  quilar::check::Check check;
  quilar::check::CheckParameterFile(path.c_str(), check);
  quilar::check::PrintReport(path, check);
  std::fflush(stdout);
  return static_cast<int>(check.outcome);
}
