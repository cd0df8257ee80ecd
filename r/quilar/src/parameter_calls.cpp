// The parameter file from R: every value as the run's lookups read it from the
// file's bytes, one value set by the library's exact writer (or the writer's
// refusal with the nearest values that fit, or the nearest written in its
// place), and the file written to disk as a whole.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "glue.h"
#include "quilar/file_replacement.h"
#include "quilar/parameters.h"
#include "quilar/tables.h"
#include "quilar/write_all.h"

namespace {

// FILE's characters without the blanks that fill them up to 12 (and without a
// NUL, which an R string cannot hold).
std::string Shown(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  std::erase(text, '\0');
  return text;
}

// The parameter's kind; an unknown key is refused by the writer in its words.
quilar::ValueKind KindOfKey(const std::string& key) {
  return quilar::KindOfParameter(key).value_or(quilar::ValueKind::kReal);
}

// The setting an R value stands for, or why it stands for none.
struct ValueSetting {
  bool ok = false;
  quilar::Setting setting;
  std::string message;
};

ValueSetting Refused(std::string message) { return {false, {}, std::move(message)}; }

// The shortest text that reads back as the number; NaN and Inf as R shows them.
std::string NumberText(double number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number > 0 ? "Inf" : "-Inf";
  char text[32];
  return {text, std::to_chars(text, text + sizeof text, number).ptr};
}

// Whole numbers up to this size are handed to the writer, which refuses those
// beyond 32 bits with the nearest that fit; larger ones fit no 64-bit integer.
constexpr double kLargestWhole = 9.0e18;

// A string as a user writes a value ("3e-7"), or the text for FILE; a number
// for a real, a whole number for an integer. NA stands for no value (NaN is a
// number, which the writer refuses in its own words).
ValueSetting ToSetting(const std::string& key, SEXP value) {
  const quilar::ValueKind kind = KindOfKey(key);
  if (Rf_xlength(value) != 1) return Refused("give one value");
  if (TYPEOF(value) == STRSXP) {
    if (STRING_ELT(value, 0) == NA_STRING) return Refused("NA is no value");
    const std::string text = CHAR(STRING_ELT(value, 0));
    if (kind == quilar::ValueKind::kText) return {true, quilar::TextSetting(key, text), ""};
    quilar::SettingText read = quilar::ReadSetting(key, text);
    if (!read.ok) return Refused(read.message);
    return {true, std::move(read.setting), ""};
  }
  if (TYPEOF(value) == LGLSXP && LOGICAL(value)[0] == NA_LOGICAL) return Refused("NA is no value");
  if ((TYPEOF(value) != REALSXP && TYPEOF(value) != INTSXP) || Rf_isFactor(value))
    return Refused("give a number or a string");
  if (TYPEOF(value) == INTSXP ? INTEGER(value)[0] == NA_INTEGER : R_IsNA(REAL(value)[0]))
    return Refused("NA is no value");
  const double number = Rcpp::as<double>(value);
  if (kind == quilar::ValueKind::kText) return Refused("give a string (a text parameter)");
  if (kind == quilar::ValueKind::kInteger) {
    if (!std::isfinite(number) || number != std::trunc(number))
      return Refused(NumberText(number) + " is no whole number (an integer parameter)");
    if (std::fabs(number) > kLargestWhole)
      return Refused(NumberText(number) +
                     " is beyond the signed 32-bit integers that quilar reads");
    return {true, quilar::IntegerSetting(key, static_cast<std::int64_t>(number)), ""};
  }
  return {true, quilar::RealSetting(key, number), ""};
}

double NumberOf(const quilar::Setting& setting) {
  const auto* integer = std::get_if<std::int64_t>(&setting.value);
  return integer != nullptr ? static_cast<double>(*integer) : std::get<double>(setting.value);
}

}  // namespace

extern "C" SEXP quilar_lookups_(SEXP bytes) {
  BEGIN_RCPP
  const std::vector<quilar::ParameterValue> values =
      quilar::ReadParameters(quilar_r::BytesArgument(bytes, "the parameter bytes"));
  const auto n = static_cast<R_xlen_t>(values.size());
  Rcpp::CharacterVector key(n), kind(n);
  Rcpp::List value(n);
  Rcpp::LogicalVector read(n), found(n), malformed(n);
  Rcpp::IntegerVector line(n);
  for (R_xlen_t i = 0; i < n; ++i) {
    const quilar::ParameterValue& v = values[static_cast<std::size_t>(i)];
    key[i] = v.key;
    kind[i] = std::string(quilar::ValueKindName(v.kind));
    switch (v.kind) {
      case quilar::ValueKind::kText:
        value[i] = Shown(v.text);
        break;
      case quilar::ValueKind::kInteger:
        value[i] = v.integer;
        break;
      case quilar::ValueKind::kReal:
        value[i] = v.real;
        break;
    }
    read[i] = v.read;
    found[i] = v.found;
    malformed[i] = v.malformed;
    line[i] = static_cast<int>(v.line);
  }
  return Rcpp::List::create(Rcpp::Named("key") = key, Rcpp::Named("kind") = kind,
                            Rcpp::Named("value") = value, Rcpp::Named("read") = read,
                            Rcpp::Named("found") = found, Rcpp::Named("malformed") = malformed,
                            Rcpp::Named("line") = line);
  END_RCPP
}

