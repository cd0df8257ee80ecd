/*
 * Picks variable names for the swept keys that do not collide with the outputs, says in words why
 * a store cannot serve a sweep, and gives the current UTC time as text.
 */
#include "cli/sweep/store_layout.h"

#include <ctime>

namespace quilar::sweep {

void NameKeyVariables(StoreLayout& layout) {
  for (StoreKey& key : layout.keys) {
    key.variable = key.key;
    for (const StoreOutput& output : layout.outputs) {
      // A netCDF file cannot hold two variables of one name: a swept key "X" beside an output
      // variable "X" becomes "X_row".
      if (output.variable == key.key) key.variable = key.key + "_row";
    }
  }
}

// Content hashes decide, not file names, so a base file that was only renamed still matches. The
// result is a clause that FindStores puts after "it ".
std::string IdentityDifference(const StoreIdentity& store, const StoreIdentity& sweep) {
  if (store.base_sha256 != sweep.base_sha256) {
    return "was made from another base file (SHA-256 " + store.base_sha256 + ", " +
           sweep.base_file + " has " + sweep.base_sha256 + ")";
  }
  if (store.table_sha256 != sweep.table_sha256) {
    return "was made from another sweep table (SHA-256 " + store.table_sha256 + ", " +
           sweep.table_file + " has " + sweep.table_sha256 + ")";
  }
  if (store.keep != sweep.keep) {
    return "keeps other outputs (" + store.keep + ", not " + sweep.keep + ")";
  }
  if (store.times != sweep.times) {
    const auto shown = [](const std::string& times) {
      return times.empty() ? std::string("every print time") : "--times " + times;
    };
    return "keeps them at other times (" + shown(store.times) + ", not " + shown(sweep.times) + ")";
  }
  return "";
}

std::string TimeNowUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace quilar::sweep
