/*
 * Writes the files that let a sweep run as separate tasks: a list of shell commands for GNU
 * parallel, or a SLURM job array script. CheckEmitted comes first and refuses paths and options
 * that the files cannot hold; WriteEmitted relies on that when it builds the script. Both kinds of
 * file get their commands from TaskCommand, which repeats the sweep's options with a task given as
 * K/N. TaskCount chooses N, and TaskRows gives the rows of task K.
 */
#include "cli/sweep/cluster_scripts.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>

#include "quilar/quoted_text.h"

namespace quilar::sweep {
namespace {

// The cast keeps bytes from 128 up, as in UTF-8 names, from turning negative where char is signed
// and being taken for control characters.
std::optional<char> ControlCharacter(const std::string& text) {
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) return c;
  }
  return std::nullopt;
}

// getcwd with a null buffer allocates the text, which is freed here. When it fails, the path stays
// relative; parts such as ".." are not resolved.
std::string Absolute(const std::string& path) {
  if (path.starts_with('/')) return path;
  char* here = getcwd(nullptr, 0);
  std::string absolute = here != nullptr ? std::string(here) + "/" + path : path;
  free(here);
  return absolute;
}

// text as one word of an #SBATCH line, or nothing when it cannot be one.
std::optional<std::string> SbatchWord(const std::string& text, const std::string& what,
                                      std::string& message) {
  if (ControlCharacter(text)) {
    message = what + " " + QuotedText(text) +
              " holds a control character, which an #SBATCH line cannot hold";
    return std::nullopt;
  }
  if (text.find('\\') != std::string::npos ||
      (text.find('\'') != std::string::npos && text.find('"') != std::string::npos)) {
    message = what + " " + QuotedText(text) +
              " holds a backslash or both kinds of quotes, which an #SBATCH line cannot hold "
              "safely";
    return std::nullopt;
  }
  if (!text.empty() && text.find_first_of(" \t\"'#") == std::string::npos) return text;
  // Single quotes unless the text holds one: /data/my runs becomes '/data/my runs', and it's
  // becomes "it's". Text with both kinds was refused above, since neither could enclose it.
  const char quote = text.find('\'') == std::string::npos ? '\'' : '"';
  return quote + text + quote;
}

// The command of a task: the program and the sweep's arguments.
std::string TaskCommand(const SweepOptions& o, const std::string& program,
                        const std::string& task) {
  // The paths are absolute because a task may start in another folder. The task goes in unquoted:
  // the SLURM script passes a variable in double quotes, which ShellWord would keep from being
  // expanded.
  std::string command = ShellWord(program) + " " + ShellWord(Absolute(o.base)) + " " +
                        ShellWord(Absolute(o.table)) + " " + ShellWord(Absolute(o.outdir)) + " " +
                        kTaskOption + " " + task + " --jobs " + std::to_string(o.cpus_per_task);
  for (const std::string& keep : o.keep) command += " --keep " + ShellWord(keep);
  if (!o.times.empty()) command += " --times " + ShellWord(o.times_text);
  if (o.result_files) command += " --result-files";
  if (o.save_every != kSaveSeconds) {
    char seconds[32];
    // to_chars ignores the locale and adds no ending null, so written.ptr marks where the text
    // stops.
    const auto written = std::to_chars(seconds, seconds + sizeof seconds, o.save_every);
    command += " --save-every " + std::string(seconds, written.ptr);
  }
  if (o.strict) command += " --strict";
  if (o.warn_unread) command += " --unread warn";
  return command;
}

}  // namespace

