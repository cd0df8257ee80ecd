// The extension module quilar._quilar: the library's runs, results and tables
// for the Python package quilar, which gives them their Python form.
#include <pybind11/pybind11.h>

#include <string>

#include "python/src/binding_parts.h"
#include "quilar/version.h"

PYBIND11_MODULE(_quilar, m) {
  m.doc() = "QUILAR's library: runs, their results and the program's tables";
  m.attr("version") = std::string(quilar::kVersion);
  quilar::python::BindRunResult(m);
  quilar::python::BindRunCall(m);
  quilar::python::BindProgramTables(m);
  quilar::python::BindParameterFile(m);
  quilar::python::BindAccuracyStudy(m);
  quilar::python::BindEnsemble(m);
}
