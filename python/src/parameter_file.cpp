// The parameter file for the Python package: the values the run reads from its
// bytes, the setting a user's value stands for, and the exact writer that sets
// values into the bytes, each with the library's own answer.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "python/src/binding_parts.h"
#include "quilar/parameters.h"

namespace quilar::python {
namespace {

py::bytes Bytes(std::string_view text) { return py::bytes(text.data(), text.size()); }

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
  const auto number = [kind](bool has, double value) -> py::object {
    if (!has) return py::none();
    if (kind == ValueKind::kInteger) return py::int_(static_cast<std::int64_t>(value));
    return py::float_(value);
  };
  py::dict d;
  d["ok"] = field.ok;
  d["text"] = Bytes(field.text);
  d["message"] = field.message;
  d["below"] = number(field.has_below, field.below);
  d["below_text"] = field.has_below ? py::object(py::str(field.below_text)) : py::none();
  d["above"] = number(field.has_above, field.above);
  d["above_text"] = field.has_above ? py::object(py::str(field.above_text)) : py::none();
  return d;
}

// The setting a user's text of a value stands for ("3e-7"), by the key's kind.
py::dict ReadText(const std::string& key, const std::string& text) {
  const SettingText read = ReadSetting(key, text);
  py::dict d;
  d["ok"] = read.ok;
  d["message"] = read.message;
  const Setting& s = read.setting;
  d["value"] = read.ok ? Value(s.kind, s.real, s.integer, s.text) : py::none();
  return d;
}

// A setting from (key, value): a float for a real, an int for an integer, bytes
// for a text.
Setting ToSetting(const std::string& key, ValueKind kind, const py::handle& value) {
  switch (kind) {
    case ValueKind::kReal:
      return RealSetting(key, value.cast<double>());
    case ValueKind::kInteger:
      return IntegerSetting(key, value.cast<std::int64_t>());
    case ValueKind::kText:
      return TextSetting(key, value.cast<std::string>());
  }
  return RealSetting(key, 0.0);
}

// The parameter's kind; an unknown key is refused by the writer in its words.
ValueKind KindOf(const std::string& key) { return KindOfParameter(key).value_or(ValueKind::kReal); }

py::dict Set(const py::bytes& bytes,
             const std::vector<std::pair<std::string, py::object>>& values) {
  std::vector<Setting> settings;
  for (const auto& [key, value] : values) settings.push_back(ToSetting(key, KindOf(key), value));
  const ParameterFileEdit edit = SetParameters(std::string_view(bytes), settings);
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
    o["value"] = Value(settings[i].kind, settings[i].real, settings[i].integer, settings[i].text);
    o["field"] = Field(s.field, settings[i].kind);
    o["line"] = s.line;
    o["appended"] = s.appended;
    outcomes.append(o);
  }
  d["settings"] = outcomes;
  return d;
}

}  // namespace

void BindParameterFile(py::module_& m) {
  m.def("read_parameters", &Read, py::arg("bytes"),
        "Every parameter of the file as the run looks it up: key, value, read, found, "
        "malformed, line");
  m.def("read_setting", &ReadText, py::arg("key"), py::arg("text"),
        "The value a user's text stands for by the key's kind: ok, value, message");
  m.def("set_parameters", &Set, py::arg("bytes"), py::arg("settings"),
        "Sets (key, value) pairs into the file's bytes: ok, the new bytes, and per setting "
        "ok, message, the value, the field written or refused (with the nearest values that "
        "fit), its line and whether it was appended");
}

}  // namespace quilar::python
