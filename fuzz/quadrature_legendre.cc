// Gauss–Legendre: any order within a bound, any limits, an integrand that
// returns fuzzed values (NaN and infinities included).
#include <cmath>

#include "FuzzInput.hh"
#include "FuzzSupport.hh"
#include "KxGaussLegendreQ.hh"

namespace {
double gValue = 0.0;
double Fuzzed(double x) {
  return gValue * x;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kxfuzz::SilenceHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const int n = in.Int(-1000, 1000);
  gValue = in.Double();
  const double a = in.Double();
  const double b = in.Double();
  KxGaussLegendreQ rule(&Fuzzed, n);
  const int expected = n >= -2 ? (n + 1) / 2 : 0;
  if (rule.GetNumber() != expected) __builtin_trap();
  // Every even order here gives a sound rule; odd and negative ones are reported.
  if (rule.IsSound() != (n >= 0 && n % 2 == 0)) __builtin_trap();
  for (int i = 0; i < rule.GetNumber(); ++i) {
    const double x = rule.GetAbscissa(i);
    if (!(x >= 0.0 && x < 1.0)) __builtin_trap();  // an odd rule's root 0 is exactly 0
  }
  (void)rule.Integral(a, b);
  (void)rule.QuickIntegral(a, b);
  (void)rule.AccurateIntegral(a, b);
  return 0;
}
