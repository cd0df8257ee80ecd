// Writes pairs with the bits of the C library's pow on standard output, for the
// same comparison in another build (web/tests/node/power.test.mjs): the pairs
// of indices FIRST to FIRST + COUNT - 1 of power_against_libm's order (the
// special pairs first, then the drawn ones of SEED), each as 24 bytes in the
// machine's order: x, y and pow(x, y) as doubles. Exit status 77, and nothing
// written, where this process's pow is not the C library's build with fused
// multiply-adds.
//
// Usage: power_reference COUNT [SEED [FIRST]]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/power/power_pairs.h"

int main(int argc, char** argv) {
  namespace pp = quilar::power_pairs;
  if (argc < 2) {
    std::fprintf(stderr, "usage: power_reference COUNT [SEED [FIRST]]\n");
    return 2;
  }
  const std::uint64_t count = std::strtoull(argv[1], nullptr, 10);
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  const std::uint64_t first = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 0;
  if (!pp::CLibraryPowFuses()) {
    std::fprintf(stderr, "power_reference: %s\n", pp::kNotTheFusedBuild.data());
    return 77;
  }
  const std::vector<pp::Pair> special = pp::SpecialPairs();
  std::vector<double> records;
  constexpr std::uint64_t kBatch = 1 << 16;
  for (std::uint64_t at = first; at < first + count; at += kBatch) {
    const std::uint64_t end = std::min(first + count, at + kBatch);
    records.clear();
    for (std::uint64_t i = at; i < end; ++i) {
      const pp::Pair p = pp::PairAt(special, seed, i);
      records.insert(records.end(), {p.x, p.y, std::pow(p.x, p.y)});
    }
    if (std::fwrite(records.data(), sizeof(double), records.size(), stdout) != records.size()) {
      std::perror("power_reference");
      return 1;
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
