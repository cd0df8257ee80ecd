#include "model/kernel_variants.h"

namespace quilar {

bool WideKernelsAvailable() {
#if defined(QUILAR_HAS_WIDE_KERNELS)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace quilar
