#pragma once
// The number types of the model's arithmetic. Every formula of a run is
// written once as a template over its number type Real, and run by the kernels
// of both arithmetics:
//
// - Real = double is the fast arithmetic: plain IEEE operations, vectorised
//   where the loops allow it, in the fused sweeps of the step loop's fast
//   pass (model/pass_plan.h). A fault does not stop it; it leaves the
//   processor's sticky exception flags raised (model/fault_flags.h), and the
//   step loop does the pass again in the checked arithmetic.
// - Real = Checked is the checked arithmetic, one computation after another in
//   the program's order: each operation tests its own result and throws
//   ArithmeticFault at the first one that faults, so the fault found is the
//   first in program order, with or without flags.
//
// Until the first fault every value of a run is finite (the parameter file can
// only give finite numbers), so an operation faults exactly when its result is
// not finite, and the operands tell which fault it is: x / 0 is a division by
// zero for a nonzero x and an invalid operation for x = 0; a power that cannot
// be formed (a NaN) is an invalid operation, one of a zero base with a negative
// exponent a division by zero; every other result beyond the largest double is
// an overflow. An ordered comparison with a NaN operand is an invalid
// operation too, as the processor has it.
//
// In a template, every operation must have a Real operand for the checked
// instantiation to see it: values are taken from the arrays through the views
// below, and constants meet a Real, never a bare double alone.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "model/arithmetic_fault.h"
#include "model/power.h"

namespace quilar {

struct Checked {
  double v = 0.0;
  Checked() = default;
  constexpr Checked(double value) : v(value) {}  // NOLINT: constants and loads
};

[[noreturn]] void ThrowArithmeticFault(FaultKind kind);

namespace checked {

inline bool Finite(double x) { return std::fabs(x) <= std::numeric_limits<double>::max(); }

inline Checked Sum(double r) {
  if (!Finite(r)) [[unlikely]]
    ThrowArithmeticFault(FaultKind::kOverflow);
  return r;
}

inline bool Ordered(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) [[unlikely]]
    ThrowArithmeticFault(FaultKind::kInvalidOperation);
  return true;
}

}  // namespace checked

inline Checked operator+(Checked a, Checked b) { return checked::Sum(a.v + b.v); }
inline Checked operator-(Checked a, Checked b) { return checked::Sum(a.v - b.v); }
inline Checked operator*(Checked a, Checked b) { return checked::Sum(a.v * b.v); }
inline Checked operator-(Checked a) { return -a.v; }
inline Checked operator/(Checked a, Checked b) {
  const double r = a.v / b.v;
  if (!checked::Finite(r)) [[unlikely]] {
    if (b.v != 0.0) ThrowArithmeticFault(FaultKind::kOverflow);
    ThrowArithmeticFault(a.v == 0.0 ? FaultKind::kInvalidOperation : FaultKind::kDivisionByZero);
  }
  return r;
}

inline bool operator<(Checked a, Checked b) { return checked::Ordered(a.v, b.v) && a.v < b.v; }
inline bool operator>(Checked a, Checked b) { return checked::Ordered(a.v, b.v) && a.v > b.v; }
inline bool operator<=(Checked a, Checked b) { return checked::Ordered(a.v, b.v) && a.v <= b.v; }
inline bool operator>=(Checked a, Checked b) { return checked::Ordered(a.v, b.v) && a.v >= b.v; }
// Equality is a quiet comparison: it raises nothing, even for a NaN.
inline bool operator==(Checked a, Checked b) { return a.v == b.v; }

// |x|, which raises nothing. In WebAssembly by a mask on the sign bit, which a
// vector loop keeps in a register, where an engine loads a constant of its own
// for every vector |x|.
inline double Abs(double x) {
#if defined(__wasm__)
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & ~(std::uint64_t{1} << 63));
#else
  return std::fabs(x);
#endif
}
inline Checked Abs(Checked x) { return std::fabs(x.v); }

// The general power function: the model's own (model/power.h), so that every
// build and processor gives the same bits.
inline double Pow(double base, double exponent) { return Power(base, exponent); }
inline Checked Pow(Checked base, Checked exponent) {
  const double r = Power(base.v, exponent.v);
  if (!checked::Finite(r)) [[unlikely]] {
    if (std::isnan(r)) ThrowArithmeticFault(FaultKind::kInvalidOperation);
    ThrowArithmeticFault(base.v == 0.0 ? FaultKind::kDivisionByZero : FaultKind::kOverflow);
  }
  return r;
}

// The double held by a number of either type.
inline double Value(double x) { return x; }
inline double Value(Checked x) { return x.v; }

// Views of the per-layer arrays for a kernel: plain restricted pointers for the
// fast instantiation, so that the compiler vectorises the loops as before; for
// the checked one, elements read as Checked and written from Checked.
template <typename Real>
struct LayerArrays;

template <>
struct LayerArrays<double> {
  using In = const double* __restrict;
  using Out = double* __restrict;
  static const double* Read(const double* p) { return p; }
  static double* Write(double* p) { return p; }
};

struct CheckedIn {
  const double* p;
  Checked operator[](std::int64_t i) const { return p[i]; }
};
struct CheckedSlot {
  double& slot;
  CheckedSlot& operator=(Checked x) {
    slot = x.v;
    return *this;
  }
  operator Checked() const { return slot; }  // NOLINT: read back as a number
};
struct CheckedOut {
  double* p;
  CheckedSlot operator[](std::int64_t i) const { return {p[i]}; }
  operator CheckedIn() const { return {p}; }  // NOLINT: written arrays are read too
};

template <>
struct LayerArrays<Checked> {
  using In = CheckedIn;
  using Out = CheckedOut;
  static In Read(const double* p) { return {p}; }
  static Out Write(double* p) { return {p}; }
};

template <typename Real>
using In = typename LayerArrays<Real>::In;
template <typename Real>
using Out = typename LayerArrays<Real>::Out;

}  // namespace quilar
