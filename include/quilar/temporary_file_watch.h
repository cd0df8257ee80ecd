#pragma once
// The temporary file of a result-file write, for a signal handler of the
// caller's: a program that ends by SIGTERM, SIGINT or SIGHUP while the new file
// is written removes what the write made, and the old file stays as it was.
// The library installs no handler of its own.

#include <atomic>
#include <cstddef>

namespace quilar {

class FileReplacement;

// Where a signal handler finds the temporary file of a replacement under way:
// the folder and the name, set before the name exists and cleared after it is
// gone, in a fixed buffer. One watch serves one replacement at a time.
class TemporaryFileWatch {
 public:
  TemporaryFileWatch() = default;
  TemporaryFileWatch(const TemporaryFileWatch&) = delete;
  TemporaryFileWatch& operator=(const TemporaryFileWatch&) = delete;

  // Removes the temporary file if one is named now. Async-signal-safe: one
  // unlinkat, no allocation, errno kept. Meant for a handler that ends the
  // process next; the replacement itself must not go on afterwards.
  void RemoveTemporary() const noexcept;

  static constexpr std::size_t kNameBytes = 64;

 private:
  friend class FileReplacement;
  void Watch(int folder, const char* name) noexcept;
  void Clear() noexcept;

  static_assert(std::atomic<int>::is_always_lock_free);
  std::atomic<int> folder_{-1};  // -1: nothing named
  char name_[kNameBytes] = {};
};

}  // namespace quilar
