#include "textio/free_form.h"

#include <cstddef>

#include "textio/console.h"
#include "textio/decimal_digits.h"
#include "textio/output_fields.h"

namespace quilar {

namespace {

constexpr int kRecordRoom = 79;
constexpr int kIntegerWidth = 11;
constexpr int kDoubleWidth = 24;
constexpr int kNonFiniteLength = 22;

// The double text into `out` (room for 24 characters); returns its end. Fixed
// form for 1 <= abs(x) < 10000000 judged by the digits before rounding, else
// one digit, the point and a three-digit exponent; always 15 digits after the
// point, zeros where the 16 rounded digits have run out.
char* PutDoubleText(char* out, double value) {
  if (IsNonFinite(value)) {
    const std::string_view name = NonFiniteName(value);
    for (char c : name) *out++ = c;
    for (auto i = name.size(); i < kNonFiniteLength; ++i) *out++ = '.';
    return out;
  }
  DigitForm form = DecimalDigits(value);
  const int unrounded_exponent = form.exponent;
  RoundDigits(form, 16);
  auto digit = [&form](int i) { return i < form.count ? form.digits[i] : '0'; };
  if (form.negative) *out++ = '-';
  if (unrounded_exponent >= 1 && unrounded_exponent <= 7) {
    const int before = form.exponent;  // one more when the rounding carried
    for (int i = 0; i < before; ++i) *out++ = digit(i);
    *out++ = '.';
    for (int i = 0; i < 15; ++i) *out++ = digit(before + i);
    return out;
  }
  *out++ = digit(0);
  *out++ = '.';
  for (int i = 1; i < 16; ++i) *out++ = digit(i);
  *out++ = 'E';
  // Zero has p = 0 but shows the exponent 0, not -1.
  int e = form.digits[0] == '0' ? 0 : form.exponent - 1;
  *out++ = e < 0 ? '-' : '+';
  if (e < 0) e = -e;
  *out++ = static_cast<char>('0' + e / 100);
  *out++ = static_cast<char>('0' + e / 10 % 10);
  *out++ = static_cast<char>('0' + e % 10);
  return out;
}

// The layout of one free-form write, record by record. A text goes on with no
// blank before it and is split where the record is full; a number takes its
// field width (plus one separating blank after another number) and moves whole
// to a new record when it does not fit, that record then starting with its
// separating blank and field. Each finished record goes to `deliver`; the last
// one, if still empty, as a single blank.
template <typename Deliver>
void LayOut(std::span<const Item> items, Deliver&& deliver) {
  char record[kRecordRoom + 1];  // a split text can fill one blank + 79 columns
  int length = 0;
  int room = kRecordRoom;
  int pending_blanks = 1;
  bool numeric = false;

  auto put = [&](const char* text, int n) {
    for (; pending_blanks > 0; --pending_blanks) record[length++] = ' ';
    for (int i = 0; i < n; ++i) record[length++] = text[i];
  };
  auto finish = [&] {
    deliver(std::string_view(record, static_cast<std::size_t>(length)));
    length = 0;
    room = kRecordRoom;
  };

  for (const Item& item : items) {
    if (item.kind == Item::Kind::kText) {
      std::string_view rest = item.text;
      while (true) {
        const auto charge = static_cast<int>(rest.size());
        if (charge < room) {
          put(rest.data(), charge);
          room -= charge;
          break;
        }
        put(rest.data(), room);
        rest.remove_prefix(static_cast<std::size_t>(room));
        finish();
        pending_blanks = 1;
        if (rest.empty()) break;
      }
      numeric = false;
      continue;
    }
    char text[kDoubleWidth];
    int width = kIntegerWidth;
    const char* end = nullptr;
    if (item.kind == Item::Kind::kInteger) {
      end = PutIntegerText(text, item.integer);
    } else {
      // Free-form lines carry doubles; a single-precision item is widened exactly.
      const double value = item.kind == Item::Kind::kDouble ? item.real : item.single;
      end = PutDoubleText(text, value);
      width = kDoubleWidth;
    }
    const int charge = numeric ? width + 1 : width;
    numeric = true;
    pending_blanks += charge - static_cast<int>(end - text);
    if (charge >= room) finish();
    put(text, static_cast<int>(end - text));
    room -= charge;
  }
  if (length == 0) {
    deliver(std::string_view(" "));
  } else {
    deliver(std::string_view(record, static_cast<std::size_t>(length)));
  }
}

}  // namespace

void AppendDoubleText(std::string& out, double value) {
  char text[kDoubleWidth];
  out.append(text, PutDoubleText(text, value));
}

std::vector<std::string> FreeFormRecords(std::span<const Item> items) {
  std::vector<std::string> records;
  LayOut(items, [&records](std::string_view record) { records.emplace_back(record); });
  return records;
}

void FreeFormWrite(Console& console, std::span<const Item> items) {
  LayOut(items, [&console](std::string_view record) { WriteConsoleRecord(console, record); });
}

}  // namespace quilar
