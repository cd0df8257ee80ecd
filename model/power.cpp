#include "model/power.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "model/power_tables.h"

// x^y = exp(y * log x), in two parts:
//
// 1. log x in double-double: x = 2^k * z with z in [0x1.69555p-1, 0x1.69555p+0),
//    log x = k * ln 2 + log(1/inverse) + log1p(r) with r = z * inverse - 1
//    (the table's inverse for z's interval), |r| < 1/128. The constant parts
//    and r are summed with their rounding errors kept, log1p(r) - r is a
//    polynomial in r, and the result is hi + lo with lo the rounding error of
//    hi.
// 2. y * log x, also as a head and a tail, then exp of it: with
//    N = 128, y * log x = k * ln 2 / N + r for an integer k, |r| <= ln 2 / 2N,
//    and exp = 2^(k/N) * exp(r), where 2^(k/N) is 2^(k div N) times the
//    table's 2^(j/N), j = k mod N, and exp(r) - 1 a polynomial in r.
//
// The bits of the result follow from the order of the operations and from
// which products are fused with the sum they enter: each std::fma below stands
// where the x86-64 FMA build of the C library's pow fuses, and every other
// product is rounded before its sum (the whole build is compiled without
// contraction). Where the processor has no fused multiply-add, and in
// WebAssembly, std::fma is the C library's exact one in software: the same
// bits, only slower.
//
// Numbers out of the main path (zero, subnormal, infinite, NaN or negative
// bases; exponents that are zero, tiny, huge, infinite or NaN) are sorted out
// first, by their bits; results near the ends of the range of doubles are
// formed at another scale (ScaleNearLimits).

