#include "tests/power/power_pairs.h"

#include <bit>
#include <cmath>
#include <limits>

namespace quilar::power_pairs {
namespace {

double FromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

// A stream of 64-bit numbers for one index: splitmix64 from a state mixed of
// the seed and the index.
class Draws {
 public:
  Draws(std::uint64_t seed, std::uint64_t index)
      : state_(seed ^ (index * 0xd1342543de82ef95 + 0x2545f4914f6cdd1d)) {
    Next();
  }
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1), 53 bits.
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1p-53; }
  double Uniform(double low, double high) { return low + (high - low) * Unit(); }
  // Log-uniform in [low, high] for positive low and high, by bit patterns:
  // uniform within each binade, every binade alike.
  double LogUniform(double low, double high) {
    const std::uint64_t first = std::bit_cast<std::uint64_t>(low);
    return FromBits(first + Below(std::bit_cast<std::uint64_t>(high) - first + 1));
  }
  // Below n.
  std::uint64_t Below(std::uint64_t n) { return Next() % n; }
  // Any positive finite double, zero excluded, by its bits.
  double PositiveFinite() {
    for (;;) {
      const std::uint64_t bits = Next() >> 1;
      if (bits != 0 && bits < 0x7ff0000000000000) return FromBits(bits);
    }
  }

 private:
  std::uint64_t state_;
};

// An integer in [-limit, limit].
double Integer(Draws& draws, std::uint64_t limit) {
  return static_cast<double>(static_cast<std::int64_t>(draws.Below(2 * limit + 1)) -
                             static_cast<std::int64_t>(limit));
}

// log2 x for a positive finite x, to about 1e-15, by the arithmetic
// operations alone (so that the pairs do not depend on the C library):
// x = 2^e m with m in [1, 2), ln m = 2 atanh(s) with s = (m - 1) / (m + 1).
double Log2(double x) {
  int e = 0;
  const double m = 2.0 * std::frexp(x, &e);
  const double s = (m - 1.0) / (m + 1.0);
  double term = s;
  double sum = 0.0;
  for (int k = 1; k < 60; k += 2) {
    sum += term / k;
    term *= s * s;
  }
  return (e - 1) + 2.0 * sum / 0x1.62e42fefa39efp-1;
}

Pair NearLimits(Draws& draws) {
  // A result near 2^1024, near 2^-1022, near the smallest subnormal 2^-1074,
  // or anywhere in the subnormal range.
  static constexpr double kTargets[4][2] = {
      {1023.5, 1024.5}, {-1022.5, -1021.5}, {-1075.5, -1073.5}, {-1075.0, -1022.0}};
  const double* target = kTargets[draws.Below(4)];
  double x = draws.PositiveFinite();
  while (x == 1.0) x = draws.PositiveFinite();
  const double y = draws.Uniform(target[0], target[1]) / Log2(x);
  return {x, y};
}

Pair NegativeBase(Draws& draws) {
  const double x = draws.Below(4) == 0 ? -draws.PositiveFinite() : -draws.LogUniform(1e-6, 1e6);
  switch (draws.Below(8)) {
    case 0:
      // Near 2^53, where integers stop being odd.
      return {x, static_cast<double>((std::uint64_t{1} << 53) - 8 + draws.Below(16)) *
                     (draws.Below(2) ? 1.0 : -1.0)};
    case 1: {
      // An integer of any size, from 1 to 2^70.
      const double y = std::ldexp(1.0, static_cast<int>(draws.Below(71)));
      return {x, std::floor(y * draws.Uniform(1.0, 2.0)) * (draws.Below(2) ? 1.0 : -1.0)};
    }
    case 2:
    case 3:
      return {x, draws.Uniform(-60.0, 60.0)};
    default:
      return {x, Integer(draws, 60)};
  }
}

Pair SubnormalBase(Draws& draws) {
  std::uint64_t bits = 0;
  while (bits == 0) bits = draws.Next() >> (12 + draws.Below(52));
  const double x = draws.Below(4) == 0 ? -FromBits(bits) : FromBits(bits);
  switch (draws.Below(3)) {
    case 0:
      return {x, draws.Uniform(-1.2, 1.2)};
    case 1:
      return {x, draws.Uniform(-60.0, 60.0)};
    default:
      return {x, Integer(draws, 60)};
  }
}

Pair NearOne(Draws& draws) {
  const std::int64_t ulps =
      static_cast<std::int64_t>(draws.Below(std::uint64_t{1} << 33)) - (std::int64_t{1} << 32);
  const double x = FromBits(static_cast<std::uint64_t>(0x3ff0000000000000 + ulps));
  const int e = static_cast<int>(draws.Below(141)) - 70;
  const double y = std::ldexp(draws.Uniform(1.0, 2.0), e) * (draws.Below(2) ? 1.0 : -1.0);
  return {x, y};
}

Pair ExponentLimits(Draws& draws) {
  // The biased exponents around 2^-65 and 2^63, any significand, either sign.
  const std::uint64_t top = draws.Below(2) ? 0x3bd + draws.Below(3) : 0x43d + draws.Below(3);
  const std::uint64_t bits = (top << 52) | (draws.Next() >> 12) | (draws.Below(2) << 63);
  const double x = draws.Below(2) ? draws.PositiveFinite() : NearOne(draws).x;
  return {x, FromBits(bits)};
}

}  // namespace

