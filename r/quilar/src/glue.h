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

}  // namespace quilar_r

extern "C" {
// run_calls.cpp: a run of a parameter file's bytes or of the file at a path.
SEXP quilar_run_(SEXP bytes, SEXP path, SEXP name, SEXP result_name);
SEXP quilar_result_file_bytes_(SEXP handle);
SEXP quilar_write_result_file_(SEXP handle, SEXP path);

// parameter_calls.cpp: the values a run reads, and the exact writer.
SEXP quilar_lookups_(SEXP bytes);
SEXP quilar_set_(SEXP bytes, SEXP key, SEXP value);
}
