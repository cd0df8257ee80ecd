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
#include <vector>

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

// What stands for the warnings about a parameter file beyond the kept ones:
// "... and 12 more warnings about the parameter file".
inline std::string MoreWarningsText(std::size_t more, std::string_view about = "the parameter file") {
  return "... and " + std::to_string(more) + " more warnings about " + std::string(about);
}

// A run's warnings as lines, in the order quilar prints them: those about the
// parameter file, then the line that counts those beyond the kept ones (`more`)
// and, last, the one about pools below zero where the run has it
// (`last_about_pools`: the run printed reports of pools below zero).
inline std::vector<std::string> WarningLines(const std::vector<Warning>& warnings,
                                             std::size_t more, bool last_about_pools,
                                             std::string_view file_name) {
  std::vector<std::string> lines;
  for (const Warning& warning : warnings) lines.push_back(WarningLine(warning, file_name));
  if (more > 0) {
    const bool pools = last_about_pools && !lines.empty();
    lines.insert(lines.end() - (pools ? 1 : 0), MoreWarningsText(more));
  }
  return lines;
}

}  // namespace quilar
