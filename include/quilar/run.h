#pragma once
// One run of QUILAR as a function call.
//
//   quilar::RunOptions options;
//   options.console = [](std::string_view bytes) { std::cout << bytes; };
//   quilar::RunResult run = quilar::RunParameterFile("Quifile.dat", options);
//   if (run.outcome == quilar::Outcome::kNormalEnd) {
//     quilar::WriteResultFile(run, run.result_name);
//   }
//
// A run owns everything it uses: runs in different threads go on side by side
// and give the same bytes as each alone. A run never ends the process, installs
// no signal handler and reads nothing but its parameter file; the console
// reaches the caller through a callback, the name prompt's answers come from
// one, and the result file is written only when the caller asks.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quilar/arithmetic.h"
#include "quilar/outcome.h"
#include "quilar/tables.h"
#include "quilar/temporary_file_watch.h"
#include "quilar/warning.h"

namespace quilar {

// ---- Options --------------------------------------------------------------

struct Progress {
  std::int64_t passes = 0;  // passes of the step loop so far (ICOUNT)
  double time = 0.0;        // simulated time TIME, s
  double final_time = 0.0;  // FINSEC, s
};

struct RunOptions {
  // The first command-line argument of the program: the result file's name
  // when FILE is blank.
  std::optional<std::string> result_name;
  // The console, in order, CR LF included, in pieces of any size. Without a
  // sink the bytes are kept in RunResult::console.
  std::function<void(std::string_view bytes)> console;
  // The answers to the name prompt (FILE blank and no result_name): each call
  // gives one line, with its line feed if one ended it; nothing once the input
  // has ended. Without a reader the input has ended at once.
  std::function<std::optional<std::string>()> read_answer;
  // Called from the run's thread now and then (at most every
  // progress_seconds) while the step loop goes on.
  std::function<void(const Progress&)> progress;
  double progress_seconds = 0.1;
  // Set it from any thread: the run ends, kCancelled, within a pass.
  const std::atomic<bool>* cancel = nullptr;
  // Asked as soon as the run knows its result file's name (from FILE, or from
  // result_name when FILE is blank), before anything is printed: a message ends
  // the run at once as a run failure, so that a name that cannot be written
  // does not wait for the end of a long run. CheckResultFileName is one.
  std::function<std::optional<std::string>(const std::string& name)> check_result_name;
  Arithmetic arithmetic = Arithmetic::kAutomatic;
  VectorWidth vectors = VectorWidth::kAutomatic;
  // Called from the run's thread with each warning as soon as it is known:
  // those of the parameter file once the start-up has read it, that of the
  // pools at the end of the step loop. They are in RunResult::warnings too;
  // beyond kMaxWarnings about the parameter file, one more call says how many
  // more there are ("... and 12 more warnings about the parameter file").
  std::function<void(const Warning& warning)> warning;
  // A strict run takes its warnings for errors: one about the parameter file
  // stops it before anything is run (an error stop, exit status 2, nothing on
  // the console), and reports of pools below zero end it as a run failure
  // (exit status 1), so that no result file is written.
  bool strict = false;
};

// The answers to the name prompt that a standard input holding `text` gives:
// its lines one after the other, each with its line feed where one ended it.
std::function<std::optional<std::string>()> AnswersFrom(std::string text);

// The answers a stream gives, read a line at a time as the name prompt asks
// for them (the program's standard input): of a long line, the characters the
// run reads and its line feed.
std::function<std::optional<std::string>()> AnswersFrom(std::FILE* input);

// ---- The result table ------------------------------------------------------

class Table;
namespace detail {
struct TableStore;
const TableStore& Store(const Table& table);
}  // namespace detail

// The values recorded at the print times: one row per print time, one column
// per variable, each value in single precision as the result file holds it.
class Table {
 public:
  Table();
  explicit Table(std::shared_ptr<const detail::TableStore> store);

  std::int32_t columns() const;
  std::int32_t rows() const;
  // INC and SWC as the run read them, which fix the columns (0 for a table
  // of no run).
  std::int32_t inc() const;
  std::int32_t swc() const;
  // Column c's label (1-based), twelve characters as the result file has it.
  std::string_view label(std::int32_t c) const;
  // The value of column c at row r, both 1-based.
  float value(std::int32_t c, std::int32_t r) const;
  // Column c over all rows.
  std::vector<float> column(std::int32_t c) const;
  // The print times: column 1, TIME in seconds.
  std::vector<float> times() const { return column(1); }
  // Column c as the result file holds it, for a language without single
  // precision: each value the number of its E15.7 field, as the double that
  // the shortest text of that field's single-precision value reads as (what a
  // CSV reader gets from quilar-table); an infinity or a NaN as itself.
  std::vector<double> file_column(std::int32_t c) const;
  // Every column's label, name, variable, index and unit, as ColumnList gives
  // them for the run's INC and SWC; empty when no print time was recorded.
  std::vector<ColumnDescription> descriptions() const;

