#pragma once
// A record's characters as a person is shown them: the columns of a field, a
// text in double quotes with its invisible characters spelled out.

#include <cstddef>
#include <string>
#include <string_view>

namespace quilar {

// The characters of columns first..last (1-based) that the record's data still
// holds; none when the data ends before `first`.
std::string_view RecordColumns(std::string_view data, std::size_t first, std::size_t last);

// The text in double quotes; a tab as \t, a quote or backslash escaped, every
// other character below 32 or above 126 as \xNN.
std::string QuotedText(std::string_view text);

}  // namespace quilar
