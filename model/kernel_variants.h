#pragma once
// The step loop runs each pass in one of two arithmetics (quilar/arithmetic.h):
// the checked one (model/checked_number.h), one computation after another in
// the program's order, and the fast one, whose kernels are built for each
// vector width: for every processor, and for x86-64 processors with AVX2. A
// run picks its width at its start (the wider one where the processor has it,
// or the one it is told to use). Both widths do the same IEEE operation on
// each element in the same order (no fused multiply-add, no reassociation), so
// they give the same results bit for bit; the wide one only does four layers
// at once instead of two.

#include <cstdint>
#include <type_traits>
#include <utility>

#include "model/checked_number.h"
#include "quilar/arithmetic.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define QUILAR_HAS_WIDE_KERNELS 1
#define QUILAR_WIDE_TARGET __attribute__((target("avx2")))
#else
#define QUILAR_WIDE_TARGET
#endif

// A part of a kernel: built into each variant of the kernel that calls it,
// never called apart (which would leave it without the wider vectors).
#define QUILAR_KERNEL_PART [[gnu::always_inline]] inline

// A function of its own whose parameters stay as they are: GCC rewrites none
// of them (noipa), another compiler at least calls it apart. Everything it
// calls is built into it (flatten), the lambdas of its loops too, however many
// kernels a file instantiates.
#if defined(__GNUC__) && !defined(__clang__)
#define QUILAR_KERNEL_ENTRY [[gnu::noipa, gnu::flatten]]
#else
#define QUILAR_KERNEL_ENTRY [[gnu::noinline, gnu::flatten]]
#endif

// Before a loop over the layers whose passes do not depend on each other: every
// array a kernel writes is one of the run's own per-layer arrays, written only
// at the layer of the pass and read at no other, so the loop may take several
// layers at once whatever the compiler can prove about the arrays.
#if defined(__GNUC__) && !defined(__clang__)
#define QUILAR_INDEPENDENT_LAYERS _Pragma("GCC ivdep")
#elif defined(__clang__)
#define QUILAR_INDEPENDENT_LAYERS _Pragma("clang loop vectorize(assume_safety)")
#else
#define QUILAR_INDEPENDENT_LAYERS
#endif

namespace quilar {

// Whether this processor runs the wide vectors.
bool WideKernelsAvailable();

// The width a run uses for the one it is told: kAutomatic is the wide one where
// the processor has it.
inline VectorWidth UsedVectorWidth(VectorWidth told) {
  if (told != VectorWidth::kAutomatic) return told;
  return WideKernelsAvailable() ? VectorWidth::kWide : VectorWidth::kPortable;
}

// The one dispatch of the vector widths. Kernel, a function made of kernel
// parts, is built into one function for each width; For gives the one of the
// width given (kPortable or kWide, as UsedVectorWidth gives it). Each takes
// the kernel's own parameters as they are (no interprocedural rewriting of
// them), so that a caller passes them on with a jump.
template <auto Kernel>
struct ForEachWidth;

template <typename Result, typename... Parameters, Result (*Kernel)(Parameters...)>
struct ForEachWidth<Kernel> {
  using Function = Result (*)(Parameters...);

  QUILAR_KERNEL_ENTRY static Result Portable(Parameters... parameters) {
    return Kernel(std::forward<Parameters>(parameters)...);
  }
#if defined(QUILAR_HAS_WIDE_KERNELS)
  QUILAR_KERNEL_ENTRY QUILAR_WIDE_TARGET static Result Wide(Parameters... parameters) {
    return Kernel(std::forward<Parameters>(parameters)...);
  }
#endif
  static Function For(VectorWidth width) {
#if defined(QUILAR_HAS_WIDE_KERNELS)
    if (width == VectorWidth::kWide) return &Wide;
#else
    (void)width;
#endif
    return &Portable;
  }
};

// Kernel(arguments...) in the vectors of `width`.
template <auto Kernel, typename... Arguments>
auto InVectors(VectorWidth width, Arguments&&... arguments) {
  return ForEachWidth<Kernel>::For(width)(std::forward<Arguments>(arguments)...);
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
// Clang turns an OR of all-ones masks into a select that its vectoriser takes
// for no reduction, and leaves such a loop unvectorised; with 0 and 1 it takes
// it.
QUILAR_KERNEL_PART std::uint64_t LaneMask(bool test) {
#if defined(__clang__)
  return static_cast<std::uint64_t>(test);
#else
  return test ? ~std::uint64_t{0} : 0;
#endif
}

}  // namespace quilar
