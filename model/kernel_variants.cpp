#include "model/kernel_variants.h"

// The C library's header is C (_Bool), which only GCC takes in C++.
#if defined(QUILAR_HAS_WIDE_KERNELS) && defined(__GLIBC__) && !defined(__clang__) && \
    __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define QUILAR_GLIBC_CPU_FEATURES 1
#endif

namespace quilar {

bool WideKernelsAvailable() {
#if defined(QUILAR_GLIBC_CPU_FEATURES)
  // What the C library found at start-up, the system's support for the wide
  // registers included: no probe of the processor of our own.
  return CPU_FEATURE_ACTIVE(AVX2);
#elif defined(QUILAR_HAS_WIDE_KERNELS)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace quilar
