// The parameter file from R: every value as the run's lookups read it from the
// file's bytes, and one value set by the library's exact writer, or the
// writer's refusal with the nearest values that fit.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "glue.h"
#include "quilar/parameters.h"
#include "quilar/tables.h"

namespace {

// FILE's characters without the blanks that fill them up to 12 (and without a
// NUL, which an R string cannot hold).
std::string Shown(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  std::erase(text, '\0');
  return text;
}

// The parameter's kind; an unknown key is refused by the writer in its words.
quilar::ValueKind KindOf(const std::string& key) {
  return quilar::KindOfParameter(key).value_or(quilar::ValueKind::kReal);
}

// The setting an R value stands for: a string as a user writes a value ("3e-7"),
// a number for a real, a whole number for an integer, a string for FILE.
quilar::Setting ToSetting(const std::string& key, SEXP value) {
  const quilar::ValueKind kind = KindOf(key);
  if (Rf_length(value) != 1) Rcpp::stop(key + ": give one value");
  if (Rf_isString(value)) {
    const std::string text = Rcpp::as<std::string>(value);
    if (kind == quilar::ValueKind::kText) return quilar::TextSetting(key, text);
    const quilar::SettingText read = quilar::ReadSetting(key, text);
    if (!read.ok) Rcpp::stop(key + ": " + read.message);
    return read.setting;
  }
  if (!Rf_isReal(value) && !Rf_isInteger(value)) Rcpp::stop(key + ": give a number or a string");
  const double number = Rcpp::as<double>(value);
  if (kind == quilar::ValueKind::kInteger) {
    if (std::isnan(number) || number != std::trunc(number) || std::fabs(number) > 9.0e18) {
      Rcpp::stop(key + " is an integer parameter: " + std::to_string(number) +
                 " is no whole number");
    }
    return quilar::IntegerSetting(key, static_cast<std::int64_t>(number));
  }
  if (kind == quilar::ValueKind::kText) Rcpp::stop(key + " is a text parameter: give a string");
  return quilar::RealSetting(key, number);
}

}  // namespace

extern "C" SEXP quilar_lookups_(SEXP bytes) {
  BEGIN_RCPP
  const std::vector<quilar::ParameterValue> values =
      quilar::ReadParameters(quilar_r::ViewOf(Rcpp::RawVector(bytes)));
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

extern "C" SEXP quilar_set_(SEXP bytes, SEXP key_sexp, SEXP value) {
  BEGIN_RCPP
  const std::string key = Rcpp::as<std::string>(key_sexp);
  const quilar::ParameterFileEdit edit =
      quilar::SetParameters(quilar_r::ViewOf(Rcpp::RawVector(bytes)), {ToSetting(key, value)});
  const quilar::SettingOutcome& outcome = edit.settings.front();
  const quilar::FieldText& field = outcome.field;
  const auto nearest = [](bool has, double v) { return has ? Rcpp::wrap(v) : Rcpp::wrap(NA_REAL); };
  const auto text = [](bool has, const std::string& t) {
    return has ? Rcpp::wrap(t) : Rcpp::wrap(NA_STRING);
  };
  return Rcpp::List::create(Rcpp::Named("ok") = edit.ok,
                            Rcpp::Named("bytes") = quilar_r::RawOf(edit.bytes),
                            Rcpp::Named("message") = outcome.message,
                            Rcpp::Named("below") = nearest(field.has_below, field.below),
                            Rcpp::Named("below_text") = text(field.has_below, field.below_text),
                            Rcpp::Named("above") = nearest(field.has_above, field.above),
                            Rcpp::Named("above_text") = text(field.has_above, field.above_text));
  END_RCPP
}
