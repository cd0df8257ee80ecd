#pragma once
// What the libraries of Debian's emscripten lack and the core uses, given here
// for the WebAssembly build alone (the build includes this header before every
// file).
//
// The C library has no floating-point exception flags, so it names none: the
// names are given as 0, the empty set. A run there uses the checked
// arithmetic in every pass (model/fault_flags.h), so the fast arithmetic's
// raising of a flag is never reached, and feraiseexcept(0) does nothing.
//
// The C++ library (libc++ 13) lacks std::bit_cast, std::make_unique_for_overwrite
// and the floating-point forms of std::to_chars and std::from_chars. They are
// given in the forms the core and the tools use, with the same text, the same
// value and the same errors as the native library's:
//
//   to_chars(x, scientific, precision)  correctly rounded (the C library's
//                                       printf is exact)
//   to_chars(x), to_chars(x, format)    the shortest text that reads back as x
//                                       (Dragonbox); without a format fixed or
//                                       scientific, whichever is shorter, fixed
//                                       on a tie; fixed gives an integer beyond
//                                       the significand's range with all its
//                                       digits
//   from_chars(x)                       correctly rounded (fast_float); a
//                                       finite text beyond the range, or a
//                                       nonzero one that rounds to zero, is out
//                                       of range and leaves x as it was
//
// The implementations live in namespace quilar_library_gaps whatever the
// library, so that a native test can hold them against the native library
// (web/wasm/tests/library_gaps_test.cpp); only where libc++ is older than 14
// are they put into std.

#if defined(__EMSCRIPTEN__)
#include <fenv.h>
#if !defined(FE_INVALID)
#define FE_INVALID 0
#endif
#if !defined(FE_DIVBYZERO)
#define FE_DIVBYZERO 0
#endif
#if !defined(FE_OVERFLOW)
#define FE_OVERFLOW 0
#endif
#endif

#if defined(__cplusplus)

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <type_traits>

#include "dragonbox/dragonbox.h"
#include "fast_float/fast_float.h"

