/*
 * Gathers warnings in the order found, bounded through Add and unbounded through Keep, then hands
 * them out sorted by line without repeats.
 */
#include "params/warning_list.h"

#include <algorithm>

namespace quilar {

void WarningList::Add(long line, std::string_view key, std::string text) {
  if (added_ < kMaxWarnings) {
    ++added_;
    warnings_.push_back({line, std::string(key), std::move(text)});
  } else {
    ++more_;
  }
}

void WarningList::Keep(long line, std::string_view key, std::string text) {
  warnings_.push_back({line, std::string(key), std::move(text)});
}

std::vector<Warning> WarningList::TakeSorted() {
  std::stable_sort(warnings_.begin(), warnings_.end(),
                   [](const Warning& a, const Warning& b) { return a.line < b.line; });
  std::vector<Warning> unique;
  for (Warning& w : warnings_) {
    bool repeated = false;
    // The sort put equal lines side by side, so the search can stop at the first kept warning of
    // another line.
    for (auto u = unique.rbegin(); u != unique.rend() && u->line == w.line; ++u) {
      repeated = repeated || u->text == w.text;
    }
    if (!repeated) unique.push_back(std::move(w));
  }
  warnings_.clear();
  return unique;
}

}  // namespace quilar
