// The routines the package's R functions call (.Call), each with its R objects
// in and out; registered in registration.cpp.
#pragma once

#include <Rcpp.h>

// Every number must come out of the package as the command-line program gives
// it: the core is compiled without fast math (and without contraction into fused
// multiply-adds, Makevars), also when a user's Makevars would add it.
#if defined(__FAST_MATH__)
#error "QUILAR must be compiled without -ffast-math"
#endif

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace quilar_r {

// The bytes of a raw vector, and a raw vector of bytes.
inline std::string_view ViewOf(SEXP raw) {
  return {reinterpret_cast<const char*>(RAW(raw)), static_cast<std::size_t>(Rf_xlength(raw))};
}

inline Rcpp::RawVector RawOf(std::string_view bytes) {
  Rcpp::RawVector raw(bytes.size());
  std::copy(bytes.begin(), bytes.end(), raw.begin());
  return raw;
}

// The bytes of a raw vector argument, refused when it is none (the R functions
// check their arguments first; this keeps a direct call from coercing).
inline std::string_view BytesArgument(SEXP raw, const char* what) {
  if (TYPEOF(raw) != RAWSXP) Rcpp::stop(std::string(what) + " must be a raw vector");
  return ViewOf(raw);
}

// One string argument, as its bytes. An R string holds no NUL byte, so nothing
// is cut on the way; NA is refused, not passed on as the text "NA".
inline std::string StringArgument(SEXP value, const char* what) {
  if (TYPEOF(value) != STRSXP || Rf_xlength(value) != 1 || STRING_ELT(value, 0) == NA_STRING)
    Rcpp::stop(std::string(what) + " must be one character string, not NA");
  return CHAR(STRING_ELT(value, 0));
}

// A character vector of one element that may be NA (a field with no value).
inline SEXP StringOrNa(bool has, std::string_view text) {
  if (!has) return Rcpp::CharacterVector::create(NA_STRING);
  return Rcpp::CharacterVector::create(std::string(text));
}

}  // namespace quilar_r

extern "C" {
// run_calls.cpp: a run of a parameter file's bytes or of the file at a path.
SEXP quilar_run_(SEXP bytes, SEXP path, SEXP name, SEXP result_name, SEXP strict);
SEXP quilar_result_file_bytes_(SEXP handle);
SEXP quilar_write_result_file_(SEXP handle, SEXP path);

// parameter_calls.cpp: the values a run reads, and the exact writer.
SEXP quilar_read_parameters_(SEXP path);
SEXP quilar_lookups_(SEXP bytes);
SEXP quilar_set_(SEXP bytes, SEXP key, SEXP value, SEXP nearest);
SEXP quilar_write_parameters_(SEXP bytes, SEXP path);

// sweep_calls.cpp: the rows of a table run on the library's ensemble.
SEXP quilar_sweep_(SEXP bytes, SEXP name, SEXP keys, SEXP columns, SEXP keep, SEXP times,
                   SEXP jobs, SEXP warn_unread);
}