namespace quilar_library_gaps {

struct Text {
  char data[400];
  int length = 0;
  void Put(char c) { data[length++] = c; }
  void Put(const char* text, int count) {
    std::memcpy(data + length, text, static_cast<std::size_t>(count));
    length += count;
  }
};

enum class Layout { kShorter, kFixed, kScientific };

// x = digits x 10^exponent, the fewest digits that read back as x (nearest of
// those, ties to even), x finite and positive.
template <class Real>
int ShortestDigits(Real x, char (&digits)[20], int& exponent) {
  const auto decimal = jkj::dragonbox::to_decimal(x);
  int count = 0;
  for (auto s = decimal.significand; s != 0; s /= 10) {
    digits[count++] = static_cast<char>('0' + s % 10);
  }
  for (int i = 0; i < count / 2; ++i) {
    const char c = digits[i];
    digits[i] = digits[count - 1 - i];
    digits[count - 1 - i] = c;
  }
  exponent = decimal.exponent;
  return count;
}

inline void PutExponent(Text& out, int scientific_exponent) {
  const int magnitude = scientific_exponent < 0 ? -scientific_exponent : scientific_exponent;
  out.Put('e');
  out.Put(scientific_exponent < 0 ? '-' : '+');
  if (magnitude >= 100) out.Put(static_cast<char>('0' + magnitude / 100));
  out.Put(static_cast<char>('0' + magnitude / 10 % 10));
  out.Put(static_cast<char>('0' + magnitude % 10));
}

template <class Real>
void PutShortest(Text& out, Real value, Layout layout) {
  if (std::signbit(value)) out.Put('-');
  if (std::isnan(value)) return out.Put("nan", 3);
  if (std::isinf(value)) return out.Put("inf", 3);
  if (value == Real(0)) {
    if (layout == Layout::kScientific) return out.Put("0e+00", 5);
    return out.Put('0');
  }
  const Real magnitude = std::fabs(value);
  char digits[20];
  int e = 0;
  const int count = ShortestDigits(magnitude, digits, e);
  const int scientific_exponent = e + count - 1;
  const int exponent_digits = (scientific_exponent <= -100 || scientific_exponent >= 100) ? 3 : 2;
  const int scientific_length = count + (count > 1 ? 1 : 0) + 2 + exponent_digits;
  const int fixed_length = e >= 0 ? count + e : (-e < count ? count + 1 : 2 - e);
  const bool fixed =
      layout == Layout::kFixed || (layout == Layout::kShorter && fixed_length <= scientific_length);
  if (!fixed) {
    out.Put(digits[0]);
    if (count > 1) {
      out.Put('.');
      out.Put(digits + 1, count - 1);
    }
    return PutExponent(out, scientific_exponent);
  }
  // Beyond the significand every value is an integer, and fixed gives all
  // its digits, as printf does, instead of the shortest digits and zeros.
  constexpr Real kIntegersOnly = Real(std::uint64_t{1} << std::numeric_limits<Real>::digits);
  if (magnitude >= kIntegersOnly) {
    char text[400];
    const int length = std::snprintf(text, sizeof text, "%.0f", static_cast<double>(magnitude));
    return out.Put(text, length);
  }
  if (e >= 0) {
    out.Put(digits, count);
    for (int i = 0; i < e; ++i) out.Put('0');
  } else if (-e < count) {
    out.Put(digits, count + e);
    out.Put('.');
    out.Put(digits + count + e, -e);
  } else {
    out.Put("0.", 2);
    for (int i = 0; i < -e - count; ++i) out.Put('0');
    out.Put(digits, count);
  }
}

inline std::to_chars_result Deliver(const Text& text, char* first, char* last) {
  if (text.length > last - first) return {last, std::errc::value_too_large};
  std::memcpy(first, text.data, static_cast<std::size_t>(text.length));
  return {first + text.length, std::errc()};
}

template <class Real>
std::to_chars_result ToChars(char* first, char* last, Real value, Layout layout) {
  Text text;
  PutShortest(text, value, layout);
  return Deliver(text, first, last);
}

inline std::to_chars_result ToCharsScientific(char* first, char* last, double value,
                                              int precision) {
  if (precision < 0 || precision > 100) return {last, std::errc::invalid_argument};
  Text text;
  text.length = std::snprintf(text.data, sizeof text.data, "%.*e", precision, value);
  return Deliver(text, first, last);
}

// A nonzero digit before the exponent: the text is no zero.
inline bool NonzeroMantissa(const char* first, const char* last) {
  for (const char* p = first; p != last && *p != 'e' && *p != 'E'; ++p) {
    if (*p >= '1' && *p <= '9') return true;
  }
  return false;
}

inline bool InfinityText(const char* first, const char* last) {
  if (first != last && *first == '-') ++first;
  return first != last && (*first == 'i' || *first == 'I');
}

template <class Real>
std::from_chars_result FromChars(const char* first, const char* last, Real& value) {
  Real parsed{};
  const auto result = fast_float::from_chars(first, last, parsed);
  if (result.ec != std::errc()) return {result.ptr, result.ec};
  if ((std::isinf(parsed) && !InfinityText(first, result.ptr)) ||
      (parsed == Real(0) && NonzeroMantissa(first, result.ptr))) {
    return {result.ptr, std::errc::result_out_of_range};
  }
  value = parsed;
  return {result.ptr, std::errc()};
}

inline Layout LayoutOf(std::chars_format format) {
  return format == std::chars_format::fixed        ? Layout::kFixed
         : format == std::chars_format::scientific ? Layout::kScientific
                                                   : Layout::kShorter;
}

}  // namespace quilar_library_gaps

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000

namespace std {

template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

// An array of n elements left uninitialised.
template <class T>
requires is_unbounded_array_v<T> unique_ptr<T> make_unique_for_overwrite(size_t n) {
  return unique_ptr<T>(new remove_extent_t<T>[n]);
}

// Only the fixed and the scientific layout of the shortest text are given
// with a format; general and hex fail instead of giving other bytes.
template <class Real>
requires(is_same_v<Real, float> || is_same_v<Real, double>) to_chars_result
    to_chars(char* first, char* last, Real value) {
  return quilar_library_gaps::ToChars(first, last, value, quilar_library_gaps::Layout::kShorter);
}

template <class Real>
requires(is_same_v<Real, float> || is_same_v<Real, double>) to_chars_result
    to_chars(char* first, char* last, Real value, chars_format format) {
  if (format != chars_format::fixed && format != chars_format::scientific) {
    return {last, errc::invalid_argument};
  }
  return quilar_library_gaps::ToChars(first, last, value, quilar_library_gaps::LayoutOf(format));
}

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                                int precision) {
  if (format != chars_format::scientific) return {last, errc::invalid_argument};
  return quilar_library_gaps::ToCharsScientific(first, last, value, precision);
}

inline from_chars_result from_chars(const char* first, const char* last, double& value) {
  return quilar_library_gaps::FromChars(first, last, value);
}

inline from_chars_result from_chars(const char* first, const char* last, float& value) {
  return quilar_library_gaps::FromChars(first, last, value);
}

}  // namespace std

#endif
#endif
