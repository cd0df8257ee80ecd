#pragma once
// The kernels of the step loop come in three variants: the fast arithmetic
// built for every processor, the fast arithmetic built for x86-64 processors
// with AVX2, and the checked arithmetic (model/checked_number.h). A run picks
// one variant of the fast arithmetic at its start (the wider one where the
// processor has it, or the one it is told to use) and the checked one for the
// passes it must check. Both fast variants do the same IEEE operation on each
// element in the same order (no fused multiply-add, no reassociation), so they
// give the same results bit for bit; the wide one only does four layers at once
// instead of two.

#include <cstdint>
#include <type_traits>

#include "model/checked_number.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define QUILAR_HAS_WIDE_KERNELS 1
#define QUILAR_WIDE_TARGET __attribute__((target("avx2")))
#else
#define QUILAR_WIDE_TARGET
#endif

// A part of a kernel: built into each variant of the kernel that calls it,
// never called apart (which would leave it without the wider vectors).
#define QUILAR_KERNEL_PART [[gnu::always_inline]] inline

// Before a loop over the layers whose passes do not depend on each other: every
// array a kernel writes is one of the run's own per-layer arrays, written only
// at the layer of the pass and read at no other, so the loop may take several
// layers at once whatever the compiler can prove about the arrays.
#if defined(__GNUC__) && !defined(__clang__)
#define QUILAR_INDEPENDENT_LAYERS _Pragma("GCC ivdep")
#else
#define QUILAR_INDEPENDENT_LAYERS
#endif

namespace quilar {

enum class Kernels {
  kPortable,  // fast arithmetic, vectors every x86-64 processor has
  kWide,      // fast arithmetic, AVX2
  kChecked,   // checked arithmetic
};

// Whether this processor runs the wide variant.
bool WideKernelsAvailable();

// The fast variant a run uses when it is not told: the wide one where the
// processor has it.
inline Kernels FastestKernels() {
  return WideKernelsAvailable() ? Kernels::kWide : Kernels::kPortable;
}

// Runs layer(k) for k = first..last: one at a time up to the first k at which
// out + k lies on a 32-byte boundary, then the rest, which the compiler turns
// into vector operations whose stores into `out` (and into every array of the
// same alignment) never straddle a cache line.
template <typename Layer>
QUILAR_KERNEL_PART void ForLayersAligned(const double* out, int first, int last, Layer layer) {
  int k = first;
  for (; k <= last && (reinterpret_cast<std::uintptr_t>(out + k) & 31) != 0; ++k) layer(k);
  QUILAR_INDEPENDENT_LAYERS
  for (; k <= last; ++k) layer(k);
}

// The same loop for a kernel of either arithmetic. The checked one runs the
// layers in order, one at a time, and names the quantity and the layer or face
// of a fault.
template <typename Real, typename Layer>
QUILAR_KERNEL_PART void ForLayers(const double* out, int first, int last, const char* quantity,
                                  Layer layer) {
  if constexpr (std::is_same_v<Real, double>) {
    ForLayersAligned(out, first, last, layer);
  } else {
    for (int k = first; k <= last; ++k) {
      try {
        layer(k);
      } catch (ArithmeticFault& fault) {
        if (fault.quantity == nullptr) {
          fault.quantity = quantity;
          fault.index = k;
        }
        throw;
      }
    }
  }
}

// The same for a loop whose layers depend on each other in order (a running
// sum): never vectorised, so no alignment to seek.
template <typename Real, typename Layer>
QUILAR_KERNEL_PART void ForLayersInOrder(int first, int last, const char* quantity, Layer layer) {
  if constexpr (std::is_same_v<Real, double>) {
    for (int k = first; k <= last; ++k) layer(k);
  } else {
    ForLayers<Real>(nullptr, first, last, quantity, layer);
  }
}

// Runs one computation of a single layer or face, naming it if it faults.
template <typename Real, typename Computation>
QUILAR_KERNEL_PART void AtLayer(const char* quantity, int index, Computation computation) {
  if constexpr (std::is_same_v<Real, double>) {
    computation();
  } else {
    try {
      computation();
    } catch (ArithmeticFault& fault) {
      if (fault.quantity == nullptr) {
        fault.quantity = quantity;
        fault.index = index;
      }
      throw;
    }
  }
}

// A comparison as a lane mask, the form in which vector compares give it: OR-ed
// over a loop, it tells whether the comparison held anywhere, without a branch.
QUILAR_KERNEL_PART std::uint64_t LaneMask(bool test) { return test ? ~std::uint64_t{0} : 0; }

}  // namespace quilar
