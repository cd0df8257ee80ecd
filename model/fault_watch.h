#pragma once
// Faults of a pass of the fast arithmetic found without the processor's
// exception flags, for a machine that has none (WebAssembly) and, asked so
// (Arithmetic::kWithoutFlags), anywhere.
//
// Every value a pass starts from is finite (a fault ends the run), so an
// operation of the pass faults exactly when its result is not finite, and a
// value that is not finite stays so through every later addition,
// subtraction, multiplication, division by a finite number and |x|. The watch
// is shown a few values of each pass such that every operation that can fault
// feeds one of them by those operations alone:
//
// - of the rates, each layer's SUMLIQ: every rate that moves the layer's
//   liquid, in size (the flows across its faces, which XLC feeds, its release
//   and its exchange, which its liquid and solid feed, formed by the update
//   with every amount); the uptake's XLC - CMIN and, where it is formed, its
//   divisor KM + XLC - CMIN; with release pools, V - VOLR, by which they are
//   shared out;
// - of the totals, TOTALL, TOTSL and RATIOA where they are formed, and RATIOB,
//   which the root pool and the uptake of the step feed;
// - of the update, where some pool lies beyond the pool limit
//   (model/pass_plan.h), the release pools, XSC and each layer's XL + XS,
//   the divisor of its exchange: within the limit none of them can leave the
//   range of a double.
//
// A divisor is shown itself: a quotient by an infinite one would be zero. An
// ordered comparison with a NaN raises nothing to see, but its NaN came from a
// fault that feeds a watched value. What a pass forms once, outside its loops
// over the layers (the print-time decision and record, the step choice where
// it leaves the ladder, the clock), it forms in the checked arithmetic, which
// throws at a fault; the step choice's search on the ladder cannot fault while
// the sums are finite. A pass whose watch is raised, or whose checked part
// threw, is done again in the checked arithmetic (run/run_driver.cpp), which
// finds the first fault in program order. model/tests/fault_watch_test.cpp
// makes each operation fault in turn.

#include <bit>
#include <cstdint>

#include "model/kernel_variants.h"

namespace quilar {

// How the fast arithmetic finds the faults of a pass.
enum class FaultFinding {
  kFlags,  // the processor's sticky flags (model/fault_flags.h)
  kWatch,  // a FaultWatch over the pass's values
};

// The watch of one pass: OR-ed over the values shown, the bits of x - x are
// those of +0 for a finite x and of a NaN for any other.
struct FaultWatch {
  std::uint64_t bits = 0;

  QUILAR_KERNEL_PART void Finite(double x) { bits |= std::bit_cast<std::uint64_t>(x - x); }
  QUILAR_KERNEL_PART void Add(const FaultWatch& other) { bits |= other.bits; }
  bool Raised() const { return bits != 0; }
};

// The same for the kernels that find faults by the flags: nothing to do.
struct NoWatch {
  QUILAR_KERNEL_PART void Finite(double) {}
  QUILAR_KERNEL_PART void Add(const NoWatch&) {}
  bool Raised() const { return false; }
};

}  // namespace quilar
