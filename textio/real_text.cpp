#include "textio/real_text.h"

#include <charconv>

namespace quilar {

std::string RealText(double value) {
  char text[400];
  const double magnitude = value < 0 ? -value : value;
  const bool plain = value == 0.0 || (magnitude >= 1e-5 && magnitude < 1e15);
  const auto format = plain ? std::chars_format::fixed : std::chars_format::scientific;
  return std::string(text, std::to_chars(text, text + sizeof text, value, format).ptr);
}

}  // namespace quilar
