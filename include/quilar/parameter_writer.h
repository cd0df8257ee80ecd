#pragma once
// The exact writer of parameter values. It tells which characters to put into
// a value field so that the program's own reader gives back exactly the
// intended value, and sets parameters in the bytes of a parameter file so that
// the program's lookups find each value in the record that was written and
// every other parameter where it was.
//
// Every answer is proven with the field readers the lookups use before it is
// given; nothing is rounded silently. A value that cannot be written is told
// by the result (ok false, with a message and, for a number, the nearest values
// that can be written), never by an exception.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quilar/fields.h"

namespace quilar {

// The characters for one value field, as they stand from column 10, or why
// there are none.
struct FieldText {
  // A value that the field holds exactly, with its characters.
  struct Neighbour {
    double value = 0.0;
    std::string text;
  };
  bool ok = false;      // `text` reads back as exactly the value
  std::string text;     // the field's characters (when ok)
  std::string message;  // why the value cannot be written (when not ok)
  // For a number that cannot be written: the largest value below it and the
  // smallest above it that can, where there is one. A text value has neither.
  std::optional<Neighbour> below;
  std::optional<Neighbour> above;
};

// A real (columns 10 to 16): of the texts that read back as the double bit for
// bit, one with a decimal point before one without, an exponent with its letter
// E before a bare sign, then the shortest. An infinity or a NaN has no text.
FieldText RealFieldText(double value);

// An integer (columns 10 to 18): decimal digits where they fit, else # and
// eight hexadecimal digits. Only signed 32-bit values can be written.
FieldText IntegerFieldText(std::int64_t value);

// A text (columns 10 to 21): the characters as they are, at most 12, no line
// end among them. The program reads them filled up with blanks to 12.
FieldText TextFieldText(std::string_view value);

// One parameter to set: its key as the program looks it up, and a value of the
// parameter's kind: a real, an integer or a text (its bytes).
struct Setting {
  std::string key;
  std::variant<double, std::int64_t, std::string> value;
};

// The kind of the setting's value.
ValueKind KindOf(const Setting& setting);

Setting RealSetting(std::string key, double value);
Setting IntegerSetting(std::string key, std::int64_t value);
Setting TextSetting(std::string key, std::string value);

// The setting a text stands for, as a user writes a value (in a sweep table,
// on a command line): a decimal number for a real (3e-7, 0.015, correctly
// rounded to the nearest double), a whole number for an integer, the bytes as
// they are for a text. The kind is that of the key's parameter. A number too
// large for a double, or so small that it would be 0, stands for none.
struct SettingText {
  bool ok = false;
  Setting setting;      // the key with its value (when ok)
  std::string message;  // why the text stands for no value of the kind (when not)
};
SettingText ReadSetting(std::string_view key, std::string_view text);

// The field text for the setting's value, by the kind of its value.
FieldText SettingFieldText(const Setting& setting);

// How a number that its field cannot hold exactly is set.
enum class SettingFit {
  kExact,    // refused, with the nearest values that fit (FieldText's below and above)
  kNearest,  // the nearest value that fits is written instead and the outcome
             // says so; halfway between two, the one below. A value with no
             // neighbour that fits (a NaN, a text) is refused as with kExact.
};

// What became of one setting.
struct SettingOutcome {
  std::string key;
  bool ok = false;
  std::string message;    // why the value was not set (when not ok); when ok and
                          // rounded, what was written instead of what
  FieldText field;        // the field text written, or the field's refusal
  long line = 0;          // 1-based line of the record written (0 when none)
  bool appended = false;  // the key had no record: one was added at the end
  bool rounded = false;   // SettingFit::kNearest wrote the nearest value that fits
  Setting written;        // the key with the value written (when ok): the one
                          // given, or the nearest that fits when rounded
};

// The file with its new values, or why it cannot be had.
struct ParameterFileEdit {
  bool ok = false;                       // every setting was written
  std::string bytes;                     // the whole new file (when ok)
  std::vector<SettingOutcome> settings;  // one for each setting, in the given order
};

// Sets each value into exactly the record the program reads for its key (the
// first whose first n characters equal the key, n the key's length), in the
// columns of its field; every other byte stays as it was. A key without a
// record gets one at the end, in the line-end style of the file (carriage
// return and line feed, or line feed alone). Refused are: a key that is not a
// parameter, a value of another kind than its parameter, a key set twice, a
// value that its field cannot hold, a record that belongs to another key (B is
// found in a BD record above it, DE in a DELTA record, T, V and R in any record
// that begins with that letter), and a new record that another key would find
// first (a DELTA record at the end while DE has none). Shorter keys are set
// first, so that B and BD added together each find their own record. With
// SettingFit::kNearest a number its field cannot hold exactly is written as the
// nearest value that fits (see SettingOutcome::rounded and written).
ParameterFileEdit SetParameters(std::string_view bytes, const std::vector<Setting>& settings,
                                SettingFit fit = SettingFit::kExact);

}  // namespace quilar
