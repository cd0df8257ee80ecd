#include "quilar/file_number.h"

#include <bit>
#include <charconv>
#include <cstdint>

#include "textio/output_fields.h"

namespace quilar {

double FileNumber(float value) {
  if (IsNonFinite(value)) return value;  // the file shows 1#INF or 1#QNAN, a CSV reader inf or nan
  // The result file's field (".2529682E+01"), read as the nearest single
  // precision value, written in its shortest text ("2.529682") and read
  // again, as quilar-table writes and a CSV reader reads.
  char field[16];
  char text[32];
  const char* end = PutE15_7(field, value);
  const char* start = field;
  while (*start == ' ') ++start;
  float read = 0.0F;
  std::from_chars(start, end, read);
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, read);
  double number = 0.0;
  std::from_chars(text, written.ptr, number);
  return number;
}

void FileNumbers(std::span<const float> values, std::span<double> numbers) {
  std::uint32_t before = 0;
  double number = 0.0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto bits = std::bit_cast<std::uint32_t>(values[i]);
    if (i == 0 || bits != before) number = FileNumber(values[i]);
    before = bits;
    numbers[i] = number;
  }
}

}  // namespace quilar