// Text made only of characters plain to the shell stays as it is; anything else, the empty text
// included, is put in single quotes.
std::string ShellWord(const std::string& text) {
  if (!text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789@%+=:,./_-") == std::string::npos) {
    return text;
  }
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // A single quote cannot stand inside single quotes, so they are closed, the quote is added
      // in double quotes, and they are opened again: it's becomes 'it'"'"'s'.
      quoted += "'\"'\"'";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Rows and tasks count from 1, both ends included. With 10 rows and 3 tasks the ranges are 1-3,
// 4-6 and 7-10: each starts just after the previous end, so no row is lost or run twice. The task
// must lie in 1 to tasks.
RowRange TaskRows(std::int64_t rows, unsigned task, unsigned tasks) {
  const std::int64_t n = tasks;
  return {(task - 1) * rows / n + 1, task * rows / n};
}

unsigned TaskCount(std::int64_t rows, const SweepOptions& options) {
  if (options.tasks) return static_cast<unsigned>(std::min<std::int64_t>(*options.tasks, rows));
  // At least a row for each core of a task.
  const std::int64_t per_task = options.cpus_per_task;
  // The division rounds up: 100 rows with 8 cores a task give 107 / 8 = 13 tasks. The clamp gives
  // 1 task even for no rows.
  return static_cast<unsigned>(
      std::clamp<std::int64_t>((rows + per_task - 1) / per_task, 1, kMostTasks));
}

// Returns the message of the first problem, or nothing when the files can be written. A line break
// in a path would split a command in two.
std::optional<std::string> CheckEmitted(const SweepOptions& options, const std::string& program) {
  const std::pair<const char*, std::string> paths[] = {{"OUTDIR", Absolute(options.outdir)},
                                                       {"BASE", Absolute(options.base)},
                                                       {"SWEEP.csv", Absolute(options.table)},
                                                       {"quilar-sweep", program}};
  for (const auto& [what, path] : paths) {
    if (const std::optional<char> c = ControlCharacter(path)) {
      return std::string(what) + " " + QuotedText(path) + " holds a control character (code " +
             std::to_string(static_cast<unsigned char>(*c)) +
             "); the emitted files name it in commands of one line, so choose a path without one";
    }
  }
  if (options.emit != Emit::kSlurm) return std::nullopt;
  std::string message;
  if (!SbatchWord(Absolute(options.outdir), "the output folder", message)) return message;
  for (const std::string& option : options.slurm_options) {
    if (!option.starts_with("-")) {
      return "--slurm-option " + QuotedText(option) +
             ": give an option of sbatch, such as --time=01:00:00";
    }
    // Only the part before = may hold no blank: "--time 01:00:00" is refused, while "--comment=my
    // run" passes and is later quoted as a whole.
    const std::string name = option.substr(0, option.find('='));
    if (name.find_first_of(" \t") != std::string::npos) {
      return "--slurm-option " + QuotedText(option) +
             ": write the option and its value as one word with =, such as --time=01:00:00";
    }
    if (!SbatchWord(option, "--slurm-option", message)) return message;
  }
  return std::nullopt;
}

// Returns the text to show the user, or nothing with the reason in message. CheckEmitted must have
// accepted the same options, because the SbatchWord results below are used without a test.
std::optional<std::string> WriteEmitted(const Folder& outdir, const SweepOptions& options,
                                        const std::string& program, std::int64_t rows,
                                        std::string& message) {
  const unsigned tasks = TaskCount(rows, options);
  const std::string count = std::to_string(tasks);
  const std::string shown_rows = std::to_string(rows);
  NewFile file;
  if (options.emit == Emit::kParallel) {
    if (!file.Begin(outdir, kParallelCommands, 0666, message)) return std::nullopt;
    for (unsigned task = 1; task <= tasks; ++task) {
      if (!file.Write(TaskCommand(options, program, std::to_string(task) + "/" + count) + "\n",
                      message)) {
        return std::nullopt;
      }
    }
    if (!file.Commit(message)) return std::nullopt;
    const std::string path = ShellWord(outdir.Shown(kParallelCommands));
    return "wrote " + path + ": " + count + " tasks over " + shown_rows +
           " rows. Run them with\n  parallel --jobs N < " + path +
           "\nor over machines with\n  parallel --sshloginfile MACHINES < " + path +
           "\nthen run this quilar-sweep again to merge them into sweep.nc and summary.csv.\n";
  }
  // SLURM does not create the folder of an --output path, so it must exist before the array
  // starts.
  std::optional<Folder> logs = outdir.Child(kSlurmLogs, true, message);
  if (!logs) return std::nullopt;
  // With 13 tasks and jobs set to 4 the array reads 1-13%4, at most 4 tasks at a time. The log
  // path is relative to --chdir; %A is the array's job number and %a the task's.
  std::string script =
      "#!/bin/sh\n"
      "# A SLURM job array over the " +
      shown_rows + " rows of this sweep in " + count +
      " tasks: task K runs its chunk of rows with\n"
      "# quilar-sweep on its cores and writes them into parts/ of the sweep's folder.\n"
      "# Submit it with sbatch; the log of task K is slurm-logs/JOB_K.log. The sweep\n"
      "# started again afterwards merges the parts into sweep.nc and summary.csv.\n"
      "#SBATCH --job-name=quilar-sweep\n"
      "#SBATCH --array=1-" +
      count +
      (options.jobs ? std::string("%").append(std::to_string(*options.jobs)) : std::string()) +
      "\n"
      "#SBATCH --ntasks=1\n"
      "#SBATCH --cpus-per-task=" +
      std::to_string(options.cpus_per_task) +
      "\n#SBATCH --chdir=" + *SbatchWord(Absolute(options.outdir), "the output folder", message) +
      "\n#SBATCH --output=" + std::string(kSlurmLogs) + "/%A_%a.log\n";
  // These must stay ahead of the exec line, as sbatch stops reading #SBATCH lines at the first
  // command.
  for (const std::string& option : options.slurm_options) {
    script += "#SBATCH " + *SbatchWord(option, "--slurm-option", message) + "\n";
  }
  // exec puts quilar-sweep in the shell's place, so signals sent to the script's process reach it
  // directly.
  script +=
      "exec " + TaskCommand(options, program, "\"$SLURM_ARRAY_TASK_ID/" + count + "\"") + "\n";
  if (!file.Begin(outdir, kSlurmScript, 0777, message) || !file.Write(script, message) ||
      !file.Commit(message)) {
    return std::nullopt;
  }
  const std::string path = ShellWord(outdir.Shown(kSlurmScript));
  return "wrote " + path + ": an array of " + count + " tasks over " + shown_rows +
         " rows. Submit it with\n  sbatch " + path +
         "\nthen run this quilar-sweep again to merge them into sweep.nc and summary.csv.\n";
}

}  // namespace quilar::sweep
