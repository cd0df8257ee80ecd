#include "tests/numcheck/edge_doubles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace numcheck {
namespace {

constexpr std::uint64_t kSign = std::uint64_t{1} << 63;

class Collector {
 public:
  explicit Collector(std::vector<std::uint64_t>& out) : out_(out) {}

  // The value, both signs, and its neighbours up to `ulps` away on either side
  // (within the finite doubles).
  void AddAround(double value, int ulps) {
    if (!std::isfinite(value)) return;
    double down = value;
    double up = value;
    AddBoth(value);
    for (int i = 0; i < ulps; ++i) {
      down = std::nextafter(down, -std::numeric_limits<double>::infinity());
      up = std::nextafter(up, std::numeric_limits<double>::infinity());
      if (std::isfinite(down)) AddBoth(down);
      if (std::isfinite(up)) AddBoth(up);
    }
  }

  void AddBits(std::uint64_t bits) { out_.push_back(bits); }

  void AddBoth(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(std::fabs(value));
    out_.push_back(bits);
    out_.push_back(bits | kSign);
  }

 private:
  std::vector<std::uint64_t>& out_;
};

// The pieces of a decimal text, one after the other. (Appending, rather than
// adding strings, keeps GCC 12 from a false -Wrestrict warning.)
std::string Join(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view piece : pieces) text.append(piece);
  return text;
}

// The double nearest to a decimal text (the C library rounds correctly).
double Nearest(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// A random digit string of exactly `count` digits, the first not 0.
std::string RandomDigits(std::mt19937_64& random, int count) {
  std::string digits(1, static_cast<char>('1' + random() % 9));
  while (static_cast<int>(digits.size()) < count)
    digits.push_back(static_cast<char>('0' + random() % 10));
  return digits;
}

void AddSpecials(Collector& c) {
  c.AddAround(0.0, 3);
  c.AddAround(std::numeric_limits<double>::denorm_min(), 3);
  c.AddAround(std::numeric_limits<double>::min(), 3);  // smallest normal
  c.AddAround(std::nextafter(std::numeric_limits<double>::min(), 0.0), 3);
  c.AddAround(std::numeric_limits<double>::max(), 3);
  c.AddAround(1.0, 3);
  for (const std::uint64_t bits : {0x7FF0000000000000u, 0x7FF8000000000000u, 0x7FF0000000000001u,
                                   0x7FF4000000000000u, 0x7FFFFFFFFFFFFFFFu, 0x7FF8000000000001u}) {
    c.AddBits(bits);
    c.AddBits(bits | kSign);
  }
}

// 10^k for every k a double reaches, and the form boundaries of the fields that
// lie next to them (0.1, 1, 100000, 10000000, 1e99, 1e100, ...).
void AddPowersOfTen(Collector& c) {
  for (int k = -325; k <= 309; ++k) {
    const std::string exponent = std::to_string(k);
    c.AddAround(Nearest(Join({"1e", exponent})), 4);
    c.AddAround(Nearest(Join({"5e", exponent})), 2);
  }
}

// Boundaries of rounding to `k` digits in every decade: the half-way point
// n.5 and the point just below it where the rounding to 17 digits first
// carries into the half-way digit (n.4999...95 at 17 digits), and the values
// one and two ulps around each; `per_decade` random n per decade, plus the
// all-nines n whose rounding carries into a new leading digit.
void AddBoundaries(Collector& c, std::mt19937_64& random, int k, int per_decade) {
  // At 17 digits the half-way point is the only boundary.
  const std::string carry_from =
      k < 17 ? Join({"4", std::string(static_cast<std::size_t>(16 - k), '9'), "5"}) : "5";
  for (int decade = -325; decade <= 309; ++decade) {
    for (int i = 0; i <= per_decade; ++i) {
      const std::string n =
          i == per_decade ? std::string(static_cast<std::size_t>(k), '9') : RandomDigits(random, k);
      // The value n.5 (or n.4999...95) x 10^(decade - k): its digits begin at 10^decade.
      const std::string e = std::to_string(decade - k);
      c.AddAround(Nearest(Join({n, ".5e", e})), 2);
      c.AddAround(Nearest(Join({n, ".", carry_from, "e", e})), 2);
    }
  }
}

// Exact ties at 17 digits: abs(x) = m / 2^(s + 1) with m odd and m x 5^s a
// 17-digit-and-a-half number, i.e. 2e16 <= m x 5^s < 2e17. Only these doubles
// lie exactly half-way between two 17-digit decimals.
void AddSeventeenDigitTies(Collector& c, std::mt19937_64& random, int per_shift) {
  double five_to_s = 1.0;
  for (int s = 0; s <= 24; ++s, five_to_s *= 5.0) {
    const double low = std::ceil(2e16 / five_to_s);
    const double high = std::min(std::floor((2e17 - 1) / five_to_s), 9007199254740991.0);
    if (low > high) continue;
    const auto lo = static_cast<std::uint64_t>(low);
    const auto span = static_cast<std::uint64_t>(high) - lo + 1;
    for (int i = 0; i < per_shift; ++i) {
      const std::uint64_t m = (lo + random() % span) | 1;
      if (static_cast<double>(m) > high) continue;
      c.AddAround(std::ldexp(static_cast<double>(m), -(s + 1)), 1);
    }
  }
}

// Exact half-way points of the second rounding: numbers whose 17 digits end in
// the digit 5 right after the field's k digits (123455, 1234567890123456.5).
void AddFieldTies(Collector& c, std::mt19937_64& random, int count) {
  for (int i = 0; i < count; ++i) {
    c.AddAround(Nearest(Join({RandomDigits(random, 5), "5"})), 0);
    c.AddAround(Nearest(Join({RandomDigits(random, 5), ".5"})), 0);
    c.AddAround(Nearest(Join({RandomDigits(random, 4), ".25"})), 0);
    // Below 2^52 a half is exact; 16 digits and .5 fit when the value is.
    const double big = Nearest(Join({RandomDigits(random, 16), ".5"}));
    if (big < 4503599627370496.0) c.AddAround(big, 1);
  }
}

void AddSubnormals(Collector& c, std::mt19937_64& random, int count) {
  for (int i = 0; i < count; ++i) c.AddBoth(std::bit_cast<double>(random() & 0xFFFFFFFFFFFFFu));
}

}  // namespace

