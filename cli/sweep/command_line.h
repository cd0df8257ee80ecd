#pragma once
// quilar-sweep's command line.

#include <optional>
#include <string>
#include <vector>

namespace quilar::sweep {

enum class Emit { kNone, kSlurm, kParallel };

// The most threads of runs, and the most tasks an emitted sweep has: SLURM's
// default MaxArraySize is 1001, so an array of 1 to 1000 stays within it.
inline constexpr unsigned kMostJobs = 1024;
inline constexpr unsigned kMostTasks = 1000;
// How often the runs made so far are put on the disk, by default.
inline constexpr double kSaveSeconds = 30.0;

struct SweepOptions {
  std::string base;
  std::string table;
  std::string outdir;
  std::optional<unsigned> jobs;      // runs at a time; with --emit slurm, tasks at a time
  std::vector<std::string> keep;     // none: every scalar column
  std::vector<double> times;         // none: every print time
  std::string times_text;            // the chosen times in seconds, as the store records them
  double save_every = kSaveSeconds;  // seconds between the parts put on the disk
  bool result_files = false;
  bool strict = false;
  bool warn_unread = false;  // --unread warn: a swept key the run does not read warns
  Emit emit = Emit::kNone;
  unsigned cpus_per_task = 1;
  std::optional<unsigned> tasks;  // the tasks an emitted sweep is cut into
  std::vector<std::string> slurm_options;
  // One task of an emitted sweep: number (from 1) of count.
  unsigned task = 0;
  unsigned task_count = 0;
  bool help = false;
  bool version = false;
};

struct CommandLine {
  std::optional<SweepOptions> options;
  std::string problem;  // why there are none
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The usage text of --help; its first line is what a wrong command line shows.
extern const char* const kUsage;

// The option of a task of an emitted sweep ("--task K/COUNT"), as the emitted
// files write it.
inline constexpr const char* kTaskOption = "--task";

}  // namespace quilar::sweep
