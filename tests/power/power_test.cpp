// Power against the bits of the GNU C library's pow built with fused
// multiply-adds: on fixed pairs with the bits written down (on any machine),
// and on the special pairs and a sample of the drawn ones against the pow of
// this process, where that is the fused build. The long run of the same
// comparison is power_against_libm; the same pairs through the WebAssembly
// build are web/tests/node/power.test.mjs.
#include "model/power.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "model/arithmetic_fault.h"
#include "model/checked_number.h"
#include "tests/power/power_pairs.h"

namespace quilar {
namespace {

using power_pairs::Pair;

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

std::string Describe(double x, double y, std::uint64_t expected, double actual) {
  char text[160];
  std::snprintf(text, sizeof text, "pow(%a, %a): expected %016llx, got %016llx", x, y,
                static_cast<unsigned long long>(expected),
                static_cast<unsigned long long>(Bits(actual)));
  return text;
}

struct Known {
  double x;
  double y;
  std::uint64_t bits;
};

// Each group's pairs give other bits when the fusion it names is left out
// (the product rounded before the sum); no pair of 10^9 drawn ones tells the
// other fusions apart, whose terms are too small to reach the last bit. Then
// pairs on which the fused and the plain builds differ, and the ends of the
// range.
constexpr Known kKnown[] = {
    // r = z * inverse - 1 in the logarithm.
    {0x1.999999999999ap-4, 0x1p+1, 0x3f847ae147ae147c},
    {0x1.999999999999ap-4, -0x1p-1, 0x40094c583ada5b52},
    // The error of the product -r^2 / 2.
    {0x1.bba718bf7a7bp+17, 0x1.320e3909bff9cp+5, 0x6a7a4be5e44bc6f1},
    {0x1.34ef340cc1d05p+11, -0x1.bf1e91289ac48p+5, 0x1890a1cfa9fea46c},
    // r^3 times the polynomial, added to the logarithm's tail.
    {0x1.055fc8e24c0abp-14, -0x1.a1d98c474d1d2p+4, 0x56bc8ed0bdc953fb},
    {0x1.984c376c5e19dp-2, -0x1.95261678dc64p+5, 0x44221fd8ab987681},
    // The rounding error of y times the logarithm's head.
    {0x1p+1, 0x1.8p+1, 0x4020000000000000},
    {0x1p+1, 0x1.8p+0, 0x4006a09e667f3bcd},
    // The reduced argument's second step, -k ln 2 / N's tail.
    {0x1.0000000000001p+52, 0x1.8p+0, 0x44d0000000000001},
    // r^2 times the exponential's first pair of coefficients.
    {0x1.09ee01781e649p-11, 0x1p-1, 0x3f970fe45011ffbd},
    {0x1.1e6aefc5aff78p+19, -0x1.5b4b0bde0ff0cp+4, 0x25f0d635470694b3},
    // scale + scale * tmp, the last step, in the normal range and near overflow.
    {0x1.b0539285406fcp+4, 0x1p-1, 0x4014cadec17407e5},
    {0x1.316dd6db88811p-16, -0x1.4858c22de7c0ep+4, 0x54216331a55bf389},
    {0x1.800666237c63p+17, 0x1.9257992af9c2cp+5, 0x7735215d3e10e0ff},
    // The fused build against the plain one, an ulp apart.
    {0x1.cf72bd655415fp+11, 0x1p-1, 0x404e71e9c6ba99f7},
    {0x1.b13e7ac2e0bafp+1, 0x1p-1, 0x3ffd6fa8db2d829b},
    {0x1.59e0e2a66129fp+2, 0x1.2d3856b0700b8p+5, 0x45a91ec5dc466dd7},
    {0x1.8a18636872ebcp+7, -0x1.2729ea50a7bd0p+3, 0x3b89d92579f014ab},
    // Near the ends of the range: subnormal results, zero, the largest
    // doubles, overflow.
    {0x1.7a669d566e8c3p-14, 0x1.3206639200f16p+6, 0x000042036c6662df},
    {0x1.79829e6cb87a6p-2, 0x1.74c3db2735838p+9, 0x0000000000000002},
    {0x1.1f4865a5c085dp+5, -0x1.8ba96e457e49dp+7, 0x000f5ad4992ca0bc},
    {0x1.9c16bd1e6678ap+13, -0x1.2a9b1bfca54cfp+6, 0x001326a65c9bc682},
    {0x1.bb6a7728fe42bp-5, 0x1.ff231878399a9p+7, 0x0000000000000000},
    {0x1.cabcbedf47291p+0, 0x1.3028582cedebfp+10, 0x7fec53c0190de25d},
    {0x1.508b9c017feb4p+13, 0x1.31d22ee6d8019p+6, 0x7ff0000000000000},
    // Negative bases, zeros, NaNs.
    {-2.0, 3.0, 0xc020000000000000},
    {-2.0, -3.0, 0xbfc0000000000000},
    {-2.0, 0.5, 0xfff8000000000000},
    {-0.0, -3.0, 0xfff0000000000000},
    {0.0, -2.0, 0x7ff0000000000000},
    {std::bit_cast<double>(std::uint64_t{0x7ff4000000000000}), 0.0, 0x7ffc000000000000},
    {std::bit_cast<double>(std::uint64_t{0xfff0000000000001}), 3.0, 0x7ff8000000000001},
};

TEST(Power, GivesTheFusedBuildsBitsOnKnownPairs) {
  for (const Known& k : kKnown) {
    EXPECT_EQ(k.bits, Bits(Power(k.x, k.y))) << Describe(k.x, k.y, k.bits, Power(k.x, k.y));
  }
}

// Compares Power with the C library's pow on pairs, bit for bit; returns the
// number of differences and reports the first few.
template <typename PairAtIndex>
std::uint64_t Differences(std::uint64_t count, PairAtIndex pair_at) {
  std::uint64_t differences = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const Pair p = pair_at(i);
    const double expected = std::pow(p.x, p.y);
    const double actual = Power(p.x, p.y);
    if (Bits(expected) != Bits(actual) && ++differences <= 10) {
      ADD_FAILURE() << "pair " << i << ": " << Describe(p.x, p.y, Bits(expected), actual);
    }
  }
  return differences;
}

class AgainstTheCLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!power_pairs::CLibraryPowFuses()) {
      GTEST_SKIP() << power_pairs::kNotTheFusedBuild;
    }
  }
};

