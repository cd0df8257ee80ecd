/*
 * Turns doubles into text with std::to_chars, which ignores the locale. RealText takes the
 * library's shortest form directly; SignificantText has the library round first and then only
 * rearranges the digits, so no second rounding can creep in.
 */
#include "textio/real_text.h"

#include <charconv>
#include <cstdlib>

namespace quilar {

std::string RealText(double value) {
  char text[400];
  const double magnitude = value < 0 ? -value : value;
  // A NaN fails each comparison and takes the scientific branch, which writes it without an
  // exponent.
  const bool plain = value == 0.0 || (magnitude >= 1e-5 && magnitude < 1e15);
  const auto format = plain ? std::chars_format::fixed : std::chars_format::scientific;
  return std::string(text, std::to_chars(text, text + sizeof text, value, format).ptr);
}

// From the scientific form with digits - 1 decimals ("-1.96350e-02"), which
// every C++ library writes correctly rounded.
std::string SignificantText(double value, int digits) {
  char text[64];
  const char* const end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, digits - 1).ptr;
  const std::string scientific(static_cast<const char*>(text), end);
  const std::size_t e = scientific.find('e');
  const bool negative = scientific.front() == '-';
  std::string figures;  // the significant digits, "196350"
  for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
    if (scientific[i] != '.') figures += scientific[i];
  }
  // Read after rounding, so a carry counts: 999.96 to 3 digits is 1.00e+03, exponent 3, and is
  // shown as 1e+03.
  const int exponent = std::atoi(scientific.c_str() + e + 1);
  const auto without_trailing_zeros = [](std::string s) {
    // Without a point the zeros belong to the whole part and must stay.
    if (s.find('.') == std::string::npos) return s;
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  };
  std::string shown;
  if (exponent < -4 || exponent >= digits) {
    shown = without_trailing_zeros(figures.substr(0, 1) + "." + figures.substr(1));
    const int size = exponent < 0 ? -exponent : exponent;
    shown +=
        std::string(exponent < 0 ? "e-" : "e+") + (size < 10 ? "0" : "") + std::to_string(size);
  } else if (exponent >= 0) {
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    // The point is added even when no figures follow, so that 86400 keeps its own zeros; the
    // lambda then drops the bare point.
    shown = without_trailing_zeros(figures.substr(0, whole) + "." + figures.substr(whole));
  } else {
    // 1.16e-03 gets two zeros after the point: 0.00116.
    shown = without_trailing_zeros(
        "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + figures);
  }
  return (negative ? "-" : "") + shown;
}

}  // namespace quilar