namespace quilar {
namespace {

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }
double FromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

// The sign and the biased exponent: the top 12 bits.
std::uint32_t Top12(double x) { return static_cast<std::uint32_t>(Bits(x) >> 52); }

constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kOneBits = 0x3ff0000000000000;
constexpr std::uint64_t kInfinityBits = 0x7ff0000000000000;

// ln 2 in two parts: a head of 42 bits and the rest.
constexpr double kLn2Head = 0x1.62e42fefa38p-1;
constexpr double kLn2Tail = 0x1.ef35793c7673p-45;

// log1p(r) ~ r + a0 r^2 + a0 r^3 (a1 + a2 r + a0 r^2 (a3 + a4 r + a0 r^2 (a5 + a6 r)))
// with a0 = -1/2: the series' coefficients from r^3 on, divided by -1/2.
constexpr double kLogPoly[7] = {
    -0x1p-1,
    -0x1.555555555556p-1,
    0x1.0000000000006p-1,
    0x1.999999959554ep-1,
    -0x1.555555529a47ap-1,
    -0x1.2495b9b4845e9p+0,
    0x1.0002b8b263fc3p+0,
};

// The significand's range starts at the bit pattern of 0x1.69555p-1.
constexpr std::uint64_t kLogRangeStart = 0x3fe6955500000000;

// N / ln 2, with N = 128 steps per power of two, and -ln 2 / N in two parts.
constexpr double kInverseLn2N = 0x1.71547652b82fep+7;
constexpr double kMinusLn2NHead = -0x1.62e42fefap-8;
constexpr double kMinusLn2NTail = -0x1.cf79abc9e3b3ap-47;
// 1.5 * 2^52: added to a number below 2^51 in magnitude, it leaves the nearest
// integer in the low bits of the sum.
constexpr double kRoundingShift = 0x1.8p+52;
// exp(r) - 1 - r = r^2 * (c2 + c3 r) + r^4 * (c4 + c5 r).
constexpr double kC2 = 0x1.ffffffffffdbdp-2;
constexpr double kC3 = 0x1.555555555543cp-3;
constexpr double kC4 = 0x1.55555cf172b91p-5;
constexpr double kC5 = 0x1.1111167a4d017p-7;

// The biased exponent of 2^-54, below which exp(x) rounds to 1 + x, and the
// distance to that of 512, beyond which the result may leave the normal range.
constexpr std::uint32_t kExpTinyTop = 0x3c9;
constexpr std::uint32_t kExpNormalSpan = 0x408 - kExpTinyTop;
// The biased exponent of 1024: beyond it every result overflows or underflows.
constexpr std::uint32_t kExpHugeTop = 0x409;

struct DoubleDouble {
  double hi;
  double lo;
};

// log x for the bits of a positive normal x (a subnormal one comes here as
// the bits of x * 2^52 with 52 taken off the exponent field).
DoubleDouble Log(std::uint64_t ix) {
  const std::uint64_t offset = ix - kLogRangeStart;
  const auto& entry = power_tables::kLog[(offset >> 45) % 128];
  const int k = static_cast<int>(static_cast<std::int64_t>(offset) >> 52);
  const double z = FromBits(ix - (offset & std::uint64_t{0xfff} << 52));
  const double kd = k;

  const double r = std::fma(z, entry.inverse, -1.0);
  // k ln 2 + log(1/inverse) + r, as t2 plus the error lo2 of its last sum.
  const double t1 = std::fma(kd, kLn2Head, entry.log_c);
  const double t2 = t1 + r;
  const double lo1 = std::fma(kd, kLn2Tail, entry.log_c_tail);
  const double lo2 = t1 - t2 + r;

  // The term -r^2 / 2, added to t2 with the errors of its product (lo3) and
  // of the sum (lo4); the rest of log1p(r) is r^3 times a polynomial.
  const double ar = kLogPoly[0] * r;
  const double ar2 = r * ar;
  const double ar3 = r * ar2;
  const double hi = t2 + ar2;
  const double lo3 = std::fma(ar, r, -ar2);
  const double lo4 = t2 - hi + ar2;
  const double inner =
      std::fma(ar2, std::fma(r, kLogPoly[6], kLogPoly[5]), std::fma(r, kLogPoly[4], kLogPoly[3]));
  const double poly = std::fma(ar2, inner, std::fma(r, kLogPoly[2], kLogPoly[1]));
  const double lo = std::fma(ar3, poly, lo1 + lo2 + lo3 + lo4);

  const double sum = hi + lo;
  return {sum, hi - sum + lo};
}

// +-infinity and +-0 for a result beyond the range, by a product that raises
// the overflow or the underflow.
double Overflow(std::uint64_t sign) { return (sign ? -0x1p769 : 0x1p769) * 0x1p769; }
double Underflow(std::uint64_t sign) { return (sign ? -0x1p-767 : 0x1p-767) * 0x1p-767; }

// scale * (1 + tmp) where scale's exponent field has gone out of its range:
// formed at a scale 2^1009 lower (k > 0) or 2^1022 higher (k < 0). A result
// below 2^-1022 is first rounded to the precision it will have as a
// subnormal, by adding +-1 to it as a double-double and taking the 1 off
// again, so that it is rounded once and not twice.
double ScaleNearLimits(double tmp, std::uint64_t scale_bits, std::uint64_t ki) {
  // Bit 31 of ki is k's sign.
  if ((ki & 0x80000000) == 0) {
    const double scale = FromBits(scale_bits - (std::uint64_t{1009} << 52));
    return 0x1p1009 * std::fma(scale, tmp, scale);
  }
  scale_bits += std::uint64_t{1022} << 52;
  const double scale = FromBits(scale_bits);
  const double product = scale * tmp;
  double y = scale + product;
  if (std::fabs(y) < 1.0) {
    const double one = y < 0.0 ? -1.0 : 1.0;
    double lo = scale - y + product;
    const double hi = one + y;
    lo = one - hi + y + lo;
    y = (hi + lo) - one;
    // A result that rounds to zero keeps its sign.
    if (y == 0.0) y = FromBits(scale_bits & kSignBit);
  }
  return 0x1p-1022 * y;
}

// exp(x + x_tail) for |x_tail| far below an ulp of x, negated when sign is the
// sign bit.
double Exp(double x, double x_tail, std::uint64_t sign) {
  std::uint32_t top = Top12(x) & 0x7ff;
  bool near_limits = false;
  if (top - kExpTinyTop >= kExpNormalSpan) {
    if (top < kExpTinyTop) {
      const double one = 1.0 + x;
      return sign ? -one : one;
    }
    if (top >= kExpHugeTop) return (Bits(x) >> 63) ? Underflow(sign) : Overflow(sign);
    near_limits = true;
  }

  // k = the integer nearest x * N / ln 2, then r = x - k ln 2 / N.
  double kd = std::fma(x, kInverseLn2N, kRoundingShift);
  const std::uint64_t ki = Bits(kd);
  kd -= kRoundingShift;
  double r = std::fma(kd, kMinusLn2NHead, x);
  r = std::fma(kd, kMinusLn2NTail, r);
  r += x_tail;

  // 2^(k/N) = 2^(k div N) * scale * (1 + tail). The low bits of ki are k in
  // two's complement; k div N goes into the exponent field of the table's
  // scale (it may wrap there when the result leaves the normal range).
  const auto& entry = power_tables::kExp[ki % 128];
  const std::uint64_t scale_bits = Bits(entry.scale) + ((ki >> 7) << 52) + sign;

  // exp(r) * (1 + tail) - 1, to first order in tail.
  const double r2 = r * r;
  double tmp = std::fma(r2, std::fma(r, kC3, kC2), entry.tail + r);
  tmp = std::fma(r2 * r2, std::fma(r, kC5, kC4), tmp);
  if (near_limits) return ScaleNearLimits(tmp, scale_bits, ki);
  const double scale = FromBits(scale_bits);
  return std::fma(scale, tmp, scale);
}

// Whether the bits are those of +-0, +-infinity or a NaN.
bool ZeroInfinityOrNan(std::uint64_t bits) { return 2 * bits - 1 >= 2 * kInfinityBits - 1; }

bool IsSignalingNan(double x) {
  return 2 * (Bits(x) ^ 0x0008000000000000) > 2 * std::uint64_t{0x7ff8000000000000};
}

// A NaN of the bits given, made quiet. A NaN operand gives its own NaN, quiet,
// the base's where both are NaNs (as the sum x + y gives it on x86-64).
double QuietNan(std::uint64_t bits) { return FromBits(bits | 0x0008000000000000); }

// The NaN of an invalid operation on numbers, raising its flag: the quiet NaN
// with the sign bit set and no payload, as x86-64 forms it (WebAssembly leaves
// the sign open).
double DefaultNan(double x) { return std::copysign((x - x) / (x - x), -1.0); }

enum class Parity { kNotInteger, kOdd, kEven };

// Whether y (its bits) is an integer, and if so an odd or an even one.
Parity IntegerParity(std::uint64_t iy) {
  const int e = static_cast<int>(iy >> 52 & 0x7ff);
  if (e < 0x3ff) return Parity::kNotInteger;
  if (e > 0x3ff + 52) return Parity::kEven;
  const std::uint64_t unit = std::uint64_t{1} << (0x3ff + 52 - e);
  if (iy & (unit - 1)) return Parity::kNotInteger;
  return (iy & unit) ? Parity::kOdd : Parity::kEven;
}

}  // namespace

