#pragma once
// The processor's sticky floating-point exception flags, where it has them.
// The fast arithmetic (model/checked_number.h) runs on plain doubles with every
// trap masked; an operation that divides by zero, is invalid or overflows
// leaves its flag raised, and the step loop reads the flags once per pass.
// Where the machine has no such flags (WebAssembly), the checked arithmetic
// runs throughout.
//
// A run works in a floating-point environment of its own: rounding to nearest,
// every exception masked, no flush of subnormal numbers to zero (which another
// library of the process may have asked for), flags clear. The caller's
// environment, flags included, is back when the run returns or calls out.

#include <cstdint>

#if defined(__x86_64__) && defined(__SSE2__)
#include <xmmintrin.h>
#define QUILAR_SSE_FLAGS 1
#endif

namespace quilar {

#if defined(QUILAR_SSE_FLAGS)
inline constexpr bool kHasFaultFlags = true;

// MXCSR: every exception masked, round to nearest, no flush to zero or
// denormals-are-zero, no flag raised.
inline constexpr unsigned kRunControl = 0x1F80;
// The flags of an invalid operation, a division by zero and an overflow.
inline constexpr unsigned kFaultFlags = 0x01 | 0x04 | 0x08;

inline bool FaultFlagsRaised() { return (_mm_getcsr() & kFaultFlags) != 0; }
inline void ClearFaultFlags() { _mm_setcsr(kRunControl); }

// The run's environment for the lifetime of the object, the caller's again
// afterwards (and, with Suspend, while the caller's code is called).
class FloatingPointEnvironment {
 public:
  FloatingPointEnvironment() : caller_(_mm_getcsr()) { _mm_setcsr(kRunControl); }
  ~FloatingPointEnvironment() { _mm_setcsr(caller_); }
  FloatingPointEnvironment(const FloatingPointEnvironment&) = delete;
  FloatingPointEnvironment& operator=(const FloatingPointEnvironment&) = delete;

  // Calls back into the caller's code in the caller's environment; the run's
  // comes back afresh, so nothing the callback raises counts for the run.
  template <typename Call>
  void Suspend(Call&& call) {
    _mm_setcsr(caller_);
    struct Resume {
      ~Resume() { _mm_setcsr(kRunControl); }
    } resume;
    call();
  }

 private:
  unsigned caller_;
};
#else
inline constexpr bool kHasFaultFlags = false;
inline bool FaultFlagsRaised() { return false; }
inline void ClearFaultFlags() {}
class FloatingPointEnvironment {
 public:
  template <typename Call>
  void Suspend(Call&& call) {
    call();
  }
};
#endif

}  // namespace quilar
