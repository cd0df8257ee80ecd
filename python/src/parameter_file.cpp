// The parameter file for the Python package: its bytes read as the run opens
// it and written as the project replaces a file, the values the run reads from
// them, the setting a user's value stands for, and the exact writer that sets
// values into the bytes, each with the library's own answer.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "python/src/binding_parts.h"
#include "quilar/file_replacement.h"
#include "quilar/parameters.h"

namespace quilar::python {
namespace {

py::object Value(ValueKind kind, double real, std::int64_t integer, std::string_view text) {
  switch (kind) {
    case ValueKind::kReal:
      return py::float_(real);
    case ValueKind::kInteger:
      return py::int_(integer);
    case ValueKind::kText:
      return Bytes(text);
  }
  return py::none();
}

py::list Read(const py::bytes& bytes) {
  py::list list;
  for (const ParameterValue& p : ReadParameters(std::string_view(bytes))) {
    py::dict d;
    d["key"] = p.key;
    d["value"] = Value(p.kind, p.real, p.integer, p.text);
    d["read"] = p.read;
    d["found"] = p.found;
    d["malformed"] = p.malformed;
    d["line"] = p.line;
    list.append(d);
  }
  return list;
}

// The field written or refused; a refused number's nearest values that fit, of
// the parameter's kind.
py::dict Field(const FieldText& field, ValueKind kind) {
  const auto number = [kind](const std::optional<FieldText::Neighbour>& n) -> py::object {
    if (!n) return py::none();
    if (kind == ValueKind::kInteger) return py::int_(static_cast<std::int64_t>(n->value));
    return py::float_(n->value);
  };
  const auto text = [](const std::optional<FieldText::Neighbour>& n) -> py::object {
    return n ? py::object(py::str(n->text)) : py::none();
  };
  py::dict d;
  d["ok"] = field.ok;
  d["text"] = Bytes(field.text);
  d["message"] = field.message;
  d["below"] = number(field.below);
  d["below_text"] = text(field.below);
  d["above"] = number(field.above);
  d["above_text"] = text(field.above);
  return d;
}

// The setting a user's text of a value stands for ("3e-7"), by the key's kind.
py::dict ReadText(const std::string& key, const std::string& text) {
  const SettingText read = ReadSetting(key, text);
  py::dict d;
  d["ok"] = read.ok;
  d["message"] = read.message;
  d["value"] = read.ok ? SettingValue(read.setting) : py::none();
  return d;
}

// A setting from (key, value): a float for a real, an int within 64 bits for an
// integer, bytes for a text (the package's conversion of a user's value gives
// these). Anything else is no value of the kind: nothing.
std::optional<Setting> ToSetting(const std::string& key, ValueKind kind, const py::handle& value) {
  try {
    switch (kind) {
      case ValueKind::kReal:
        if (!py::isinstance<py::float_>(value)) return std::nullopt;
        return RealSetting(key, value.cast<double>());
      case ValueKind::kInteger:
        if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value)) {
          return std::nullopt;
        }
        return IntegerSetting(key, value.cast<std::int64_t>());
      case ValueKind::kText:
        if (!py::isinstance<py::bytes>(value)) return std::nullopt;
        return TextSetting(key, value.cast<std::string>());
    }
  } catch (const py::cast_error&) {
  }
  return std::nullopt;
}

// The parameter's kind; an unknown key is refused by the writer in its words.
ValueKind KindOfKey(const std::string& key) {
  return KindOfParameter(key).value_or(ValueKind::kReal);
}

py::dict Set(const py::bytes& bytes, const std::vector<std::pair<std::string, py::object>>& values,
             bool nearest) {
  std::vector<Setting> settings;
  for (const auto& [key, value] : values) {
    const std::optional<Setting> setting = ToSetting(key, KindOfKey(key), value);
    if (!setting) {
      const char* kind = KindOfKey(key) == ValueKind::kText      ? "a text (bytes)"
                         : KindOfKey(key) == ValueKind::kInteger ? "an integer of 64 bits"
                                                                 : "a real (float)";
      throw py::type_error(key + " takes " + kind + ", not " +
                           std::string(py::str(py::type::handle_of(value).attr("__name__"))));
    }
    settings.push_back(*setting);
  }
  const ParameterFileEdit edit = SetParameters(std::string_view(bytes), settings,
                                               nearest ? SettingFit::kNearest : SettingFit::kExact);
  py::dict d;
  d["ok"] = edit.ok;
  d["bytes"] = Bytes(edit.bytes);
  py::list outcomes;
  for (std::size_t i = 0; i < edit.settings.size(); ++i) {
    const SettingOutcome& s = edit.settings[i];
    py::dict o;
    o["key"] = s.key;
    o["ok"] = s.ok;
    o["message"] = s.message;
    o["value"] = SettingValue(settings[i]);
    o["field"] = Field(s.field, KindOf(settings[i]));
    o["line"] = s.line;
    o["appended"] = s.appended;
    o["rounded"] = s.rounded;
    o["written"] = s.ok ? SettingValue(s.written) : py::none();
    outcomes.append(o);
  }
  d["settings"] = outcomes;
  return d;
}

