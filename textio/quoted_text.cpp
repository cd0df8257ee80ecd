/*
 * Puts text between double quotes on one line, so that the result holds printable ASCII alone.
 */
#include "quilar/quoted_text.h"

#include <cstdio>

namespace quilar {

std::string QuotedText(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Unsigned, since where char is signed 0xE9 would be negative and print as FFFFFFE9.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 32 || u >= 127) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace quilar
