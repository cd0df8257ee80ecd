#pragma once
// The record that a keyword lookup must find, by the rules of the parameter
// file applied plainly to the whole file in memory: records end at line feeds,
// a record's data at its first carriage return or line feed, and the first
// record whose first n characters (blanks where it is shorter) equal the key
// wins. The fuzz targets hold the program's streaming lookups against it.

#include <string_view>

namespace quilar_fuzz {

struct ReferenceMatch {
  bool found = false;
  long line_number = 0;   // 1-based number of the matching record
  std::string_view data;  // its data, whole
};

ReferenceMatch ReferenceFind(std::string_view file, std::string_view key);

}  // namespace quilar_fuzz
