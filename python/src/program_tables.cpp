// The program's own tables for the Python package: the parameters of the
// parameter file with their kinds and fields, the result columns of a layer
// count and output switch.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

#include "python/src/binding_parts.h"
#include "quilar/tables.h"

namespace quilar::python {
namespace {

// Copies the library's descriptions of parameters and result columns into lists of fresh Python
// dicts, one per entry and in the library's order. Enumerated kinds cross as their names, so
// Python needs no enum types. Columns checks the layer count and then leaves the conversion to
// ColumnDicts, which other binding files can call too.
py::list Parameters() {
  py::list list;
  for (const ParameterDescription& p : ParameterTable()) {
    py::dict d;
    d["key"] = p.key;
    d["kind"] = std::string(ValueKindName(p.kind));
    d["first_column"] = p.field.first;
    d["last_column"] = p.field.last;
    d["meaning"] = p.meaning;
    d["unit"] = p.unit;
    d["read_when"] = p.read_when;
    list.append(d);
  }
  return list;
}

py::list Columns(std::int32_t inc, std::int32_t swc) {
  // Both bounds are allowed values. A count outside them raises ValueError before ColumnList is
  // asked; swc is passed on unchecked.
  if (inc < kFewestLayers || inc > kMostLayers) {
    throw py::value_error("INC must be " + std::to_string(kFewestLayers) + " to " +
                          std::to_string(kMostLayers));
  }
  return ColumnDicts(ColumnList(inc, swc));
}

}  // namespace

// Kept outside the unnamed namespace because binding_parts.h declares it for the other bindings.
py::list ColumnDicts(const std::vector<ColumnDescription>& columns) {
  py::list list;
  for (const ColumnDescription& c : columns) {
    py::dict d;
    d["label"] = c.label;
    d["name"] = c.name;
    d["variable"] = c.variable;
    d["index"] = c.index;
    d["kind"] = std::string(ColumnKindName(c.kind));
    d["unit"] = c.unit;
    d["meaning"] = c.meaning;
    list.append(d);
  }
  return list;
}

void BindProgramTables(py::module_& m) {
  m.def("parameter_table", &Parameters, "The parameters in the order of their lookups");
  m.def("column_list", &Columns, py::arg("inc"), py::arg("swc"),
        "The result columns of every print time of a run with INC layers and switch SWC");
  m.def("shown_unit", &ShownUnit, py::arg("unit"),
        "A unit as people read it (umol/cm3 as \u00b5mol/cm\u00b3), by the program's unit signs");
}

}  // namespace quilar::python
