#pragma once
// Hands the rows of a sweep to other machines: a SLURM job-array script
// (slurm-array.sh) and a command file for GNU parallel (parallel-commands.txt,
// one command a line, which parallel spreads over the machines of an
// --sshloginfile). Either cuts the table into tasks of consecutive rows, each
// run by quilar-sweep itself (--task K/COUNT) in threads on the task's cores,
// writing its runs into parts of the store (OUTDIR/parts/); the sweep started
// again afterwards merges them into sweep.nc and writes summary.csv. A task
// skips the rows that have finished, so either file can be started again.
//
// The commands name the program, BASE, the table and OUTDIR by absolute path,
// so every machine must see them under the same paths (a shared file system).
// Every path and option is quoted for the place it goes to: a one-line shell
// command, a line of a shell script, or an #SBATCH line (which sbatch splits
// at blanks, with quotes, backslashes and a # outside quotes of their own
// meaning). What no such place can hold, a control character such as a line
// end, is refused before anything is written.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/sweep/command_line.h"
#include "cli/sweep/output_folder.h"

namespace quilar::sweep {

inline constexpr const char* kSlurmScript = "slurm-array.sh";
inline constexpr const char* kParallelCommands = "parallel-commands.txt";
inline constexpr const char* kSlurmLogs = "slurm-logs";

// The rows (from 1) of task `task` (from 1) of `tasks` over `rows` rows.
struct RowRange {
  std::int64_t first = 0;
  std::int64_t last = -1;
};
RowRange TaskRows(std::int64_t rows, unsigned task, unsigned tasks);

// The tasks an emitted sweep of `rows` rows is cut into.
unsigned TaskCount(std::int64_t rows, const SweepOptions& options);

// A message for the first path or option that the emitted files cannot hold,
// or nothing.
std::optional<std::string> CheckEmitted(const SweepOptions& options, const std::string& program);

// Writes the file of options.emit into OUTDIR; gives the text that tells the
// user what to do with it, or nothing with the message.
std::optional<std::string> WriteEmitted(const Folder& outdir, const SweepOptions& options,
                                        const std::string& program, std::int64_t rows,
                                        std::string& message);

// text quoted for a POSIX shell, as one word.
std::string ShellWord(const std::string& text);

}  // namespace quilar::sweep