extern "C" SEXP quilar_set_(SEXP bytes, SEXP key_sexp, SEXP value, SEXP nearest_sexp) {
  BEGIN_RCPP
  const std::string key = quilar_r::StringArgument(key_sexp, "key");
  const std::string_view file = quilar_r::BytesArgument(bytes, "the parameter bytes");
  const bool nearest = Rcpp::as<bool>(nearest_sexp);
  const ValueSetting setting = ToSetting(key, value);
  if (!setting.ok) {
    return Rcpp::List::create(Rcpp::Named("ok") = false, Rcpp::Named("message") = setting.message);
  }
  quilar::ParameterFileEdit edit = quilar::SetParameters(file, {setting.setting});
  const quilar::SettingOutcome first = edit.settings.front();
  const quilar::FieldText& field = first.field;
  // The nearest value the field can hold, as the writer chooses it.
  if (!edit.ok && nearest) {
    edit = quilar::SetParameters(file, {setting.setting}, quilar::SettingFit::kNearest);
  }
  const quilar::SettingOutcome& outcome = edit.settings.front();
  std::optional<double> written;
  if (outcome.rounded) written = NumberOf(outcome.written);
  const auto number = [](bool has, double v) { return has ? Rcpp::wrap(v) : Rcpp::wrap(NA_REAL); };
  const auto value = [&number](const std::optional<quilar::FieldText::Neighbour>& n) {
    return number(n.has_value(), n ? n->value : 0.0);
  };
  const auto text = [](const std::optional<quilar::FieldText::Neighbour>& n) {
    return quilar_r::StringOrNa(n.has_value(), n ? n->text : std::string());
  };
  return Rcpp::List::create(
      Rcpp::Named("ok") = edit.ok, Rcpp::Named("bytes") = quilar_r::RawOf(edit.bytes),
      Rcpp::Named("message") = edit.ok ? first.message : outcome.message,
      Rcpp::Named("below") = value(field.below), Rcpp::Named("below_text") = text(field.below),
      Rcpp::Named("above") = value(field.above), Rcpp::Named("above_text") = text(field.above),
      Rcpp::Named("nearest") = written.has_value() && edit.ok,
      Rcpp::Named("written") = number(written.has_value(), written.value_or(0.0)),
      Rcpp::Named("written_text") = quilar_r::StringOrNa(edit.ok, outcome.field.text));
  END_RCPP
}

// The bytes of the parameter file at `path`, opened as the run opens it (only
// a regular file; a FIFO is never waited for), or why it cannot be read.
extern "C" SEXP quilar_read_parameters_(SEXP path_sexp) {
  BEGIN_RCPP
  const std::string path = quilar_r::StringArgument(path_sexp, "path");
  const quilar::ParameterFileBytes read = quilar::ReadParameterFileBytes(path);
  if (read.ok) return quilar_r::RawOf(read.bytes);
  if (read.error == ENOENT) return Rcpp::wrap("no such file");
  if (read.error == EISDIR) return Rcpp::wrap("not a regular file (a folder)");
  return Rcpp::wrap(read.reason);
  END_RCPP
}

// Writes the parameter file as every writer of the project does: into a
// temporary file in the target's folder, flushed to disk and renamed over the
// target, so that the old file stays as it was on any failure. Nothing on
// success, else the message.
extern "C" SEXP quilar_write_parameters_(SEXP bytes, SEXP path_sexp) {
  BEGIN_RCPP
  const std::string_view content = quilar_r::BytesArgument(bytes, "the parameter bytes");
  const std::string path = quilar_r::StringArgument(path_sexp, "path");
  const auto failed = [&path](const char* operation, int error) -> SEXP {
    return Rcpp::wrap(quilar::FileFailureText(operation, "parameter file ", path, error));
  };
  const quilar::ReplaceOutcome done = quilar::ReplaceFileContent(path, content);
  if (!done.ok) return failed(done.operation, done.error);
  return R_NilValue;
  END_RCPP
}
