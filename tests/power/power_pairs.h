#pragma once
// The pairs (x, y) on which Power is held against the C library's pow: a fixed
// table of special pairs, and pairs drawn at random, each from its index alone
// (so that any range of indices can be drawn in any thread, and the same index
// gives the same pair in every program).

#include <cstdint>
#include <string_view>
#include <vector>

namespace quilar::power_pairs {

struct Pair {
  double x;
  double y;
};

// Every pair of a set of special numbers (zeros, ones, integers odd and even,
// halves, subnormals, the largest and smallest numbers, infinities, NaNs quiet
// and signalling, the limits of the exponent's range), a few thousand.
std::vector<Pair> SpecialPairs();

// The kind of the pair of index i, and the pair.
enum class Kind {
  kModelRange,      // x log-uniform in [1e-6, 1e6], y uniform in [-60, 60]
  kSquareRoot,      // x log-uniform in [1e-6, 1e6], y = 0.5
  kAnyBase,         // x any positive finite double (by its bits), y uniform in [-4, 4]
  kAnyBits,         // x and y any 64-bit patterns
  kNearLimits,      // x^y near the largest double, 2^-1022 or the smallest subnormal
  kNegativeBase,    // x < 0, y an integer (odd or even, small or large) or not
  kSubnormalBase,   // x subnormal, y in [-1.2, 1.2] or [-60, 60]
  kNearOne,         // x within 2^-20 of 1, |y| log-uniform in [2^-70, 2^70]
  kExponentLimits,  // |y| near 2^-65 or 2^63, where the main path ends
};
inline constexpr int kKinds = 9;
std::string_view KindName(Kind kind);

Kind KindOf(std::uint64_t index);
Pair DrawnPair(std::uint64_t seed, std::uint64_t index);

// The checked pairs in order: the special ones, then count drawn ones.
std::uint64_t PairCount(std::uint64_t drawn);
Pair PairAt(const std::vector<Pair>& special, std::uint64_t seed, std::uint64_t index);

// Whether the C library's pow of this process is its build with fused
// multiply-adds (the one Power follows), told by pairs on which that build and
// the plain one differ.
bool CLibraryPowFuses();
// What the comparisons say where it is not.
inline constexpr std::string_view kNotTheFusedBuild =
    "this process's pow is not the C library's build with fused multiply-adds";

}  // namespace quilar::power_pairs
