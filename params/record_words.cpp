#include "params/record_words.h"

#include "params/parameter_set.h"
#include "textio/input_fields.h"

namespace quilar {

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
    if (std::string_view(" \t0123456789+-.,").find(next) != std::string_view::npos) own = key;
  }
  return own.empty() ? LeadingWord(data) : own;
}

}  // namespace quilar