TEST_F(AgainstTheCLibrary, SpecialPairs) {
  const std::vector<Pair> special = power_pairs::SpecialPairs();
  EXPECT_EQ(0u, Differences(special.size(), [&](std::uint64_t i) { return special[i]; }));
}

// A sample of the long run's pairs (seconds, not minutes).
TEST_F(AgainstTheCLibrary, DrawnPairs) {
  constexpr std::uint64_t kSample = 10'000'000;
  EXPECT_EQ(0u, Differences(kSample, [](std::uint64_t i) { return power_pairs::DrawnPair(1, i); }));
}

// The checked power names its faults from Power's result.
TEST(Power, CheckedPowerNamesItsFaults) {
  struct Case {
    double x, y;
    FaultKind kind;
  };
  const Case cases[] = {
      {-2.0, 0.5, FaultKind::kInvalidOperation}, {0.0, -1.0, FaultKind::kDivisionByZero},
      {-0.0, -3.0, FaultKind::kDivisionByZero},  {10.0, 400.0, FaultKind::kOverflow},
      {1e-300, -2.0, FaultKind::kOverflow},      {-10.0, 401.0, FaultKind::kOverflow},
  };
  for (const Case& c : cases) {
    try {
      Pow(Checked(c.x), Checked(c.y));
      ADD_FAILURE() << "no fault for pow(" << c.x << ", " << c.y << ")";
    } catch (const ArithmeticFault& fault) {
      EXPECT_EQ(c.kind, fault.kind) << "pow(" << c.x << ", " << c.y << ")";
    }
  }
  // An underflow to zero is no fault; the values are Power's.
  EXPECT_EQ(0.0, Pow(Checked(0.5), Checked(2000.0)).v);
  for (const Known& k : kKnown) {
    if (std::isfinite(Power(k.x, k.y))) {
      EXPECT_EQ(k.bits, Bits(Pow(Checked(k.x), Checked(k.y)).v));
    }
    EXPECT_EQ(k.bits, Bits(Pow(k.x, k.y)));
  }
}

}  // namespace
}  // namespace quilar