double Power(double x, double y) {
  std::uint64_t ix = Bits(x);
  const std::uint64_t iy = Bits(y);
  std::uint32_t top_x = Top12(x);
  const std::uint32_t top_y = Top12(y);
  std::uint64_t sign = 0;

  // The main path takes a positive normal x and 2^-65 <= |y| < 2^63.
  const auto y_out_of_range = [&] { return (top_y & 0x7ff) - 0x3be >= 0x43e - 0x3be; };
  if (top_x - 0x001 >= 0x7ff - 0x001 || y_out_of_range()) [[unlikely]] {
    if (ZeroInfinityOrNan(iy)) {
      if (2 * iy == 0) return IsSignalingNan(x) ? QuietNan(ix) : 1.0;
      if (ix == kOneBits) return IsSignalingNan(y) ? QuietNan(iy) : 1.0;
      if (2 * ix > 2 * kInfinityBits) return QuietNan(ix);
      if (2 * iy > 2 * kInfinityBits) return QuietNan(iy);
      if (2 * ix == 2 * kOneBits) return 1.0;
      // |x| < 1 with y = +infinity, or |x| > 1 with y = -infinity.
      if ((2 * ix < 2 * kOneBits) == !(iy >> 63)) return 0.0;
      return y * y;
    }
    if (ZeroInfinityOrNan(ix)) {
      // x^y = |x|^y for even or non-integer y, -|x|^y for odd y.
      const bool negate = (ix >> 63) && IntegerParity(iy) == Parity::kOdd;
      if (2 * ix > 2 * kInfinityBits) return QuietNan(negate ? ix ^ kSignBit : ix);
      const double x2 = negate ? -(x * x) : x * x;
      return (iy >> 63) ? 1 / x2 : x2;
    }
    // x and y are finite and nonzero from here on.
    if (ix >> 63) {
      const Parity parity = IntegerParity(iy);
      if (parity == Parity::kNotInteger) return DefaultNan(x);
      if (parity == Parity::kOdd) sign = kSignBit;
      ix &= ~kSignBit;
      top_x &= 0x7ff;
    }
    if (y_out_of_range()) {
      // y is not odd here, so the sign is +.
      if (ix == kOneBits) return 1.0;
      // |y| < 2^-65: x^y = 1 + y log x rounds to 1, given as 1 + y or 1 - y
      // after the sign of y log x.
      if ((top_y & 0x7ff) < 0x3be) return ix > kOneBits ? 1.0 + y : 1.0 - y;
      // |y| >= 2^63: every result overflows or underflows.
      return (ix > kOneBits) == (top_y < 0x800) ? Overflow(0) : Underflow(0);
    }
    if (top_x == 0) {
      // A subnormal x, made normal by 2^52 with the exponent field taken down
      // by 52 (below its range, which the logarithm's k allows).
      ix = Bits(x * 0x1p52) & ~kSignBit;
      ix -= std::uint64_t{52} << 52;
    }
  }

  const DoubleDouble log_x = Log(ix);
  // y log x as a head and its tail: the product's rounding error by a fused
  // multiply-add, and y times log's own tail.
  const double head = y * log_x.hi;
  const double tail = std::fma(y, log_x.lo, std::fma(y, log_x.hi, -head));
  return Exp(head, tail, sign);
}

}  // namespace quilar
