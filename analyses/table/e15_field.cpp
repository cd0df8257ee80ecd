#include "analyses/table/e15_field.h"

#include <charconv>

namespace quilar::table {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// [-].dddddddE±dd: the only text the result file's E15.7 fields hold.
bool IsE15Text(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  if (text.size() != 12 || text[0] != '.' || text[8] != 'E') return false;
  for (std::size_t i = 1; i <= 7; ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return (text[9] == '+' || text[9] == '-') && IsDigit(text[10]) && IsDigit(text[11]);
}

}  // namespace

std::optional<float> ParseE15Field(std::string_view field) {
  if (field.size() != kFieldWidth) return std::nullopt;
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const std::string_view text = field.substr(first);
  if (!IsE15Text(text)) return std::nullopt;
  float value = 0.0F;
  // Correctly rounded from the decimal text; a text beyond the single-precision
  // range is no field the program writes.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

char* PutNumberText(char* out, float value) {
  return std::to_chars(out, out + kNumberTextMax, value).ptr;
}

}  // namespace quilar::table
