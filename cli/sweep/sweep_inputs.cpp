/*
 * Gathers the two inputs of a sweep and the identity that goes with them. ReadInputs takes the
 * base file through the library's reader and the table through ReadInput, parses the table, and
 * then fills in the digests, kept names, times, row count and command line. The first step that
 * fails sets the message and returns nothing, so a caller never gets a half-filled result.
 */
#include "cli/sweep/sweep_inputs.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/sweep/cluster_scripts.h"
#include "cli/sweep/sha256.h"
#include "cli/sweep/sweep_plan.h"
#include "quilar/input_file.h"
#include "quilar/parameters.h"

namespace quilar::sweep {
namespace {

// The bytes of the file, opened as every input file of the program is (only
// a regular file; a FIFO is not waited for), or the reason there are none.
std::optional<std::string> ReadInput(const std::string& path, std::string& reason) {
  int error = 0;
  const int fd = OpenInputFile(path.c_str(), error);
  if (fd < 0) {
    // EINVAL is taken to mean a path that is not a regular file; strerror would only call it an
    // invalid argument.
    reason = error == EINVAL ? "it is not a regular file" : std::strerror(error);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // The text is taken before close, which may change errno.
      reason = std::strerror(errno);
      close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return bytes;
}

}  // namespace

std::optional<SweepInputs> ReadInputs(const SweepOptions& options,
                                      const std::vector<std::string>& command_line,
                                      std::string& message) {
  SweepInputs inputs;
  const ParameterFileBytes base = ReadParameterFileBytes(options.base);
  if (!base.ok) {
    message = "cannot read the base file " + options.base + ": " + base.reason;
    return std::nullopt;
  }
  inputs.base = base.bytes;
  std::string reason;
  const std::optional<std::string> table = ReadInput(options.table, reason);
  if (!table) {
    message = "cannot read the sweep table " + options.table + ": " + reason;
    return std::nullopt;
  }
  TableReading reading = ParseSweepTable(*table, options.table);
  if (!reading.table) {
    message = reading.message;
    return std::nullopt;
  }
  inputs.table = std::move(*reading.table);
  StoreIdentity& who = inputs.identity;
  who.base_file = options.base;
  who.base_sha256 = Sha256Hex(inputs.base);
  who.table_file = options.table;
  // The digest is of the bytes as read, so an added blank line changes it even where the parsed
  // rows hold the same values.
  who.table_sha256 = Sha256Hex(*table);
  for (const std::string& kept : KeptNames(options)) {
    if (!who.keep.empty()) who.keep += ' ';
    who.keep += kept;
  }
  who.times = options.times_text;
  who.rows = static_cast<std::int64_t>(inputs.table.rows.size());
  for (const std::string& word : command_line) {
    if (!who.command_line.empty()) who.command_line += ' ';
    // Quoting word by word keeps the borders between arguments, so that one holding a blank is
    // still one word in the joined line.
    who.command_line += ShellWord(word);
  }
  who.created = TimeNowUtc();
  return inputs;
}

}  // namespace quilar::sweep
