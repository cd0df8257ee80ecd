/*
 * Finds the key a record was written for and writes doubles as text. OwnKey goes through the
 * parameter table and falls back on LeadingWord when no key fits.
 */
#include "analyses/check/record_fields.h"

#include <charconv>
#include <cstdio>

namespace quilar::check {

std::string_view LeadingWord(std::string_view data) {
  const std::string_view head = data.substr(0, static_cast<std::size_t>(kLastSkippedColumn));
  return head.substr(0, head.find_first_of(" \t"));
}

std::string_view OwnKey(std::string_view data) {
  std::string_view own;
  for (const ParameterInfo& p : Parameters()) {
    const std::string_view key = p.key;
    if (!data.starts_with(key) || key.size() <= own.size()) continue;
    const char next = data.size() > key.size() ? data[key.size()] : ' ';
    // For "DELTA1000." the key DE is turned down because an L follows it, while DELTA is followed
    // by a digit and is taken.
    if (std::string_view(" \t0123456789+-.,").find(next) != std::string_view::npos) own = key;
  }
  return own.empty() ? LeadingWord(data) : own;
}

// Plain digits where they stay short (0.0005, 86400), an exponent otherwise.
std::string RealText(double value) {
  // Fixed form is used only below 1e15, so the buffer has ample room and the result's error code
  // is not looked at.
  char text[400];
  const double magnitude = value < 0 ? -value : value;
  const bool plain = value == 0.0 || (magnitude >= 1e-5 && magnitude < 1e15);
  const auto format = plain ? std::chars_format::fixed : std::chars_format::scientific;
  return std::string(text, std::to_chars(text, text + sizeof text, value, format).ptr);
}

}  // namespace quilar::check
