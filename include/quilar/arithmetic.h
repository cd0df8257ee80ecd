#pragma once
// How a run does its arithmetic: the two settings of RunOptions, taken as they
// are by the step loop.

namespace quilar {

enum class Arithmetic {
  kAutomatic,     // fast, checked where a pass faulted: found by the processor's exception flags,
                  // or as kWithoutFlags where the machine has none (WebAssembly)
  kChecked,       // every pass in the checked arithmetic (slower, same results)
  kWithoutFlags,  // fast, each pass's faults found by testing its values, not by the flags
};

enum class VectorWidth {
  kAutomatic,  // the widest the processor has
  kPortable,   // the vectors of every processor of its kind
  kWide,       // AVX2 (x86-64); refused where the processor has none
};

}  // namespace quilar
