#pragma once
// Doubles on which number texts go wrong if they go wrong at all: the special
// values and their neighbours, powers of ten, values at and one or two ulps
// from the rounding boundaries of 5, 16 and 17 digits, exact ties, subnormals,
// and random bit patterns and short decimals.

#include <cstdint>
#include <vector>

namespace numcheck {

// The edge cases, both signs, from `seed`: about 6.5 million at `percent`
// 100; fewer random draws per kind at a smaller percentage (the specials and
// the powers of ten always all).
std::vector<std::uint64_t> EdgeDoubles(std::uint64_t seed, int percent);

// `count` random doubles: bit patterns drawn uniformly (NaNs included), and as
// many decimals of 1 to 17 digits with any exponent, rounded to double.
std::vector<std::uint64_t> RandomDoubles(std::uint64_t seed, std::size_t count);

}  // namespace numcheck
