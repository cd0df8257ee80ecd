#include "fuzz/reference_lookup.h"

#include <cstddef>

namespace quilar_fuzz {

// Record by record from the top: the part after the last line feed is a record
// only when it holds at least one character.
ReferenceMatch ReferenceFind(std::string_view file, std::string_view key) {
  long line = 0;
  std::size_t start = 0;
  while (start < file.size()) {
    std::size_t lf = file.find('\n', start);
    if (lf == std::string_view::npos) lf = file.size();
    ++line;
    std::string_view data = file.substr(start, lf - start);
    data = data.substr(0, data.find('\r'));
    bool equal = true;
    for (std::size_t i = 0; i < key.size() && equal; ++i) {
      equal = (i < data.size() ? data[i] : ' ') == key[i];
    }
    if (equal) return {true, line, data};
    start = lf + 1;
  }
  return {};
}

}  // namespace quilar_fuzz