 private:
  friend const detail::TableStore& detail::Store(const Table& table);
  std::shared_ptr<const detail::TableStore> store_;
};

// ---- A run ------------------------------------------------------------------

struct RunResult {
  Outcome outcome = Outcome::kNormalEnd;
  int exit_status = 0;
  // The error stop's message, or the report of a fault or a failure.
  std::string message;
  // One line that says what went wrong in the user's terms: the file, line and
  // key of an error stop, the pass and part of the run of a fault. Empty after
  // a normal end.
  std::string detail;
  std::optional<FaultKind> fault;  // for kArithmeticFault

  // Where the run ended early: the pass (0 in the start-up), the part of the
  // run ("the rates", "the layer grid", ...), the quantity and its layer or face
  // where known (-1 for none), the parameter key and the line of an error stop
  // at a lookup (0 for none).
  std::int64_t pass = 0;
  std::string phase;
  std::string quantity;
  std::int32_t index = -1;
  std::string key;
  long line = 0;

  // What the run did without a word that was most likely not meant: the
  // parameter file's warnings by line (at most kMaxWarnings; more_warnings
  // counts the rest), then that of the pools. The program prints each on
  // standard error after "quilar: warning: " (WarningLine).
  std::vector<Warning> warnings;
  std::size_t more_warnings = 0;
  // A strict run that its warnings ended: the error stop before anything ran,
  // or the failure after pools below zero.
  bool strict_end = false;
  // The reports of pools below zero ("ERROR  " lines) the run printed; when
  // any, the last warning is theirs.
  std::int64_t pool_reports = 0;

  std::string console;                // the console bytes, when RunOptions::console was not given
  std::string result_name;            // the result file's name (after a normal end)
  std::array<char, 12> file_field{};  // the 12 characters of FILE, the file's header line
  Table table;
};

// The line the program adds on standard error after a run that did not end
// normally, without its "quilar: " and line end: the detail of an error stop
// or a fault (the console has the program's own words), the message of a
// failure or a cancel; empty after a normal end.
std::string EndReport(const RunResult& run);

// A run of the parameter file at `path` (the command-line program runs
// "Quifile.dat" in its working directory).
RunResult RunParameterFile(const std::filesystem::path& path, const RunOptions& options = {});

// A run of the bytes of a parameter file. `name` is what messages call it.
RunResult RunParameterText(std::string_view bytes, const RunOptions& options = {},
                           std::string_view name = "Quifile.dat");

// ---- The result file ----------------------------------------------------------

// The bytes of the result file of a run that ended normally.
std::string ResultFileBytes(const RunResult& run);

struct WriteResult {
  bool ok = true;
  std::string message;  // "cannot create result file 'NAME': No such file or directory"
};

// Writes the result file atomically: an existing file of that name is replaced
// only once the new one is complete and on disk (a link: the file it leads to;
// a device or FIFO is written into, never replaced). A signal handler of the
// caller's may remove the temporary file through `watch`.
WriteResult WriteResultFile(const RunResult& run, const std::filesystem::path& path,
                            TemporaryFileWatch* watch = nullptr);

// A result file written in two steps, for a caller that makes the files of
// many runs durable at once: Write puts the content into a temporary file of
// its own; Place then gives it its name and place as WriteResultFile does. The
// caller syncs the file system (syncfs) after Write and before Place, and again
// after Place. Where the file system has no unnamed temporary files, or the
// target is a device or a FIFO, Write does it all at once, as WriteResultFile,
// and Place has nothing left to do. Destroyed before Place, it leaves the
// target as it was.
class ResultFileDraft {
 public:
  ResultFileDraft();
  ~ResultFileDraft();
  ResultFileDraft(ResultFileDraft&&) noexcept;
  ResultFileDraft& operator=(ResultFileDraft&&) noexcept;

  WriteResult Write(const RunResult& run, const std::filesystem::path& path,
                    TemporaryFileWatch* watch = nullptr);
  WriteResult Place();

 private:
  struct Replacement;
  std::unique_ptr<Replacement> replacement_;
  std::string name_;
};

// Whether a result file of that name can be written, judged without creating
// anything: nothing when it can, else the message WriteResultFile would give.
std::optional<std::string> CheckResultFileName(const std::filesystem::path& path);

}  // namespace quilar