std::vector<Pair> SpecialPairs() {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double below_one = std::nextafter(1.0, 0.0);
  const double above_one = std::nextafter(1.0, 2.0);
  const std::vector<double> values = {
      0.0, -0.0, 1.0, -1.0, 2.0, -2.0, 0.5, -0.5, 3.0, -3.0, 1.5, -1.5, 10.0, 0.1, 1e-6, 1e6, 60.0,
      -60.0, 59.0, -59.0, 1023.0, 1024.0, -1022.0, -1074.0, -1075.0, 1e-300, 1e300, below_one,
      above_one, -below_one, -above_one,
      // The normal and subnormal ends of the range.
      0x1p-1022, -0x1p-1022, std::numeric_limits<double>::max(),
      -std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
      -std::numeric_limits<double>::denorm_min(), 0x0.fffffffffffffp-1022, 0x1p-1060,
      -0x1.234p-1050,
      // Integers around the end of odd numbers, and beyond.
      0x1p52, 0x1p52 + 1, -(0x1p52 + 1), 0x1p53 - 1, 0x1p53, 0x1p53 + 2, -(0x1p53 + 2), 0x1p63,
      std::nextafter(0x1p63, 0.0), 0x1p64, -0x1p64, 0x1.749p62,
      // The tiny exponents where x^y rounds to 1.
      0x1p-65, std::nextafter(0x1p-65, 0.0), -0x1p-65, 0x1p-66, 0x1.e7b6p-65, 0x1p-1000, kInf,
      -kInf,
      // NaNs: quiet and signalling, either sign, with a payload.
      FromBits(0x7ff8000000000000), FromBits(0xfff8000000000000), FromBits(0x7ff4000000000000),
      FromBits(0xfff0000000000001), FromBits(0x7ff8000000000123), FromBits(0x7ff0000000abcdef)};
  std::vector<Pair> pairs;
  pairs.reserve(values.size() * values.size());
  for (const double x : values) {
    for (const double y : values) pairs.push_back({x, y});
  }
  return pairs;
}

std::string_view KindName(Kind kind) {
  switch (kind) {
    case Kind::kModelRange:
      return "model's range";
    case Kind::kSquareRoot:
      return "y = 0.5";
    case Kind::kAnyBase:
      return "any base";
    case Kind::kAnyBits:
      return "any bits";
    case Kind::kNearLimits:
      return "near overflow and underflow";
    case Kind::kNegativeBase:
      return "negative base";
    case Kind::kSubnormalBase:
      return "subnormal base";
    case Kind::kNearOne:
      return "base near 1";
    case Kind::kExponentLimits:
      return "exponent near 2^-65 or 2^63";
  }
  return "";
}

Kind KindOf(std::uint64_t index) {
  // Of 16 pairs, 6 in the model's range and 3 of its square roots.
  static constexpr Kind kSlots[16] = {
      Kind::kModelRange,   Kind::kModelRange,    Kind::kModelRange, Kind::kModelRange,
      Kind::kModelRange,   Kind::kModelRange,    Kind::kSquareRoot, Kind::kSquareRoot,
      Kind::kSquareRoot,   Kind::kAnyBase,       Kind::kAnyBits,    Kind::kNearLimits,
      Kind::kNegativeBase, Kind::kSubnormalBase, Kind::kNearOne,    Kind::kExponentLimits};
  return kSlots[index % 16];
}

Pair DrawnPair(std::uint64_t seed, std::uint64_t index) {
  Draws draws(seed, index);
  switch (KindOf(index)) {
    case Kind::kModelRange:
      return {draws.LogUniform(1e-6, 1e6), draws.Uniform(-60.0, 60.0)};
    case Kind::kSquareRoot:
      return {draws.LogUniform(1e-6, 1e6), 0.5};
    case Kind::kAnyBase:
      return {draws.PositiveFinite(), draws.Uniform(-4.0, 4.0)};
    case Kind::kAnyBits:
      return {FromBits(draws.Next()), FromBits(draws.Next())};
    case Kind::kNearLimits:
      return NearLimits(draws);
    case Kind::kNegativeBase:
      return NegativeBase(draws);
    case Kind::kSubnormalBase:
      return SubnormalBase(draws);
    case Kind::kNearOne:
      return NearOne(draws);
    case Kind::kExponentLimits:
      return ExponentLimits(draws);
  }
  return {};
}

std::uint64_t PairCount(std::uint64_t drawn) { return SpecialPairs().size() + drawn; }

Pair PairAt(const std::vector<Pair>& special, std::uint64_t seed, std::uint64_t index) {
  return index < special.size() ? special[index] : DrawnPair(seed, index - special.size());
}

bool CLibraryPowFuses() {
  // Pairs on which the two builds differ by an ulp, with the fused build's
  // bits. Read through volatile, so that the compiler forms none of them.
  struct Known {
    double x, y;
    std::uint64_t fused;
  };
  static constexpr Known kKnown[] = {
      {0x1.cf72bd655415fp+11, 0x1p-1, 0x404e71e9c6ba99f7},
      {0x1.b13e7ac2e0bafp+1, 0x1p-1, 0x3ffd6fa8db2d829b},
      {0x1.59e0e2a66129fp+2, 0x1.2d3856b0700b8p+5, 0x45a91ec5dc466dd7},
      {0x1.8a18636872ebcp+7, -0x1.2729ea50a7bd0p+3, 0x3b89d92579f014ab},
  };
  for (const Known& k : kKnown) {
    const volatile double x = k.x;
    const volatile double y = k.y;
    if (std::bit_cast<std::uint64_t>(std::pow(x, y)) != k.fused) return false;
  }
  return true;
}

}  // namespace quilar::power_pairs
