// The result of a run as the Python package reads it: how the run ended, its
// console and texts as bytes (the package decodes them), the table's values as
// the result file holds them in one array, the columns' descriptions, the
// result file's bytes and its atomic write.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "python/src/binding_parts.h"
#include "quilar/run.h"

namespace quilar::python {
namespace {

// The values as an array of shape (columns, rows), each column contiguous: its
// transpose is the wide table, one row per print time, in the order a data
// frame keeps its columns. Filled without the interpreter's lock.
py::array_t<double> FileValues(const RunResult& run) {
  const Table& table = run.table;
  const auto columns = static_cast<py::ssize_t>(table.columns());
  const auto rows = static_cast<py::ssize_t>(table.rows());
  py::array_t<double> values({columns, rows});
  double* out = values.mutable_data();
  {
    py::gil_scoped_release release;
    for (std::int32_t c = 1; c <= table.columns(); ++c) {
      const std::vector<double> column = table.file_column(c);
      out = std::copy(column.begin(), column.end(), out);
    }
  }
  return values;
}

}  // namespace

void BindRunResult(py::module_& m) {
  py::class_<RunResult>(m, "RunResult", "How a run ended, its console and its table")
      .def_property_readonly("outcome",
                             [](const RunResult& r) { return std::string(OutcomeName(r.outcome)); })
      .def_readonly("exit_status", &RunResult::exit_status)
      .def_property_readonly("message", [](const RunResult& r) { return Bytes(r.message); })
      .def_property_readonly("detail", [](const RunResult& r) { return Bytes(r.detail); })
      .def_property_readonly("fault",
                             [](const RunResult& r) -> std::optional<std::string> {
                               if (!r.fault) return std::nullopt;
                               return std::string(FaultName(*r.fault));
                             })
      .def_readonly("passes", &RunResult::pass)
      .def_readonly("phase", &RunResult::phase)
      .def_readonly("quantity", &RunResult::quantity)
      .def_readonly("index", &RunResult::index)
      .def_readonly("key", &RunResult::key)
      .def_readonly("line", &RunResult::line)
      .def_property_readonly(
          "warnings",
          [](const RunResult& r) {
            py::list warnings;
            for (const Warning& w : r.warnings) {
              warnings.append(py::make_tuple(w.line, w.key, Bytes(w.text)));
            }
            return warnings;
          },
          "The run's warnings: (line, key, text) each, line 0 for none")
      .def_readonly("more_warnings", &RunResult::more_warnings)
      .def_property_readonly(
          "more_warnings_text",
          [](const RunResult& r) {
            return r.more_warnings > 0 ? MoreWarningsText(r.more_warnings) : std::string();
          },
          "The line that counts the warnings beyond those kept, or empty")
      .def_property_readonly("console", [](const RunResult& r) { return Bytes(r.console); })
      .def_property_readonly("result_name", [](const RunResult& r) { return Bytes(r.result_name); })
      .def_property_readonly("rows", [](const RunResult& r) { return r.table.rows(); })
      .def_property_readonly("width", [](const RunResult& r) { return r.table.columns(); })
      .def_property_readonly("inc", [](const RunResult& r) { return r.table.inc(); })
      .def_property_readonly("swc", [](const RunResult& r) { return r.table.swc(); })
      .def("file_values", &FileValues,
           "The values as the result file holds them, shape (columns, rows)")
      .def(
          "columns", [](const RunResult& r) { return ColumnDicts(r.table.descriptions()); },
          "Every column's label, name, variable, index, kind, unit")
      .def(
          "result_file_bytes",
          [](const RunResult& r) {
            std::string bytes;
            {
              py::gil_scoped_release release;
              bytes = ResultFileBytes(r);
            }
            return Bytes(bytes);
          },
          "The bytes of the result file")
      .def(
          "write_result_file",
          [](const RunResult& r, const py::object& path) -> std::optional<std::string> {
            const std::string name = PathArgument(path);
            WriteResult written;
            {
              py::gil_scoped_release release;
              written = WriteResultFile(r, name);
            }
            if (written.ok) return std::nullopt;
            return written.message;
          },
          py::arg("path"),
          "Writes the result file atomically at `path` (str, bytes or os.PathLike; an "
          "embedded NUL raises ValueError); the message of a failure, else None");
}

}  // namespace quilar::python
