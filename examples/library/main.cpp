// Runs Quifile.dat in the working directory, prints the uptake at every print
// time and writes the result file, as quilar does.
#include <cstdio>
#include <iostream>

#include "quilar/quilar.h"

int main() {
  quilar::RunOptions options;  // the console is kept in run.console
  const quilar::RunResult run = quilar::RunParameterFile("Quifile.dat", options);
  if (run.outcome != quilar::Outcome::kNormalEnd) {
    std::cerr << run.detail << '\n';
    return run.exit_status;
  }
  const quilar::Table& table = run.table;
  std::int32_t totrt = 0;  // the column of the cumulative uptake
  for (std::int32_t c = 1; c <= table.columns(); ++c) {
    if (table.label(c).starts_with("TOTRT ")) totrt = c;
  }
  for (std::int32_t r = 1; r <= table.rows(); ++r) {
    std::printf("%10.1f s  %.7g umol\n", table.value(1, r), table.value(totrt, r));
  }
  const quilar::WriteResult written = quilar::WriteResultFile(run, run.result_name);
  if (!written.ok) std::cerr << written.message << '\n';
  return written.ok ? 0 : 1;
}
