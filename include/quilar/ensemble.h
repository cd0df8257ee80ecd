#pragma once
// Many runs of one parameter file in one process: an ensemble. A base file and
// a list of rows, each row a few parameter values; every row's file is the
// base file with the row's values set by the exact writer (SetParameters), and
// is run as RunParameterText runs it, on as many threads as asked. Of each run
// only its end and the outputs asked for are kept, and handed to a consumer
// as the runs finish.
//
//   quilar::Ensemble ensemble;
//   ensemble.base = bytes_of_file("Quifile.dat");
//   for (double imax : {3e-7, 4.5e-7, 6e-7}) {
//     ensemble.rows.push_back({.settings = {quilar::RealSetting("IMAX", imax)},
//                              .texts = {{"KM", "0.015"}}});
//   }
//   ensemble.keep = {"TOTRT", "XLC(*)"};         // the uptake; the concentration in every layer
//   ensemble.times = {21600.0, 43200.0, 86400.0};  // seconds; none: every print time
//
//   quilar::EnsemblePlan plan = quilar::PlanEnsemble(ensemble);
//   for (const auto& refusal : plan.refusals()) std::cerr << refusal.text << '\n';
//   if (!plan.ok()) return 2;  // nothing has run
//
//   quilar::EnsembleOptions options;  // every core, rows delivered in row order
//   quilar::RunEnsemble(plan, options, [](const quilar::EnsembleRun& run) {
//     if (run.outcome != quilar::Outcome::kNormalEnd) {
//       std::cerr << "row " << run.row + 1 << ": " << run.message << '\n';
//       return;
//     }
//     std::span<const float> totrt = run.Values(0);  // one value per time
//     std::span<const float> xlc = run.Values(1);    // [time][layer], INC values per time
//     std::printf("%zu %.7g %.7g\n", run.row + 1, totrt[2], xlc[2 * run.widths[1] + 0]);
//   });
//
// Rows are checked before anything runs: a row whose values cannot be written,
// or that would change what the run reads for another key, is refused with
// every problem named by row and key, and no row runs (see PlanEnsemble).
// A run that does not end normally is recorded as such, and the others go on.
//
// Deterministic: a row's run is the run of its own file, whatever thread runs
// it and whatever runs beside it, so the same plan gives the same records, bit
// for bit, on any number of threads; in row order they also come in the same
// order. Nothing is printed, no process is ended, no signal is handled and
// nothing is kept between calls: every thread an ensemble starts has ended
// when RunEnsemble returns.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quilar/file_number.h"
#include "quilar/outcome.h"
#include "quilar/parameter_writer.h"
#include "quilar/run.h"

namespace quilar {

// ---- What to run --------------------------------------------------------------

// A value of a row as a user writes it ("3e-7", "10", "potassium.r"), read for
// its key by ReadSetting.
struct RowText {
  std::string key;
  std::string text;
};

// One row: the values its file differs from the base file in. A key is given
// once per row, as a setting or as a text.
struct EnsembleRow {
  std::vector<Setting> settings;
  std::vector<RowText> texts;
};

// What becomes of a swept key that the run does not read under the row's
// switches (B is read only when SWE is 2, DE only when SWF is 0).
enum class UnreadKeys {
  kRefuse,  // the row is refused: the value would have no effect
  kWarn,    // the row runs; the run's record carries a warning that names the key
};

struct Ensemble {
  // The base parameter file's bytes, and what messages call it.
  std::string base;
  std::string name = "Quifile.dat";
  std::vector<EnsembleRow> rows;

  // The outputs to keep of every run, each one of:
  //   a column's name as quilar-table's wide CSV names it and ColumnList gives
  //     it ("TOTRT", "XLC(3)", "LI_2", "XL(10)_2");
  //   "Q(*)": the per-layer quantity Q in every layer, 1 to INC from the outside
  //     in: the columns of kind kLayer whose name up to its "(" is Q ("XLC(*)",
  //     "XL(*)", "DXR(*)");
  //   "*": every scalar column, in the column list's order (each a kept output
  //     of its own).
  // A name that is no column of a row's run (under its INC and SWC) refuses
  // the row. None: only how each run ended is kept.
  std::vector<std::string> keep;

  // The times (s, TIME) at which the kept outputs are given; none: at every
  // print time of each run. At a chosen time t, each value is
  //   the print time's own value when a print time's TIME (as the result file
  //     holds it) equals t, the first such when several do;
  //   between the two print times t0 < t < t1 around it, linear in TIME:
  //     v0 + (v1 - v0) * ((t - t0) / (t1 - t0)), in double from the two
  //     single-precision values and rounded to the nearest single-precision
  //     value;
  //   missing, a quiet NaN, before the first print time and after the last
  //     (every value a run records is finite, so NaN means missing only).
  // So the runs of a sensitivity study or a fit are compared at the same
  // times, whatever steps each run took to get there, with the precision of
  // the result file; at the print times of the runs, exactly as it holds them.
  // Each time must be finite; any order, repeats allowed.
  std::vector<double> times;

