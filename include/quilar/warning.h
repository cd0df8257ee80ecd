#pragma once
// A warning: something a run does without a word that the user most likely
// did not mean. A key that finds no record while a record looks like it, a
// record that no key reads, a value with characters in columns that are never
// read, a real whose implied decimals make it another number than its text
// suggests, a value that no root and no soil can have, and at the end of a run
// its reports of pools below zero. The run goes on as the program defines it;
// the program prints each warning on standard error as one line beginning
// "quilar: warning: ", and a strict run (RunOptions::strict) stops instead.
//
// quilar-check, the page, the Python module, the R package and the sweep show
// the same warnings: the rules are the library's.

#include <cstddef>
#include <string>
#include <string_view>

namespace quilar {

struct Warning {
  long line = 0;     // the line of the parameter file it concerns; 0 for the file or the run
  std::string key;   // the parameter it concerns, where it concerns one
  std::string text;  // what it says, in one line, without the line's number
};

// A file of millions of stray records still gets a list of bounded size: at
// most this many warnings about its records, and those about the values of
// its parameters (one a parameter at most).
inline constexpr std::size_t kMaxWarnings = 1000;

// The warning as one line: "Quifile.dat line 21: ...", or its text alone for
// one that concerns no line.
inline std::string WarningLine(const Warning& warning, std::string_view file_name) {
  if (warning.line <= 0) return warning.text;
  return std::string(file_name) + " line " + std::to_string(warning.line) + ": " + warning.text;
}

}  // namespace quilar
