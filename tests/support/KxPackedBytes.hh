// Test helpers for packed states: reading and patching fields of a packed
// buffer, and resealing its trailing CRC-32 after a patch.
#ifndef KxPackedBytes_hh
#define KxPackedBytes_hh

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kxtest {

using Bytes = std::vector<unsigned char>;

/// CRC-32 (IEEE, reflected), bit by bit, of all but the last four bytes,
/// written little-endian into those four: refreshes the checksum of a patched
/// buffer.
inline void Reseal(Bytes& b) {
  std::uint32_t c = 0xffffffffu;
  for (std::size_t i = 0; i + 4 < b.size(); ++i) {
    c ^= b[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  c ^= 0xffffffffu;
  for (int i = 0; i < 4; ++i)
    b[b.size() - 4 + std::size_t(i)] = static_cast<unsigned char>(c >> (8 * i));
}

/// Writes v at byte offset `at`.
template <class T>
void Put(Bytes& b, std::size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);  // little-endian machine
}

/// Reads a T at byte offset `at`.
template <class T>
T Get(const Bytes& b, std::size_t at) {
  T v;
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}

}  // namespace kxtest

#endif
