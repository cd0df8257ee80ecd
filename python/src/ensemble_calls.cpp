// A sweep from Python on the library's ensemble: the rows of a table (columns
// of cells: numbers, texts, None for the base file's value), planned and run
// on threads without the interpreter's lock, and what the runs kept as arrays,
// each value the number of its field in the result file. Every 50 ms the
// ensemble takes the lock for a moment: a pending interrupt (Ctrl-C) ends the
// runs under way, and the caller's watch (a progress bar) sees how far the
// sweep has come and may stop it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "python/src/binding_parts.h"
#include "quilar/ensemble.h"
#include "quilar/file_number.h"
#include "quilar/tables.h"

namespace quilar::python {
namespace {

// Turns a table of Python cells into an ensemble, plans it, runs it and hands the outcome back as
// one dict. Sweep leads: Rows and AddCell copy the cells into C++ rows while the interpreter's
// lock is held, PlanEnsemble works on them without it, and PlanDict reports the plan. If the plan
// holds and a run is wanted, RunEnsemble passes each run to Collected, which holds plain C++ data
// only, and the arrays are built once the lock is back. The progress callback shares a cancel flag
// and a pending exception with Sweep. FileNumberArray stands apart, converting stored values the
// same way.
constexpr double kWatchSeconds = 0.05;

// One cell of a row: None leaves the base file's value; a number is a value
// of the key's kind (an integral float for an integer); bytes are a text's
// bytes; anything else is read as a user writes a value, by its str, so that
// the library's reader tells what it does not stand for.
void AddCell(EnsembleRow& row, const std::string& key, ValueKind kind, const py::handle& cell) {
  PyObject* object = cell.ptr();
  if (cell.is_none()) return;
  if (PyBytes_Check(object)) {
    const std::string bytes = cell.cast<std::string>();
    if (kind == ValueKind::kText) {
      row.settings.push_back(TextSetting(key, bytes));
    } else {
      // Bytes for a numeric key are not parsed here; they go on as text for the library to read by
      // the key's kind.
      row.texts.push_back({key, bytes});
    }
    return;
  }
  // Python's bool is a subclass of int and would pass the index test below as 1 or 0, so it is
  // kept out and goes on as the text "True" or "False". A number for a text key skips this block
  // too and is taken by its str.
  if (kind != ValueKind::kText && !PyBool_Check(object) && !PyUnicode_Check(object)) {
    if (PyIndex_Check(object)) {
      long long integer = 0;
      try {
        integer = cell.cast<long long>();
      } catch (const py::cast_error&) {
        // An integer beyond 64 bits does not fit the cast; its decimal digits go on as text
        // instead, so 2**70 becomes "1180591620717411303424" and no Python error ends the sweep
        // here.
        row.texts.push_back({key, py::str(cell).cast<std::string>()});
        return;
      }
      if (kind == ValueKind::kInteger) {
        row.settings.push_back(IntegerSetting(key, integer));
      } else {
        row.settings.push_back(RealSetting(key, static_cast<double>(integer)));
      }
      return;
    }
    // The __float__ test lets in number types that are not Python floats, such as NumPy's float32
    // scalars.
    if (PyFloat_Check(object) || py::hasattr(cell, "__float__")) {
      const double real = cell.cast<double>();
      if (kind == ValueKind::kReal) {
        row.settings.push_back(RealSetting(key, real));
        return;
      }
      // Converting a double outside the integer's range is undefined in C++, so the finite test
      // and the bound of 2 to the 62nd come before the cast. For an integer key 3.0 becomes 3,
      // while 2.5, an infinity or 1e300 falls through to the text below.
      if (std::isfinite(real) && real == std::trunc(real) && std::fabs(real) < 0x1p62) {
        row.settings.push_back(IntegerSetting(key, static_cast<std::int64_t>(real)));
        return;
      }
      // Going through a plain Python float makes repr give only the shortest digits that read back
      // to the same double, such as "2.5", whatever type the cell had.
      row.texts.push_back({key, py::repr(py::float_(real)).cast<std::string>()});
      return;
    }
  }
  row.texts.push_back({key, py::str(cell).cast<std::string>()});
}

// Turns columns into rows: two columns of three cells give three rows with up to two entries each,
// in column order. A row whose cells are all None stays empty but keeps its place, so row numbers
// match the caller's table.
std::vector<EnsembleRow> Rows(const py::list& columns, std::size_t count) {
  std::vector<EnsembleRow> rows(count);
  for (const py::handle column : columns) {
    const auto pair = column.cast<py::tuple>();
    const auto key = pair[0].cast<std::string>();
    const auto cells = pair[1].cast<py::sequence>();
    // Checked before any cell is read, since the loop below indexes every column up to count.
    if (static_cast<std::size_t>(py::len(cells)) != count) {
      throw py::value_error("column " + key + " has " + std::to_string(py::len(cells)) +
                            " cells for " + std::to_string(count) + " rows");
    }
    // A key without a known kind is treated as a real, so its cells still reach the plan rather
    // than failing here.
    const ValueKind kind = KindOfParameter(key).value_or(ValueKind::kReal);
    for (std::size_t r = 0; r < count; ++r) AddCell(rows[r], key, kind, cells[r]);
  }
  return rows;
}

py::dict Refusal(const EnsembleRefusal& refusal) {
  py::dict d;
  d["row"] = refusal.row;
  d["key"] = refusal.key;
  d["message"] = refusal.message;
  d["text"] = refusal.text;
  // A neighbour's number and its text come from the same optional, so both are None or both are
  // set.
  const auto value = [](const std::optional<FieldText::Neighbour>& n) -> py::object {
    return n ? py::object(py::float_(n->value)) : py::none();
  };
  const auto text = [](const std::optional<FieldText::Neighbour>& n) -> py::object {
    return n ? py::object(py::str(n->text)) : py::none();
  };
  d["below"] = value(refusal.field.below);
  d["below_text"] = text(refusal.field.below);
  d["above"] = value(refusal.field.above);
  d["above_text"] = text(refusal.field.above);
  return d;
}

// Built for a refused plan as well, so the caller can read why. Sweep adds the run's entries to
// this same dict, and the order of "kept" is the order of "outputs" there.
py::dict PlanDict(const EnsemblePlan& plan) {
  py::dict d;
  py::list refusals;
  for (const EnsembleRefusal& refusal : plan.refusals()) refusals.append(Refusal(refusal));
  d["refusals"] = refusals;
  py::list kept;
  for (const KeptOutput& output : plan.kept()) {
    py::dict k;
    k["name"] = output.name;
    k["variable"] = output.variable;
    k["per_layer"] = output.per_layer;
    k["unit"] = output.unit;
    k["meaning"] = output.meaning;
    kept.append(k);
  }
  d["kept"] = kept;
  py::list rounded;
  for (const RoundedValue& value : plan.rounded()) {
    py::dict r;
    r["row"] = value.row;
    r["key"] = value.key;
    r["written"] = SettingValue(value.written);
    r["text"] = value.text;
    r["message"] = value.message;
    rounded.append(r);
  }
  d["rounded"] = rounded;
  d["most_layers"] = plan.most_layers();
  d["rows"] = plan.rows();
  return d;
}

// What the consumer keeps of every run, without the interpreter's lock.
struct Collected {
  // The vectors from outcome to time_count get one entry per run, in the order the runs are
  // delivered, so one index serves them all. results and rows pair with each other but can be
  // shorter.
  std::vector<Outcome> outcome;
  std::vector<std::int64_t> exit_status;
  std::vector<std::string> message;
  std::vector<std::string> detail;
  std::vector<std::vector<std::string>> warnings;
  std::vector<std::int64_t> time_count;
  std::vector<double> times;                      // every run's times, one after another
  std::vector<std::vector<double>> numbers;       // by output: every run's, one after another
  std::vector<std::vector<std::int32_t>> widths;  // by output: each run's width
  std::vector<std::shared_ptr<const RunResult>> results;
  std::vector<std::size_t> rows;  // of the results