// The nearest value a real field holds of each number, by the writer's own
// choice (SettingFit::kNearest: halfway, the one below), NaN for a number that
// no field text comes near (a NaN, an infinity, beyond seven columns). Every
// real is read from the same columns, so one record stands for all.
// A design holds thousands of values, and finding the neighbours of a value
// that does not fit takes the writer a few hundred microseconds: the values
// are shared out over `threads` threads (0: every core this process may use).
std::vector<double> NearestRealValues(const std::vector<double>& values, unsigned threads) {
  std::vector<double> nearest(values.size());
  py::gil_scoped_release release;
  const auto round_from = [&values, &nearest](std::size_t first, std::size_t step) {
    const std::string record = "IMAX     0.\n";
    for (std::size_t i = first; i < values.size(); i += step) {
      const ParameterFileEdit edit =
          SetParameters(record, {RealSetting("IMAX", values[i])}, SettingFit::kNearest);
      nearest[i] = edit.ok ? std::get<double>(edit.settings[0].written.value)
                           : std::numeric_limits<double>::quiet_NaN();
    }
  };
  if (threads == 0) {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    threads = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
  }
  threads = static_cast<unsigned>(std::clamp<std::size_t>(threads, 1, values.size() / 64 + 1));
  std::vector<std::thread> workers;
  for (unsigned t = 1; t < threads; ++t) workers.emplace_back(round_from, t, threads);
  round_from(0, threads);
  for (std::thread& worker : workers) worker.join();
  return nearest;
}

// The bytes of a parameter file as the run opens it; OSError as open() raises
// it where the run would not open the file (also a FIFO, at once).
py::bytes ReadFile(const py::object& path) {
  const std::string name = PathArgument(path);
  ParameterFileBytes read;
  {
    py::gil_scoped_release release;
    read = ReadParameterFileBytes(name);
  }
  if (!read.ok) RaiseFileError(read.error, read.reason, path);
  return Bytes(read.bytes);
}

// Replaces the file at `path` with `bytes` as every writer of the project
// does: whole, or the old file as it was. OSError with the library's message.
void WriteFile(const py::object& path, const py::bytes& bytes) {
  const std::string name = PathArgument(path);
  const std::string_view content(bytes);
  ReplaceOutcome outcome;
  {
    py::gil_scoped_release release;
    outcome = ReplaceFileContent(name, content);
  }
  if (!outcome.ok) {
    RaiseFileError(outcome.error,
                   FileFailureText(outcome.operation, "parameter file ", name, outcome.error));
  }
}

}  // namespace

py::object SettingValue(const Setting& s) {
  if (const auto* text = std::get_if<std::string>(&s.value)) return Bytes(*text);
  if (const auto* integer = std::get_if<std::int64_t>(&s.value)) return py::int_(*integer);
  return py::float_(std::get<double>(s.value));
}

void BindParameterFile(py::module_& m) {
  m.def("read_parameters", &Read, py::arg("bytes"),
        "Every parameter of the file as the run looks it up: key, value, read, found, "
        "malformed, line");
  m.def("read_setting", &ReadText, py::arg("key"), py::arg("text"),
        "The value a user's text stands for by the key's kind: ok, value, message");
  m.def("set_parameters", &Set, py::arg("bytes"), py::arg("settings"), py::arg("nearest") = false,
        "Sets (key, value) pairs into the file's bytes: ok, the new bytes, and per setting "
        "ok, message, the value, the value written, whether it was rounded (nearest: the "
        "nearest value its field holds), the field written or refused (with the nearest "
        "values that fit), its line and whether it was appended");
  m.def("nearest_real_values", &NearestRealValues, py::arg("values"), py::arg("threads") = 0,
        "The nearest value a real field holds of each number (the writer's nearest), NaN "
        "where none is near");
  m.def("read_parameter_file", &ReadFile, py::arg("path"),
        "The bytes of the parameter file at `path`, opened as the run opens it (only a regular "
        "file; a FIFO is refused at once); OSError where the run would not open it");
  m.def("write_file", &WriteFile, py::arg("path"), py::arg("bytes"),
        "Replaces the file at `path` with `bytes` atomically (a temporary file in the same "
        "folder, synced, renamed): the old file stays whole on any failure (OSError)");
}

}  // namespace quilar::python
