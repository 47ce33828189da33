/*
 * Builds the lookup tables at compile time, then carries one running remainder from the eight-byte
 * loop into the bytewise tail.
 */
#include "KxPackedBytes.hh"

#include <array>

namespace kxpacked {

namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// Table k gives the CRC of a byte followed by k zero bytes.
constexpr Tables MakeTables() {
  Tables t{};
  for (std::uint32_t b = 0; b < 256; ++b) {
    std::uint32_t c = b;
    for (int i = 0; i < 8; ++i) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][b] = c;
  }
  // Row k extends row k - 1 by one zero byte, so k must ascend.
  for (std::size_t k = 1; k < 8; ++k)
    for (std::size_t b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFFu];
  return t;
}

constexpr Tables kTables = MakeTables();

}  // namespace

std::uint32_t Crc32(const unsigned char* data, std::size_t size) {
  std::uint32_t c = 0xFFFFFFFFu;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    // Assembled by shifts, so the result does not depend on the host's byte order.
    const std::uint32_t lo =
        c ^ (std::uint32_t(data[i]) | std::uint32_t(data[i + 1]) << 8 |
             std::uint32_t(data[i + 2]) << 16 | std::uint32_t(data[i + 3]) << 24);
    // Byte 0 has seven bytes after it in the block, hence table 7; byte 7 has none, hence table 0.
    c = kTables[7][lo & 0xFFu] ^ kTables[6][(lo >> 8) & 0xFFu] ^ kTables[5][(lo >> 16) & 0xFFu] ^
        kTables[4][lo >> 24] ^ kTables[3][data[i + 4]] ^ kTables[2][data[i + 5]] ^
        kTables[1][data[i + 6]] ^ kTables[0][data[i + 7]];
  }
  for (; i < size; ++i) c = kTables[0][(c ^ data[i]) & 0xFFu] ^ (c >> 8);
  // Empty input skips both loops and gives 0.
  return c ^ 0xFFFFFFFFu;
}

}  // namespace kxpacked