  // Sweep must size numbers and widths to the kept outputs before the first call, as their size
  // sets the loop below. Nothing here locks, so calls must not overlap.
  void Take(const EnsembleRun& run, bool chosen_times) {
    outcome.push_back(run.outcome);
    exit_status.push_back(run.exit_status);
    message.push_back(run.message);
    detail.push_back(run.detail);
    warnings.push_back(run.warnings);
    time_count.push_back(static_cast<std::int64_t>(run.times.size()));
    for (const double t : run.times) {
      // Times the caller chose stay as they are. Others go through single precision to the number
      // their field shows: 0.1 as a float is about 0.10000000149, and comes back as 0.1.
      times.push_back(chosen_times ? t : FileNumber(static_cast<float>(t)));
    }
    for (std::size_t k = 0; k < numbers.size(); ++k) {
      const std::span<const double> values = run.Numbers(k);
      numbers[k].insert(numbers[k].end(), values.begin(), values.end());
      widths[k].push_back(run.widths[k]);
    }
    if (run.result) {
      results.push_back(run.result);
      rows.push_back(run.row);
    }
  }
};

template <typename T>
py::array_t<T> Array(const std::vector<T>& values) {
  py::array_t<T> array(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), array.mutable_data());
  return array;
}

// Output k as an array (runs, times) or (runs, times, layers), NaN where a
// run has no value.
py::array_t<double> OutputArray(const Collected& c, std::size_t k, bool per_layer,
                                std::int64_t times, std::int64_t layers) {
  // Counts the runs collected, not the rows planned.
  const auto runs = static_cast<py::ssize_t>(c.time_count.size());
  std::vector<py::ssize_t> shape{runs, static_cast<py::ssize_t>(times)};
  if (per_layer) shape.push_back(static_cast<py::ssize_t>(layers));
  py::array_t<double> array(shape);
  double* out = array.mutable_data();
  const std::int64_t width = per_layer ? layers : 1;
  std::fill(out, out + runs * times * width, std::numeric_limits<double>::quiet_NaN());
  // Moves through all runs without a reset, because Take appended their values end to end;
  // skipping a value would shift every later one.
  std::size_t at = 0;
  for (py::ssize_t r = 0; r < runs; ++r) {
    const std::int64_t w = c.widths[k][static_cast<std::size_t>(r)];
    for (std::int64_t t = 0; t < c.time_count[static_cast<std::size_t>(r)] && w > 0; ++t) {
      // Time and layer strides are the widest of the sweep, so a shorter or thinner run leaves its
      // tail NaN. With 5 times and 3 layers, run 1, time 2, layer 1 lands at (1 * 5 + 2) * 3 + 1 =
      // 22.
      for (std::int64_t j = 0; j < w; ++j) out[(r * times + t) * width + j] = c.numbers[k][at++];
    }
  }
  return array;
}

py::dict Sweep(const py::bytes& base, const std::string& name, const py::list& columns,
               std::size_t count, const std::vector<std::string>& keep,
               const std::vector<double>& times, const std::optional<py::bytes>& result_name,
               bool warn_unread, bool nearest, unsigned jobs, bool run, bool keep_results,
               const py::object& watch) {
  Ensemble ensemble;
  ensemble.base = std::string(base);
  ensemble.name = name;
  ensemble.rows = Rows(columns, count);
  ensemble.keep = keep;
  ensemble.times = times;
  if (result_name) ensemble.result_name = std::string(*result_name);
  ensemble.unread_keys = warn_unread ? UnreadKeys::kWarn : UnreadKeys::kRefuse;
  ensemble.fit = nearest ? SettingFit::kNearest : SettingFit::kExact;

  EnsemblePlan plan;
  {
    // The inputs are already copied into C++ objects, so no Python object is touched while other
    // Python threads run.
    py::gil_scoped_release release;
    plan = PlanEnsemble(std::move(ensemble), jobs);
  }
  py::dict d = PlanDict(plan);
  if (!plan.ok() || !run) return d;

  std::atomic<bool> cancel{false};
  std::optional<py::error_already_set> raised;
  EnsembleOptions options;
  options.threads = jobs;
  options.cancel = &cancel;
  options.keep_results = keep_results;
  options.file_numbers = true;
  options.progress_seconds = kWatchSeconds;
  options.progress = [&](const EnsembleProgress& progress) {
    // Once stopped, neither the lock nor the watch is needed again, and a stored exception cannot
    // be replaced by a later one.
    if (cancel.load()) return;
    py::gil_scoped_acquire acquire;
    try {
      // Python's signal handlers wait while no bytecode runs; this call gives them their turn, and
      // a handler's exception is thrown as a C++ one.
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      if (!watch.is_none() &&
          watch(progress.delivered, progress.finished, progress.rows).cast<bool>()) {
        cancel.store(true);
      }
    } catch (py::error_already_set& error) {
      // Held here rather than thrown through the ensemble; Sweep raises it after RunEnsemble has
      // returned and the lock is held again.
      raised.emplace(std::move(error));
      cancel.store(true);
    }
  };
  const bool chosen = !plan.ensemble().times.empty();
  Collected c;
  c.numbers.resize(plan.kept().size());
  c.widths.resize(plan.kept().size());
  EnsembleEnd end;
  {
    py::gil_scoped_release release;
    end = RunEnsemble(plan, options, [&](const EnsembleRun& r) { c.Take(r, chosen); });
  }
  // An exception discards the runs collected so far, whereas a watch that returns True still gets
  // them, with "cancelled" taken from the ensemble's end.
  if (raised) throw std::move(*raised);

  const auto runs = static_cast<std::int64_t>(c.time_count.size());
  std::int64_t most_times = 0;
  for (const std::int64_t n : c.time_count) most_times = std::max(most_times, n);
  // Runs may differ in their number of times: with 3 and 5 the array is 2 x 5, and the first row
  // ends in two NaN.
  py::array_t<double> time_array(
      {static_cast<py::ssize_t>(runs), static_cast<py::ssize_t>(most_times)});
  double* out = time_array.mutable_data();
  std::fill(out, out + runs * most_times, std::numeric_limits<double>::quiet_NaN());
  std::size_t at = 0;
  for (std::int64_t r = 0; r < runs; ++r) {
    for (std::int64_t t = 0; t < c.time_count[static_cast<std::size_t>(r)]; ++t) {
      out[r * most_times + t] = c.times[at++];
    }
  }
  py::list outputs;
  for (std::size_t k = 0; k < plan.kept().size(); ++k) {
    outputs.append(OutputArray(c, k, plan.kept()[k].per_layer, most_times, plan.most_layers()));
  }
  py::list outcome, message, detail, warnings, results;
  for (std::size_t r = 0; r < c.outcome.size(); ++r) {
    outcome.append(std::string(OutcomeName(c.outcome[r])));
    message.append(Bytes(c.message[r]));
    detail.append(Bytes(c.detail[r]));
    warnings.append(py::cast(c.warnings[r]));
  }
  py::list files;
  for (std::size_t r = 0; r < c.results.size(); ++r) {
    // Python gets its own copy, since the collected result is shared and const.
    results.append(py::cast(RunResult(*c.results[r])));
    // Looked up by the stored row, because position r among the results need not be row r.
    files.append(Bytes(plan.RowFile(c.rows[r])));
  }
  d["outcome"] = outcome;
  d["exit_status"] = Array(c.exit_status);
  d["message"] = message;
  d["detail"] = detail;
  d["warnings"] = warnings;
  d["time_count"] = Array(c.time_count);
  d["times"] = time_array;
  d["outputs"] = outputs;
  d["results"] = results;
  d["files"] = files;
  d["cancelled"] = end.cancelled;
  return d;
}

// Each single-precision value as the number its E15.7 field reads as: what
// the ensemble gives with file numbers, for values read from a store.
py::array_t<double> FileNumberArray(
    const py::array_t<float, py::array::c_style | py::array::forcecast>& values) {
  // The argument's flags make NumPy convert other types and layouts to contiguous floats in C
  // order, so both flat spans run in step and the shape carries over.
  py::array_t<double> numbers(values.request().shape);
  FileNumbers(std::span<const float>(values.data(), static_cast<std::size_t>(values.size())),
              std::span<double>(numbers.mutable_data(), static_cast<std::size_t>(numbers.size())));
  return numbers;
}

}  // namespace

