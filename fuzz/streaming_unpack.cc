// The streaming tester's reader: a packed state with bytes patched by the
// fuzzer (and its checksum refreshed, so the checks behind it are reached) is
// either refused, leaving the target as it was, or accepted and packed back to
// the same bytes; an accepted tester then reports, merges and scores without
// fault.
#include <cstdint>
#include <ostream>
#include <vector>

#include "FuzzSupport.hh"
#include "KxStreamingConvergenceTester.hh"

namespace {

using Tester = KxStreamingConvergenceTester;

// A valid packed state of a small run with zeros, ties and a tail.
const std::vector<unsigned char>& Valid() {
  static const std::vector<unsigned char> bytes = [] {
    Tester t(KxTesterClock::EventCount, 3);
    for (int i = 0; i < 700; ++i) t.AddScore(i % 3 == 0 ? 0.0 : 1.0 / (1 + i % 97));
    return t.Pack();
  }();
  return bytes;
}

// CRC-32 (IEEE, reflected) of the bytes before the last four, written there.
void Reseal(std::vector<unsigned char>& b) {
  std::uint32_t c = 0xffffffffu;
  for (std::size_t i = 0; i + 4 < b.size(); ++i) {
    c ^= b[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  c ^= 0xffffffffu;
  for (std::size_t i = 0; i < 4; ++i)
    b[b.size() - 4 + i] = static_cast<unsigned char>(c >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kxfuzz::SilenceHost();
  return 0;
}

// Input: a flag byte (bit 0: keep the stale checksum) and patches of four
// bytes each, a 24-bit offset into the buffer and the byte to write there.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<unsigned char> bytes = Valid();
  const std::size_t body = bytes.size() - 4;
  for (std::size_t p = 1; p + 4 <= size; p += 4) {
    const std::size_t at =
        (data[p] | std::size_t(data[p + 1]) << 8 | std::size_t(data[p + 2]) << 16);
    bytes[at % body] = data[p + 3];
  }
  if ((data[0] & 1) == 0) Reseal(bytes);

  Tester target(KxTesterClock::EventCount);
  target.AddScore(1.0);
  const std::vector<unsigned char> before = target.Pack();
  if (!target.Unpack(bytes)) {
    if (target.Pack() != before) __builtin_trap();
    return 0;
  }
  if (target.Pack() != bytes) __builtin_trap();
  std::ostream sink(nullptr);
  target.ShowResult(sink);
  target.ShowHistory(sink);
  Tester merged(KxTesterClock::EventCount);
  merged.AddScore(2.0);
  merged.Merge(target);
  merged.ShowResult(sink);
  target.AddScore(3.0);
  target.ShowResult(sink);
  return 0;
}
