#pragma once
// The per-layer arrays of a run: vectors of doubles whose element 2, the first
// of the middle layers, lies on a 64-byte boundary in every array. The vector
// loops of the step loop start there, so their loads and stores of four layers
// at a time stay within one cache line wherever the allocator puts a block.
// Otherwise a std::vector<double>, and exchanged with one freely.

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

namespace quilar {

template <typename T>
struct LayerAllocator {
  using value_type = T;
  // A block starts this far before a 64-byte boundary, on which element 2 lies.
  static constexpr std::size_t kLead = 64 - 2 * sizeof(T);
  static constexpr std::align_val_t kAlignment{64};

  LayerAllocator() = default;
  template <typename U>
  LayerAllocator(const LayerAllocator<U>&) {}  // NOLINT: rebinding

  T* allocate(std::size_t n) {
    auto* block = static_cast<std::byte*>(::operator new(n * sizeof(T) + kLead, kAlignment));
    return reinterpret_cast<T*>(block + kLead);
  }
  void deallocate(T* p, std::size_t) {
    ::operator delete(reinterpret_cast<std::byte*>(p) - kLead, kAlignment);
  }
  template <typename U>
  bool operator==(const LayerAllocator<U>&) const {
    return true;
  }
};

class LayerArray : public std::vector<double, LayerAllocator<double>> {
 public:
  using Base = std::vector<double, LayerAllocator<double>>;
  using Base::Base;
  LayerArray() = default;
  LayerArray(const std::vector<double>& values)  // NOLINT: exchanged freely
      : Base(values.begin(), values.end()) {}
  LayerArray& operator=(const std::vector<double>& values) {
    assign(values.begin(), values.end());
    return *this;
  }
  operator std::vector<double>() const { return {begin(), end()}; }  // NOLINT

  friend bool operator==(const LayerArray& a, const LayerArray& b) {
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
  friend bool operator==(const LayerArray& a, const std::vector<double>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
};

}  // namespace quilar
