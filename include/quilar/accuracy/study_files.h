#pragma once
// The parameter files of an accuracy study: the user's file with another layer
// count, or with FTD or DELTA halved. The values go into the records the run
// reads, by the program's exact parameter writer, every other byte as it was;
// each file is read back with the program's lookups, and a file in which any
// other parameter would read differently is refused.

#include <cstdint>
#include <string>
#include <string_view>

namespace quilar::accuracy {

// What the run reads for the keys the study needs (it reads all of them in
// every run that gets past its start-up).
struct FileSettings {
  std::int32_t layers = 0;      // INC
  std::int32_t output = 0;      // SWC
  double ftd = 0.0;             // FTD
  double delta = 0.0;           // DELTA, s
  double print_interval = 0.0;  // PRDEL = PRDELH x 3600, s
  double final_time = 0.0;      // FINSEC = FINTIM x 86400, s
  double root_length = 0.0;     // LI, cm
};

FileSettings ReadFileSettings(std::string_view bytes);

struct StudyFile {
  bool ok = false;
  std::string message;  // why the file cannot be made (when not ok)
  std::string bytes;    // the parameter file (when ok)
  std::string text;     // the field's text as written: "20", ".05"
  // The value asked for and the value written: the nearest value the field
  // can hold when the one asked for cannot be written exactly.
  double wanted = 0.0;
  double written = 0.0;
  bool exact = true;
};

// The file with INC set to `layers`.
StudyFile WithLayers(std::string_view bytes, std::int32_t layers);

// The file with the real parameter `key` set to `value`, or to the nearest
// value its seven columns can hold.
StudyFile WithReal(std::string_view bytes, const std::string& key, double value);

}  // namespace quilar::accuracy
