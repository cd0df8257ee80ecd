// Power against the C library's pow, bit for bit, on the special pairs and
// PAIRS drawn ones (power_pairs.h), on all cores. Not a test of the test
// command: the default 10^9 drawn pairs take a minute of processor time (4 s
// on 15 cores), 10^10 ten minutes; `cmake --build BUILD
// --target power_check` runs the default. The pow of this process must be the
// C library's build with fused multiply-adds (that of an x86-64 processor with
// FMA); on another it stops with exit status 2. Prints the first differences
// and the pairs checked of each kind; exit status 1 on a difference.
//
// Usage: power_against_libm [PAIRS [THREADS [SEED]]]
#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "model/power.h"
#include "tests/power/power_pairs.h"

namespace {

namespace pp = quilar::power_pairs;

struct Tally {
  std::array<std::uint64_t, pp::kKinds> checked{};
  std::array<std::uint64_t, pp::kKinds> differences{};
  std::uint64_t special_differences = 0;
};

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t drawn = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000'000;
  const unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2]))
                                    : std::max(1u, std::thread::hardware_concurrency());
  const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  if (!pp::CLibraryPowFuses()) {
    std::fprintf(stderr, "power_against_libm: %s; nothing to compare with\n",
                 pp::kNotTheFusedBuild.data());
    return 2;
  }

  const std::vector<pp::Pair> special = pp::SpecialPairs();
  const std::uint64_t total = pp::PairCount(drawn);
  std::vector<Tally> tallies(threads);
  std::mutex report;
  int reported = 0;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      Tally& tally = tallies[t];
      for (std::uint64_t i = t; i < total; i += threads) {
        const pp::Pair p = pp::PairAt(special, seed, i);
        const double expected = std::pow(p.x, p.y);
        const double actual = quilar::Power(p.x, p.y);
        const bool drawn_pair = i >= special.size();
        const int kind = drawn_pair ? static_cast<int>(pp::KindOf(i - special.size())) : 0;
        if (drawn_pair) ++tally.checked[kind];
        if (Bits(expected) == Bits(actual)) continue;
        ++(drawn_pair ? tally.differences[kind] : tally.special_differences);
        const std::lock_guard<std::mutex> lock(report);
        if (++reported <= 20) {
          std::printf("pair %llu: pow(%a, %a) = %a (%016llx), Power gives %a (%016llx)\n",
                      static_cast<unsigned long long>(i), p.x, p.y, expected,
                      static_cast<unsigned long long>(Bits(expected)), actual,
                      static_cast<unsigned long long>(Bits(actual)));
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  Tally sum;
  for (const Tally& t : tallies) {
    for (int k = 0; k < pp::kKinds; ++k) {
      sum.checked[k] += t.checked[k];
      sum.differences[k] += t.differences[k];
    }
    sum.special_differences += t.special_differences;
  }
  std::uint64_t differences = sum.special_differences;
  std::printf("%12zu special pairs, %llu differences\n", special.size(),
              static_cast<unsigned long long>(sum.special_differences));
  for (int k = 0; k < pp::kKinds; ++k) {
    const auto name = pp::KindName(static_cast<pp::Kind>(k));
    std::printf("%12llu pairs of %.*s, %llu differences\n",
                static_cast<unsigned long long>(sum.checked[k]), static_cast<int>(name.size()),
                name.data(), static_cast<unsigned long long>(sum.differences[k]));
    differences += sum.differences[k];
  }
  std::printf("%llu pairs (seed %llu) in %.1f s on %u threads: %llu differences\n",
              static_cast<unsigned long long>(total), static_cast<unsigned long long>(seed),
              seconds, threads, static_cast<unsigned long long>(differences));
  return differences == 0 ? 0 : 1;
}