  // The result file's name when FILE is blank: the command-line argument of
  // the program (RunOptions::result_name). Without it, a row whose FILE is
  // blank is refused: its run would ask for a name and find no answer.
  std::optional<std::string> result_name;

  UnreadKeys unread_keys = UnreadKeys::kRefuse;

  // A number that its field cannot hold exactly: refused (kExact), or written
  // as the nearest value that fits (kNearest), which the plan's rounded() and
  // the run's warnings then tell.
  SettingFit fit = SettingFit::kExact;
};

// ---- The plan: every row checked ------------------------------------------------

// Why a row, or the whole ensemble, cannot be run.
struct EnsembleRefusal {
  std::int64_t row = -1;  // 0-based; -1 for the ensemble as a whole (a kept output, a time)
  std::string key;        // the parameter key concerned, or the kept output; "" for none
  std::string message;    // what is wrong, in the writer's and the lookups' words
  std::string text;       // all in one line: "row 3, key IMAX: ..." (rows counted from 1)
  // For a value its field cannot hold, the writer's answer with the nearest
  // values that fit (FieldText::below and above).
  FieldText field;
};

// A value written as the nearest that its field holds (SettingFit::kNearest).
struct RoundedValue {
  std::size_t row = 0;
  std::string key;
  Setting written;      // the value the run reads
  std::string text;     // the field's characters
  std::string message;  // the writer's words: what was written instead of what
};

// A kept output, as every record gives it.
struct KeptOutput {
  std::string name;        // as asked for: "TOTRT", "XLC(*)"
  std::string variable;    // its name as a variable of a data set: "TOTRT", "XLC(3)", "XLC"
  bool per_layer = false;  // "Q(*)": INC values per time, layer 1 first
  std::string unit;        // ColumnList's: "umol", "" for none
  std::string meaning;
};

class EnsemblePlan;
namespace detail {
struct EnsemblePlanData;
const EnsemblePlanData& Data(const EnsemblePlan& plan);
}  // namespace detail

// The ensemble with every row checked, ready to run any number of times.
class EnsemblePlan {
 public:
  EnsemblePlan();

  // No refusal: RunEnsemble runs it.
  bool ok() const;
  // Every problem of every row, in row order (the ensemble's own first).
  const std::vector<EnsembleRefusal>& refusals() const;
  // The kept outputs, "*" spelt out.
  const std::vector<KeptOutput>& kept() const;
  // Every value written as the nearest that fits, in row order.
  const std::vector<RoundedValue>& rounded() const;
  const Ensemble& ensemble() const;
  std::size_t rows() const;
  // INC and SWC as the run of the row reads them (the run stops at once, with
  // nothing kept, when INC is out of 1 to 10000).
  std::int32_t inc(std::size_t row) const;
  std::int32_t swc(std::size_t row) const;
  // The largest INC of any row when a per-layer output is kept, else 0.
  std::int32_t most_layers() const;
  // The row's parameter file: the base file with its values set, every other
  // byte as it was, what quilar would run for the row and what the row's run
  // runs; "" for a row that was refused. The plan keeps the files its check
  // made while they take at most 128 MiB together, and makes the file of a
  // row beyond that again, by the same writer from the same values.
  std::string RowFile(std::size_t row) const;

 private:
  friend EnsemblePlan PlanEnsemble(Ensemble ensemble, unsigned threads);
  friend const detail::EnsemblePlanData& detail::Data(const EnsemblePlan& plan);
  std::shared_ptr<const detail::EnsemblePlanData> data_;
};

// Checks every row, on `threads` threads (0: every core this process may
// use), with the program's own writer and lookups. A row is refused when
//   - a text does not stand for a value of its key's kind (ReadSetting);
//   - a value cannot be set (SetParameters: a value its field cannot hold,
//     with the nearest values that fit, unless Ensemble::fit asks for the
//     nearest; a key given twice; a record that belongs to another key);
//   - the run would not read back exactly the value set, or the value of
//     another key would change (setting B into a file with a BD record, say),
//     or another key that the run reads has a value that cannot be read;
//   - a swept key is not read under the row's switches (UnreadKeys::kRefuse);
//   - FILE is blank and no result_name is given;
//   - a kept output names no column of the row's run.
// A time that is not finite, or a kept output that is no column name or
// pattern, refuses the ensemble as a whole.
EnsemblePlan PlanEnsemble(Ensemble ensemble, unsigned threads = 0);

// ---- Running it ------------------------------------------------------------------

// One run, as the consumer gets it. It is valid during the call only (its
// buffers are used again for a later row): copy what is to be kept.
struct EnsembleRun {
  std::size_t row = 0;  // 0-based, in the plan's rows
  Outcome outcome = Outcome::kNormalEnd;
  int exit_status = 0;
  std::string message;  // RunResult's: the error stop's message, the fault or failure
  std::string detail;   // RunResult's: one line in the user's terms; "" after a normal end
  std::optional<FaultKind> fault;
  // Warnings about the run: the values written as the nearest that fits
  // (SettingFit::kNearest), the swept keys it does not read (UnreadKeys::kWarn),
  // then the run's own warnings (RunResult's, each as WarningLine gives it with
  // the ensemble's name for the file).
  std::vector<std::string> warnings;
  std::int32_t inc = 0;  // the run's INC and SWC (as the plan has them)
  std::int32_t swc = 0;

