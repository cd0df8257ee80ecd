/*
 * Cuts inclusive columns out of a record as a view into its data.
 */
#include "textio/record_text.h"

namespace quilar {

std::string_view RecordColumns(std::string_view data, std::size_t first, std::size_t last) {
  // Starting beyond the end would make substr throw.
  if (data.size() < first) return {};
  return data.substr(first - 1, last - first + 1);
}

}  // namespace quilar
