// Readers of the packed statistics: any byte string is either refused, leaving
// the target as it was, or accepted and packed back to the same bytes; an
// accepted tester then reports and merges without fault.
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "FuzzSupport.hh"
#include "KxConvergenceTester.hh"
#include "KxStatDouble.hh"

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
    if (stat.pack() != bytes) __builtin_trap();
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
  if (tester.Pack() != bytes) __builtin_trap();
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