  // The times of the values: with chosen times, those times; else each print
  // time's TIME as the result file holds it (single precision, widened). A run
  // that did not end normally keeps no values: no times, every width 0.
  std::vector<double> times;
  // For kept output k, its values per time: 1 for a column, INC for "Q(*)".
  std::vector<std::int32_t> widths;
  // All kept values, single precision as the result table holds them: output
  // 0 at every time, then output 1, ...; within output k, time by time, each
  // time widths[k] values. FileNumber(v) is the double its E15.7 field reads as.
  std::vector<float> values;

  // With EnsembleOptions::file_numbers: FileNumber of each value, in the
  // same order, made by the thread that made the run.
  std::vector<double> numbers;

  // The values of kept output k: times.size() x widths[k], time-major.
  std::span<const float> Values(std::size_t k) const;
  // Their file numbers (with EnsembleOptions::file_numbers; else none).
  std::span<const double> Numbers(std::size_t k) const;

  // The whole run (its table, console and result file), when
  // EnsembleOptions::keep_results is set; the consumer may keep it.
  std::shared_ptr<const RunResult> result;
};

using EnsembleConsumer = std::function<void(const EnsembleRun& run)>;

enum class EnsembleOrder {
  kRowOrder,    // row 0, 1, 2, ...: a row waits for the rows before it
  kAsFinished,  // each as soon as it has finished
};

struct EnsembleProgress {
  std::size_t rows = 0;       // rows of the plan
  std::size_t finished = 0;   // runs ended (delivered or waiting to be)
  std::size_t delivered = 0;  // records handed to the consumer
  std::size_t failed = 0;     // of the finished, those that did not end normally
};

struct EnsembleOptions {
  // Threads that make runs: 0 for every core this process may use (its CPU
  // affinity). The consumer and progress are called from the caller's thread.
  unsigned threads = 0;
  EnsembleOrder order = EnsembleOrder::kRowOrder;
  // The most records finished and not yet handed to the consumer (0: 8 per
  // thread, at least 32; while every record so far has kept at most 64 KiB of
  // values and whole runs are not kept, 32 per thread). In row order a thread
  // starts row r only once every row before r - window has been delivered, so
  // a slow row or a slow consumer holds back at most `window` records; as they
  // finish, the threads wait while `window` records wait for the consumer.
  // Memory: the records of the window (each its kept values; with
  // keep_results each whole run) and the runs under way, whatever the number
  // of rows; a record of more than 64 KiB gives its memory up once delivered.
  std::size_t window = 0;
  // Called from the caller's thread at most every progress_seconds, and once
  // when the last record has been delivered.
  std::function<void(const EnsembleProgress&)> progress;
  double progress_seconds = 0.1;
  // Set it from any thread: the runs under way end (kCancelled) within a pass
  // and are delivered as such; rows not yet started are not run.
  const std::atomic<bool>* cancel = nullptr;
  // Each record also holds its whole RunResult, its console included (else
  // the console goes nowhere).
  bool keep_results = false;
  // Each record also holds the file number of every value (EnsembleRun::numbers).
  bool file_numbers = false;
  Arithmetic arithmetic = Arithmetic::kAutomatic;
  VectorWidth vectors = VectorWidth::kAutomatic;
  // Every run strict (RunOptions::strict): a row whose file has a warning
  // stops before its run, a run whose pools went below zero fails.
  bool strict = false;
};

struct EnsembleEnd {
  std::vector<EnsembleRefusal> refusals;  // the plan's: when any, nothing ran
  std::size_t delivered = 0;              // records handed to the consumer
  std::size_t failed = 0;                 // of them, runs that did not end normally
  bool cancelled = false;                 // the cancel flag stopped the ensemble
  unsigned threads = 0;                   // the threads that made runs
  std::size_t window = 0;                 // the widest window used
  std::size_t most_waiting = 0;           // the most records finished and not yet delivered at once
};

// Runs every row of the plan and hands each run to `consumer` (in the caller's
// thread, one at a time; an empty consumer takes nothing). Returns once every row has been
// delivered, or, after a cancel, every row that was started. An exception from the consumer or the
// progress callback, or one in a thread that makes runs (std::bad_alloc),
// stops the ensemble: the runs under way are cancelled, every thread is
// joined, nothing more is delivered, and the exception is thrown on from
// here. A plan that is not ok runs nothing.
EnsembleEnd RunEnsemble(const EnsemblePlan& plan, const EnsembleOptions& options,
                        const EnsembleConsumer& consumer);

// PlanEnsemble on options.threads and then RunEnsemble, in one call.
EnsembleEnd RunEnsemble(Ensemble ensemble, const EnsembleOptions& options,
                        const EnsembleConsumer& consumer);

}  // namespace quilar
