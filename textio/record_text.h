#pragma once
// A record's characters as a person is shown them: the columns of a field
// (quoted by QuotedText, quilar/quoted_text.h).

#include <cstddef>
#include <string_view>

namespace quilar {

// The characters of columns first..last (1-based) that the record's data still
// holds; none when the data ends before `first`.
std::string_view RecordColumns(std::string_view data, std::size_t first, std::size_t last);

}  // namespace quilar
