#include "textio/formatted_write.h"

#include <algorithm>
#include <cstring>

#include "textio/console.h"
#include "textio/output_fields.h"

namespace quilar {

namespace {

constexpr FormatField kProgressFields[] = {
    {1, Field::kA}, {1, Field::kG12_5}, {1, Field::kA}, {1, Field::kI15}};
constexpr FormatField kLabelFields[] = {{1, Field::kA}, {1, Field::kI2}, {1, Field::kA}};
constexpr FormatField kHeaderFields[] = {{1, Field::kA12}};

// The width of a field, for the asterisks of an item of the wrong kind.
int FieldWidth(Field field) {
  switch (field) {
    case Field::kA:
      return 1;
    case Field::kA12:
      return 12;
    case Field::kI2:
      return 2;
    case Field::kI15:
      return 15;
    case Field::kG12_5:
      return 12;
    case Field::kE15_7:
      return 15;
  }
  return 1;
}

// One item through one field. The formats pair texts with A and A12, integers
// with I2 and I15, doubles with G12.5 and single-precision values with E15.7;
// an item of another kind is a mistake of the caller and shows as asterisks.
void AppendField(std::string& out, Field field, const Item& item) {
  using Kind = Item::Kind;
  if (field == Field::kA && item.kind == Kind::kText) {
    AppendTextField(out, item.text);
  } else if (field == Field::kA12 && item.kind == Kind::kText) {
    AppendTextField(out, item.text, 12);
  } else if (field == Field::kI2 && item.kind == Kind::kInteger) {
    AppendIntegerField(out, item.integer, 2);
  } else if (field == Field::kI15 && item.kind == Kind::kInteger) {
    AppendIntegerField(out, item.integer, 15);
  } else if (field == Field::kG12_5 && item.kind == Kind::kDouble) {
    AppendG12_5(out, item.real);
  } else if (field == Field::kE15_7 && item.kind == Kind::kSingle) {
    AppendE15_7(out, item.single);
  } else {
    out.append(static_cast<std::size_t>(FieldWidth(field)), '*');
  }
}

// Items take the format's fields left to right, a repeat count serving that
// many items; the record ends with the items, leaving later fields unused. The
// last field serves any items beyond the format's end, so that a column line
// of more than 10000 values stays one line.
void AppendRecord(std::string& out, const Format& format, std::span<const Item> items) {
  std::size_t field = 0;
  int served = 0;
  for (const Item& item : items) {
    const FormatField& current = format.fields[field];
    AppendField(out, current.field, item);
    if (++served == current.repeat && field + 1 < format.fields.size()) {
      ++field;
      served = 0;
    }
  }
}

}  // namespace

constexpr Format kProgressFormat{kProgressFields};
constexpr Format kLabelFormat{kLabelFields};
constexpr Format kHeaderFormat{kHeaderFields};

std::string RenderRecord(const Format& format, std::span<const Item> items) {
  std::string record;
  AppendRecord(record, format, items);
  return record;
}

void FormattedWrite(Console& console, const Format& format, std::span<const Item> items) {
  WriteConsoleRecord(console, RenderRecord(format, items));
}

// A result-file line: the record, then CR LF.
void FormattedWrite(std::string& file_lines, const Format& format, std::span<const Item> items) {
  AppendRecord(file_lines, format, items);
  file_lines.append("\r\n");
}

// The label buffer: the record from its first character, blanks after it.
void FormattedWrite(char (&buffer)[11], const Format& format, std::span<const Item> items) {
  const std::string record = RenderRecord(format, items);
  const std::size_t n = std::min(record.size(), sizeof buffer);
  std::memcpy(buffer, record.data(), n);
  std::memset(buffer + n, ' ', sizeof buffer - n);
}

}  // namespace quilar