void BindEnsemble(py::module_& m) {
  m.def("file_numbers", &FileNumberArray, py::arg("values"),
        "Each single-precision value as the double its E15.7 field reads as");
  // The names bind to Sweep's parameters by position, so both lists must change together. None has
  // a default; result_name and watch accept None.
  m.def("sweep", &Sweep, py::arg("base"), py::arg("name"), py::arg("columns"), py::arg("rows"),
        py::arg("keep"), py::arg("times"), py::arg("result_name"), py::arg("warn_unread"),
        py::arg("nearest"), py::arg("jobs"), py::arg("run"), py::arg("keep_results"),
        py::arg("watch"),
        R"(Plans the rows of `columns` ((key, cells) pairs, `rows` cells each: a
number, a text, bytes, or None for the base file's value) on the base file's
bytes (with `nearest`, a number its field cannot hold written as the nearest
that fits) and, with `run`, runs them on `jobs` threads (0: every core).
Returns refusals, kept (each output's name, variable, per_layer, unit,
meaning), rounded (row, key, written, text, message), most_layers and rows; after a run also outcome, exit_status, message, detail,
warnings, time_count, times (runs x times), outputs (runs x times [x layers]),
results (the RunResults, with keep_results), files (their parameter files)
and cancelled.
`watch(delivered, finished, rows)` is called every 50 ms with the lock held;
True stops the sweep, an exception stops it and is raised.)");
}

}  // namespace quilar::python