std::vector<std::uint64_t> EdgeDoubles(std::uint64_t seed, int percent) {
  std::vector<std::uint64_t> out;
  std::mt19937_64 random(seed);
  Collector c(out);
  const auto scaled = [percent](int full) { return std::max(1, full * percent / 100); };
  AddSpecials(c);
  AddPowersOfTen(c);
  AddBoundaries(c, random, 5, scaled(60));
  AddBoundaries(c, random, 16, scaled(60));
  AddBoundaries(c, random, 17, scaled(20));
  AddSeventeenDigitTies(c, random, scaled(20000));
  AddFieldTies(c, random, scaled(100000));
  AddSubnormals(c, random, scaled(500000));
  return out;
}

std::vector<std::uint64_t> RandomDoubles(std::uint64_t seed, std::size_t count) {
  std::vector<std::uint64_t> out;
  out.reserve(count);
  std::mt19937_64 random(seed);
  while (out.size() < count) {
    out.push_back(random());
    const int digits = 1 + static_cast<int>(random() % 17);
    const int exponent = static_cast<int>(random() % 660) - 340;
    const double value =
        Nearest(Join({RandomDigits(random, digits), "e", std::to_string(exponent)}));
    if (std::isfinite(value))
      out.push_back(std::bit_cast<std::uint64_t>(value) | (random() & kSign));
  }
  out.resize(count);
  return out;
}

}  // namespace numcheck
