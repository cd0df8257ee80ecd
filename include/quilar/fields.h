#pragma once
// The value fields of the parameter file as the program reads them: the kind
// of a value, the columns of its field, and what the reading of a field or the
// lookup of a key found. Plain types, for the library's interface and the core
// alike.

namespace quilar {

enum class ValueKind { kText, kInteger, kReal };

// A value field's columns, 1-based and inclusive: text 10 to 21, integer 10 to
// 18, real 10 to 16 (four implied decimals without a decimal point).
struct FieldColumns {
  int first = 0;
  int last = 0;
};

// The key of a record stands in columns 1 to its length; columns up to this one
// are never read for a value.
inline constexpr int kLastSkippedColumn = 9;

// What one lookup of a key found in the parameter file.
enum class LookupStatus {
  kFound,          // a record matched and its value was stored in the target
  kNotFound,       // no record matched (or code 26 ended the reading): target unchanged
  kMalformed,      // the matching record's value cannot be read as its kind
  kDeviceFailure,  // the file could not be read while looking for the key
};

// Whether the run looks a parameter up.
enum class LookupFate {
  kRead,         // the run looks the key up
  kNotLookedUp,  // the switches leave it out (B unless SWE is 2, DE unless SWF is 0)
  kNotReached,   // the run ends before this lookup; shown as it would be read
};

// What the reader of a value field made of it.
enum class FieldStatus {
  kValue,      // the field gave a value (0 for an empty numeric field)
  kMalformed,  // the field cannot be read as its kind
  kEndOfFile,  // a character of code 26 ended the reading like an end of file
};

}  // namespace quilar
