#pragma once
// SHA-256 of a file's bytes, for the provenance of a sweep's store: the store
// names the base file and the sweep table by their digests, so that a store
// made from other files is never mixed with this sweep's runs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quilar::sweep {

// The digest in pieces: Add the bytes as they come, then Hex.
class Sha256 {
 public:
  Sha256();
  void Add(std::string_view bytes);
  // The 64 lowercase hexadecimal digits of the digest; the object is done.
  std::string Hex();

 private:
  void Block(const unsigned char* block);

  std::array<std::uint32_t, 8> state_;
  std::array<unsigned char, 64> pending_{};
  std::size_t pending_size_ = 0;
  std::uint64_t length_ = 0;
};

// The digest of bytes, as Hex gives it.
std::string Sha256Hex(std::string_view bytes);

}  // namespace quilar::sweep
