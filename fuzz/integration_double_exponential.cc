// Double-exponential integration: any tolerances, limits (infinite and NaN
// included), call cap and argument form, with an integrand that may return
// any double on one call. Every call must end within its cap, make at most
// one report, never sample a finite limit in the one-argument form, and say
// Converged only with a finite value and an error within the tolerance.
#include <cmath>

#include "FuzzSupport.hh"
#include "KxDoubleExponentialIntegration.hh"
#include "integration_checks.hh"

using kxfuzz::Check;
using kxfuzz::Integrand;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kxfuzz::SilenceHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const double absTol = in.Double();
  const double relTol = in.Double();
  const double a = in.Double();
  const double b = in.Double();
  const int maxCalls = in.Int(-10, 20000);
  const bool two = in.Int(0, 1) == 1;
  Integrand().Read(in);

  const KxDoubleExponentialIntegration integration(absTol, relTol, maxCalls);
  kxfuzz::Reports() = 0;
  bool limitSampled = false, badDistance = false;
  KxIntegrationResult r{};
  if (two) {
    r = integration.Integrate(
        [&badDistance](double x, double d) {
          badDistance = badDistance || !(d > 0.0);
          return Integrand()(x);
        },
        a, b);
  } else {
    r = integration.Integrate(
        [&limitSampled, a, b](double x) {
          limitSampled = limitSampled || x == a || x == b;
          return Integrand()(x);
        },
        a, b);
  }
  kxfuzz::CheckIntegrationResult(r, absTol, relTol, maxCalls);
  Check(!limitSampled, "a limit sampled");
  Check(!badDistance, "distance not positive");
  return 0;
}
