#pragma once
// The parts of the extension module quilar._quilar, each bound in a file of
// its own: the run, its result, the program's tables, the accuracy study.

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>
#include <vector>

#include "quilar/parameter_writer.h"
#include "quilar/tables.h"

namespace quilar::python {

namespace py = pybind11;

// run(): one run of a parameter file or of its bytes (run_call.cpp).
void BindRunCall(py::module_& m);

// RunResult: how the run ended, its console, its table, its result file
// (run_result.cpp).
void BindRunResult(py::module_& m);

// parameter_table(), column_list(): the program's own tables (program_tables.cpp).
void BindProgramTables(py::module_& m);

// read_parameters(), set_parameters(): the values a run reads from a parameter
// file and the exact writer (parameter_file.cpp).
void BindParameterFile(py::module_& m);

// accuracy(): quilar-accuracy's study of a parameter file (accuracy_study.cpp).
void BindAccuracyStudy(py::module_& m);

// A path given from Python (str, bytes or os.PathLike) as the bytes the file
// system takes; an embedded NUL raises ValueError as open() does
// (file_arguments.cpp).
std::string PathArgument(const py::handle& path);

// Raises OSError(error, message[, filename]), of the errno's subclass
// (file_arguments.cpp).
[[noreturn]] void RaiseFileError(int error, const std::string& message,
                                 const py::handle& filename = py::none());

// sweep(): the rows of a table planned and run on the library's ensemble,
// their kept outputs as arrays (ensemble_calls.cpp).
void BindEnsemble(py::module_& m);

// Bytes of the text, as the package holds the program's texts.
inline py::bytes Bytes(std::string_view text) { return py::bytes(text.data(), text.size()); }

// A setting's value as the package holds it: a float, an int, bytes
// (parameter_file.cpp).
py::object SettingValue(const Setting& s);

// Columns as dicts: label, name, variable, index, kind ("scalar", "element",
// "layer"), unit, meaning (program_tables.cpp).
py::list ColumnDicts(const std::vector<ColumnDescription>& columns);

}  // namespace quilar::python
