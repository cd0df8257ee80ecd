#pragma once
// Input field editing of the parameter file: records, the key buffer and the
// fixed-column value fields (text columns 10-21, integer 10-18, real 10-16).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "quilar/fields.h"

namespace quilar {

// The data of a record: its characters up to the first carriage return or line
// feed (a record passed in may or may not still hold its terminators).
std::string_view RecordData(std::string_view record);

// The first n characters of the record data, blanks where it is shorter.
void ReadKeyBuffer(std::string_view data, std::size_t n, char* buffer);

// The fixed columns of the parameter file: columns 1 to kLastSkippedColumn
// (quilar/fields.h) are never read for a value; a value field begins in the
// column after and is 12 characters wide for a text, 9 for an integer and 7 for
// a real.
inline constexpr std::size_t kTextWidth = 12;
inline constexpr std::size_t kIntegerWidth = 9;
inline constexpr std::size_t kRealWidth = 7;

using TextValue = std::array<char, kTextWidth>;

// Columns 10 to 21, exactly; blanks where the data ends early. Cannot fail.
TextValue ReadTextField(std::string_view data);

// Columns 10 to 18 as a signed 32-bit integer. `value` is set only for kValue.
FieldStatus ReadIntegerField(std::string_view data, std::int32_t& value);

// The value text of a numeric field as it is collected, for a reader of the
// record: blanks and tabs dropped, ended by a comma or a code 26 (the zeros a
// real puts after a lone sign or before a lone point are not added).
std::string CollectedValueText(std::string_view field);

// Whether a real's collected value text has mantissa digits, not all zero, and
// no decimal point, so that its last four digits are read as decimals.
bool HasImpliedDecimals(std::string_view collected);

// Columns 10 to 16 as a real with four implied decimals, correctly rounded to the
// nearest double. `value` is set only for kValue. Never raises a floating-point
// exception flag that the caller could see.
FieldStatus ReadRealField(std::string_view data, double& value);

}  // namespace quilar
