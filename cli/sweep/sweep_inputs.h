#pragma once
// What a sweep starts from: the base file's bytes and the sweep table, each
// read whole (only a regular file: a FIFO is never waited for), and the
// provenance of the sweep that its store records.

#include <optional>
#include <string>
#include <vector>

#include "cli/sweep/command_line.h"
#include "cli/sweep/store_layout.h"
#include "cli/sweep/sweep_table.h"

namespace quilar::sweep {

struct SweepInputs {
  std::string base;
  SweepTable table;
  StoreIdentity identity;
};

// The inputs, or nothing with the message that tells why.
std::optional<SweepInputs> ReadInputs(const SweepOptions& options,
                                      const std::vector<std::string>& command_line,
                                      std::string& message);

}  // namespace quilar::sweep
