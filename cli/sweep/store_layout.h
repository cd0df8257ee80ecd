#pragma once
// What a sweep's store holds, besides the values of its runs: the swept keys,
// the kept outputs with their units and meanings, the chosen times, and the
// provenance that tells which sweep the store belongs to.
//
// The store is a netCDF-4 file (sweep.nc, and the parts that tasks write):
//   dimensions  run (unlimited), time (unlimited), layer (for a per-layer output)
//   run(run)            the row of the sweep table, from 1
//   time(time)          the chosen times (s), or the print time counted from 0
//   time_s(run, time)   without chosen times: TIME of each print time
//   layer(layer)        1 (the outermost layer) to the most layers of a row
//   KEY(run)            each swept key as the row sets it (KEY_row where a kept
//                       output has the key's name)
//   OUTPUT(run, time[, layer])  each kept output, named as quilar-table names it
//                       ("TOTRT", "XLC(3)", "XLC" for XLC(*)), single precision,
//                       equal to what the result file holds; NaN where missing
//   exit_status(run), outcome(run), message(run), warnings(run)
// with global attributes for the provenance (version, the base file's and the
// table's SHA-256, the kept outputs and times, the command line, when it was
// made) and, set last, "complete": "yes" when every run of the file has
// finished, "no" when some have not (an interrupted sweep). A file without it
// was not written to its end.

#include <cstdint>
#include <string>
#include <vector>

#include "quilar/fields.h"

namespace quilar::sweep {

struct StoreKey {
  std::string key;       // as the table's header names it
  std::string variable;  // its variable in the store
  ValueKind kind = ValueKind::kReal;
  std::string unit;
  std::string meaning;
};

struct StoreOutput {
  std::string name;      // as asked for: "TOTRT", "XLC(*)"
  std::string variable;  // "TOTRT", "XLC(3)", "XLC"
  bool per_layer = false;
  std::string unit;  // the tables' own spelling ("umol/cm3")
  std::string meaning;
};

struct StoreLayout {
  std::vector<StoreKey> keys;
  std::vector<StoreOutput> outputs;
  std::vector<double> chosen_times;  // none: every print time
  std::int32_t layers = 0;           // the layer dimension, when an output is per layer
};

// Which sweep a store belongs to; a store of another is never mixed with it.
struct StoreIdentity {
  std::string base_file;  // as named on the command line
  std::string base_sha256;
  std::string table_file;
  std::string table_sha256;
  std::string keep;   // the kept outputs as asked for, one line
  std::string times;  // the chosen times as given, "" for every print time
  std::int64_t rows = 0;
  std::string command_line;
  std::string created;  // ISO 8601, UTC
};

// The variable of each swept key: the key, or KEY_row where an output's
// variable has that name.
void NameKeyVariables(StoreLayout& layout);

// The first attribute by which a store's identity differs from the sweep's
// (base file, table, kept outputs, times), as the user would fix it; empty
// when it belongs to the sweep.
std::string IdentityDifference(const StoreIdentity& store, const StoreIdentity& sweep);

// The time now, ISO 8601 in UTC ("2027-01-02T14:06:46Z").
std::string TimeNowUtc();

}  // namespace quilar::sweep
