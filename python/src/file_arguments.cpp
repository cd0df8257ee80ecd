// Paths from Python to the library, and the library's failures on files back
// to Python, as Python's own file functions take and raise them.
#include <Python.h>
#include <pybind11/pybind11.h>

#include <string>

#include "python/src/binding_parts.h"

namespace quilar::python {

std::string PathArgument(const py::handle& path) {
  // os.fspath, the file system's encoding with its surrogate escapes, and the
  // refusal of an embedded NUL (ValueError "embedded null byte"), as open().
  PyObject* converted = nullptr;
  if (PyUnicode_FSConverter(path.ptr(), &converted) == 0) throw py::error_already_set();
  const auto bytes = py::reinterpret_steal<py::bytes>(converted);
  return std::string(bytes);
}

void RaiseFileError(int error, const std::string& message, const py::handle& filename) {
  // OSError(errno, ...) is the subclass of the errno (FileNotFoundError, ...).
  const py::object raised =
      filename.is_none()
          ? py::reinterpret_borrow<py::object>(PyExc_OSError)(error, message)
          : py::reinterpret_borrow<py::object>(PyExc_OSError)(error, message, filename);
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(raised.ptr())), raised.ptr());
  throw py::error_already_set();
}

}  // namespace quilar::python
