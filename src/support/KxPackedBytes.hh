// Little-endian byte writer and bounds-checked reader for the packed forms of
// the statistics classes. Doubles travel as their IEEE bit patterns, so a
// round trip is exact for every value, NaN payloads included.
#ifndef KxPackedBytes_hh
#define KxPackedBytes_hh

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "KxException.hh"

namespace kxpacked {

/// CRC-32 (the IEEE polynomial, reflected, as in zip and PNG) of
/// data[0, size), eight bytes at a time. Detects every single-bit error, every
/// burst of up to 32 bits and every two-bit error in buffers under 512 MiB.
std::uint32_t Crc32(const unsigned char* data, std::size_t size);

/// Size of the checksum that closes a packed form of version 2.
constexpr std::size_t kChecksumSize = 4;

/// True if the last four bytes of data[0, size) hold, little-endian, the
/// CRC-32 of the bytes before them.
inline bool ChecksumMatches(const unsigned char* data, std::size_t size) {
  if (size < kChecksumSize) return false;
  const std::size_t body = size - kChecksumSize;
  std::uint32_t stored = 0;
  for (std::size_t i = 0; i < kChecksumSize; ++i)
    stored |= std::uint32_t(data[body + i]) << (8 * i);
  return Crc32(data, body) == stored;
}

/// Reports a refused call of `origin` ("InvalidCall") and returns false.
inline bool Refuse(const char* origin, const char* message) {
  KxException(origin, "InvalidCall", KxExceptionSeverity(0), message);
  return false;
}

class Writer {
 public:
  explicit Writer(std::size_t size) { fBytes.reserve(size); }
  void Magic(const char (&m)[5]) { fBytes.insert(fBytes.end(), m, m + 4); }
  void U32(std::uint32_t v) { Put(v, 4); }
  void U64(std::uint64_t v) { Put(v, 8); }
  void I32(std::int32_t v) { U32(std::uint32_t(v)); }
  void F64(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    U64(u);
  }
  /// Appends the CRC-32 of everything written so far.
  void Checksum() { U32(Crc32(fBytes.data(), fBytes.size())); }
  std::vector<unsigned char> Take() { return std::move(fBytes); }

 private:
  void Put(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) fBytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
  }
  std::vector<unsigned char> fBytes;
};

/// Reads in order; the caller checks the total size first, so a read past the
/// end is a programming error and yields zeros rather than touching memory.
class Reader {
 public:
  Reader(const unsigned char* data, std::size_t size) : fData(data), fSize(size) {}
  bool Magic(const char (&m)[5]) {
    if (fSize - fPos < 4) return false;
    const bool same = std::memcmp(fData + fPos, m, 4) == 0;
    fPos += 4;
    return same;
  }
  std::uint32_t U32() { return std::uint32_t(Get(4)); }
  std::uint64_t U64() { return Get(8); }
  std::int32_t I32() {
    const std::uint32_t u = U32();
    std::int32_t v;
    std::memcpy(&v, &u, sizeof v);
    return v;
  }
  double F64() {
    const std::uint64_t u = U64();
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
  }

 private:
  std::uint64_t Get(int n) {
    if (fSize - fPos < std::size_t(n)) {
      fPos = fSize;
      return 0;
    }
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= std::uint64_t(fData[fPos + i]) << (8 * i);
    fPos += std::size_t(n);
    return v;
  }
  const unsigned char* fData;
  std::size_t fSize;
  std::size_t fPos = 0;
};

}  // namespace kxpacked

#endif
