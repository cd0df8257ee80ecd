#pragma once
// Formatted records: a list of items rendered through one of the program's
// formats into one record, delivered to the console, a file's line buffer or an
// 11-character text buffer.

#include <span>
#include <string>

#include "textio/console.h"
#include "textio/item.h"

namespace quilar {

enum class Field { kA, kA12, kI2, kI15, kG12_5, kE15_7 };

// A format: its fields left to right, each with a repeat count.
struct FormatField {
  int repeat;
  Field field;
};
struct Format {
  std::span<const FormatField> fields;
};

extern const Format kProgressFormat;  // (A,G12.5,A,I15)
extern const Format kLabelFormat;     // (A,I2,A)
extern const Format kHeaderFormat;    // (A12)

// Renders the items through the format into one record (fields left over in the
// format are not used).
std::string RenderRecord(const Format& format, std::span<const Item> items);

// To the console.
void FormattedWrite(Console& console, const Format& format, std::span<const Item> items);

// To a file: appends the record and CR LF to `file_lines`.
void FormattedWrite(std::string& file_lines, const Format& format, std::span<const Item> items);

// To an 11-character text buffer: the record from the first character, blanks after.
void FormattedWrite(char (&buffer)[11], const Format& format, std::span<const Item> items);

}  // namespace quilar
