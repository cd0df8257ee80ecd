#pragma once
// The parameter file as data: the values the run reads from it, each looked up
// as the run looks it up, and the reading of a value field. The exact writer
// of values into the file is quilar/parameter_writer.h.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quilar/fields.h"
#include "quilar/parameter_writer.h"
#include "quilar/tables.h"

namespace quilar {

// One parameter as the run's lookup leaves it.
struct ParameterValue {
  std::string key;
  ValueKind kind = ValueKind::kReal;
  bool read = true;  // the run looks it up under the file's switches (B only when SWE
                     // is 2, DE only when SWF is 0)
  LookupStatus status = LookupStatus::kNotFound;
  bool found = false;      // a record answered the key
  bool malformed = false;  // that record's value cannot be read: the run stops there
  long line = 0;           // the record's line, 0 for none
  double real = 0.0;       // the value, by kind (the start value when none was found)
  std::int32_t integer = 0;
  std::string text;  // 12 characters for FILE
};

// Every parameter of the file, in the order of the lookups, each looked up as
// the run would (also those the switches leave out, marked so).
std::vector<ParameterValue> ReadParameters(std::string_view bytes);

// The same for the parameter file at `path`; nothing when it cannot be opened
// (a file that cannot be read further on gives LookupStatus::kDeviceFailure).
std::optional<std::vector<ParameterValue>> ReadParameterFile(const std::string& path);

// The bytes of the parameter file at `path`, opened as a run opens it: only a
// regular file is read (a FIFO is never waited for; a folder or a device is
// refused as the run refuses it).
struct ParameterFileBytes {
  bool ok = false;
  std::string bytes;   // the whole file (when ok)
  int error = 0;       // the errno of the failure: EISDIR for a folder, EINVAL for
                       // a FIFO or a device
  std::string reason;  // the failure in the run's words ("it is not a regular
                       // file (a FIFO or a device)", or the errno's text)
};
ParameterFileBytes ReadParameterFileBytes(const std::filesystem::path& path);

// The parameter file as the run's lookups read it: each record that the lookup
// of a key finds first cut to what the lookup keeps of it (its first 256
// characters, up to a carriage return), every other record left empty, each
// ended by a line feed. A run of it, its lookups and the writer's edits give
// the values, lines and messages they give for the whole file, however long
// its records are: what a tool keeps that runs one file many times.
std::string LookedUpRecords(std::string_view bytes);

// The same for the parameter file at `path`, opened as ReadParameterFileBytes
// opens it and read through a fixed buffer, never whole.
ParameterFileBytes ReadLookedUpRecords(const std::filesystem::path& path);

// A value field as the run's reader reads it, given as it stands from column
// 10 (columns 1 to 9 are never read for a value): the value by kind (0 for an
// empty numeric field; a text filled up with blanks to its 12 characters), or
// why there is none.
struct FieldValue {
  FieldStatus status = FieldStatus::kValue;
  double real = 0.0;
  std::int32_t integer = 0;
  std::string text;
};
FieldValue ReadValueField(ValueKind kind, std::string_view field);

}  // namespace quilar
