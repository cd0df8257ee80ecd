// Properties of the real writer over many doubles: every text it offers reads
// back bit for bit with the program's reader, and for a value that no field
// can hold, the neighbours it names fit and bracket the value, with no value a
// field can hold between them and the value.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "params/parameter_set.h"
#include "quilar/parameter_writer.h"
#include "textio/input_fields.h"

namespace quilar {
namespace {

std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// What the program reads from the text in columns 10 to 16; false when it
// cannot read a value.
bool Read(const std::string& text, double& value) {
  return text.size() <= 7 && ReadRealField("         " + text, value) == FieldStatus::kValue;
}

// Checks one value and returns whether it fitted. `known` is a value that a
// field can hold (NaN when none is known): it must not lie between the value
// and the neighbour on its side.
bool Check(double value, double known = std::nan("")) {
  const FieldText field = RealFieldText(value);
  if (field.ok) {
    double read = 0.0;
    EXPECT_TRUE(Read(field.text, read)) << value << " as " << field.text;
    EXPECT_EQ(Bits(read), Bits(value)) << value << " as " << field.text;
    return true;
  }
  EXPECT_NE(field.message.find("cannot be written"), std::string::npos) << value;
  // Only beyond the largest value a field holds (1.79e308) is a side empty.
  EXPECT_TRUE(field.below || std::fabs(value) > 1e308) << value;
  EXPECT_TRUE(field.above || std::fabs(value) > 1e308) << value;
  if (field.below) {
    double read = 0.0;
    EXPECT_LT(field.below->value, value);
    EXPECT_TRUE(Read(field.below->text, read)) << value << ": " << field.below->text;
    EXPECT_EQ(Bits(read), Bits(field.below->value)) << value << ": " << field.below->text;
    if (known < value) {
      EXPECT_GE(field.below->value, known) << value;
    }
  }
  if (field.above) {
    double read = 0.0;
    EXPECT_GT(field.above->value, value);
    EXPECT_TRUE(Read(field.above->text, read)) << value << ": " << field.above->text;
    EXPECT_EQ(Bits(read), Bits(field.above->value)) << value << ": " << field.above->text;
    if (known > value) {
      EXPECT_LE(field.above->value, known) << value;
    }
  }
  return false;
}

TEST(RealFieldTextProperty, DoublesOfEveryBitPattern) {
  std::mt19937_64 random(20240601);
  int fitted = 0;
  for (int i = 0; i < 1500; ++i) {
    const double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) continue;
    fitted += Check(value);
  }
  // Almost none of them has seven or fewer significant digits.
  EXPECT_LT(fitted, 10);
}

TEST(RealFieldTextProperty, ShortDecimalsFit) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> digits(1, 999);
  std::uniform_int_distribution<int> power(-11, 7);
  for (int i = 0; i < 1500; ++i) {
    // At most three significant digits, the first of them from 10^-9 to 10^9.
    const std::string text = std::string(random() % 2 ? "-" : "") + std::to_string(digits(random)) +
                             "e" + std::to_string(power(random));
    const double value = std::stod(text);
    EXPECT_TRUE(Check(value)) << text;
  }
}

// A random text of a real field and the value it reads as.
bool RandomField(std::mt19937_64& random, double& value) {
  std::string text = random() % 3 == 0 ? "-" : "";
  const std::size_t digits = 1 + random() % 6;
  const std::size_t point = random() % (digits + 2);  // digits + 1: no point
  for (std::size_t i = 0; i < digits; ++i) {
    if (i == point) text += '.';
    text += static_cast<char>('0' + random() % 10);
  }
  if (point == digits) text += '.';
  const int style = static_cast<int>(random() % 3);
  if (style > 0) {
    const int magnitude = static_cast<int>(random() % 330);
    const int exponent = random() % 2 ? magnitude : -magnitude;
    if (style == 1) text += 'E';
    if (style == 2 && exponent >= 0) text += '+';
    text += std::to_string(exponent);
  }
  return Read(text, value) && std::isfinite(value) && value != 0.0;
}

TEST(RealFieldTextProperty, NoFieldValueLiesBetweenAValueAndItsNeighbour) {
  std::mt19937_64 random(99);
  int checked = 0;
  while (checked < 1500) {
    double known = 0.0;
    if (!RandomField(random, known)) continue;
    ++checked;
    // Values a few steps of doubles or a little relative distance away from
    // one that a field holds: that one bounds the neighbour on its side.
    const double towards = random() % 2 ? INFINITY : -INFINITY;
    double value = known;
    if (random() % 2) {
      for (int steps = 1 + static_cast<int>(random() % 1000); steps > 0; --steps) {
        value = std::nextafter(value, towards);
      }
    } else {
      value =
          known * (1.0 + (towards > 0 ? 1 : -1) * 1e-9 * static_cast<double>(1 + random() % 1000));
    }
    if (!std::isfinite(value)) continue;
    Check(value, known);
  }
}

}  // namespace
}  // namespace quilar
