// Readers of the packed statistics: any byte string is either refused, leaving
// the target as it was, or accepted; an accepted version-2 buffer packs back
// to the same bytes, an accepted version-1 buffer to a version-2 form that
// reads back to itself. An accepted tester then reports and merges without
// fault.
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "FuzzSupport.hh"
#include "KxConvergenceTester.hh"
#include "KxStatDouble.hh"

namespace {
// The version field of a packed form (after the 4-byte magic) reads 2.
bool IsVersion2(const std::vector<unsigned char>& b) {
  return b.size() >= 8 && b[4] == 2 && b[5] == 0 && b[6] == 0 && b[7] == 0;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kxfuzz::SilenceHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<unsigned char> bytes(data, data + size);

  KxStatDouble stat;
  stat.fill(1.0, 2.0);
  const std::vector<unsigned char> statBefore = stat.pack();
  if (stat.unpack(data, size)) {
    const std::vector<unsigned char> again = stat.pack();
    if (IsVersion2(bytes) && again != bytes) __builtin_trap();
    if (!stat.unpack(again) || stat.pack() != again) __builtin_trap();
    (void)stat.rms();
  } else if (stat.pack() != statBefore) {
    __builtin_trap();
  }

  KxConvergenceTester tester;
  tester.AddScore(1.0);
  tester.AddScore(0.0);
  const std::vector<unsigned char> before = tester.Pack();
  if (!tester.Unpack(data, size)) {
    if (tester.Pack() != before) __builtin_trap();
    return 0;
  }
  const std::vector<unsigned char> again = tester.Pack();
  if (IsVersion2(bytes) && again != bytes) __builtin_trap();
  if (!tester.Unpack(again) || tester.Pack() != again) __builtin_trap();
  std::ostream sink(nullptr);
  KxConvergenceTester merged;
  merged.AddScore(2.0);
  merged.Merge(tester);
  tester.AddScore(3.0);
  tester.ShowResult(sink);
  tester.ShowHistory(sink);
  merged.ShowResult(sink);
  return 0;
}
