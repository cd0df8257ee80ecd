#pragma once
// The kernels of the step loop are built twice, for every x86-64 processor and
// for those with AVX2, and the program takes the wider one where the processor
// has it. Either build does the same IEEE operation on each element in the same
// order (no fused multiply-add, no reassociation), so the results are the same
// bit for bit; AVX2 only does four layers at once instead of two.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QUILAR_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define QUILAR_WIDE_VECTORS
#endif

// A helper of such a kernel: built into each version of the kernel that calls
// it, never called apart (which would leave it without the wider vectors).
#define QUILAR_KERNEL_PART [[gnu::always_inline]] inline

#include <cstdint>

namespace quilar {

// Runs layer(k) for k = first..last: one at a time up to the first k at which
// out + k lies on a 32-byte boundary, then the rest, which the compiler turns
// into vector operations whose stores into `out` (and into every array of the
// same alignment) never straddle a cache line.
template <typename Layer>
QUILAR_KERNEL_PART void ForLayersAligned(const double* out, int first, int last, Layer layer) {
  int k = first;
  for (; k <= last && (reinterpret_cast<std::uintptr_t>(out + k) & 31) != 0; ++k) layer(k);
  for (; k <= last; ++k) layer(k);
}

// A comparison as a lane mask, the form in which vector compares give it: OR-ed
// over a loop, it tells whether the comparison held anywhere, without a branch.
QUILAR_KERNEL_PART std::uint64_t LaneMask(bool test) { return test ? ~std::uint64_t{0} : 0; }

}  // namespace quilar
