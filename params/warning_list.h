#pragma once
// The warnings about a parameter file as they are found, kept up to a bound:
// a file of millions of stray records still gets a list of bounded size.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "quilar/warning.h"

namespace quilar {

class WarningList {
 public:
  // Keeps the first kMaxWarnings warnings added; counts the rest.
  void Add(long line, std::string_view key, std::string text);

  // Keeps a warning of which a file can have only a few (one a parameter at
  // most), whatever the bound: the values of the parameters are not lost
  // among a million stray records.
  void Keep(long line, std::string_view key, std::string text);

  // The warnings kept, by line (in the order found within a line), each text
  // once per line: a record that answers two keys (BD and B) states a trap
  // once. Empties the list.
  std::vector<Warning> TakeSorted();

  std::size_t more() const { return more_; }
  // No more warnings are kept: one added now is only counted.
  bool full() const { return added_ >= kMaxWarnings; }

 private:
  std::vector<Warning> warnings_;
  std::size_t added_ = 0;  // of them, those that Add kept
  std::size_t more_ = 0;
};

}  // namespace quilar
