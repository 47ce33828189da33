// Adaptive Gauss-Kronrod integration: any tolerances, limits (infinite and
// NaN included), call cap, rule and break points, with an integrand that may
// return any double on one call. Every call must end within its cap, make at
// most one report, and say Converged only with a finite value and an error
// within the tolerance.
#include <cmath>
#include <vector>

#include "FuzzSupport.hh"
#include "KxAdaptiveIntegration.hh"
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
  const KxKronrodRule rule = KxKronrodRule(in.Int(0, 2));
  const int nPoints = in.Int(0, 4);
  std::vector<double> points;
  for (int i = 0; i < nPoints; ++i) points.push_back(in.Double());
  Integrand().Read(in);

  KxAdaptiveIntegration integration(absTol, relTol, maxCalls, rule);
  kxfuzz::Reports() = 0;
  auto f = [](double x) { return Integrand()(x); };
  const KxIntegrationResult r =
      nPoints == 0 ? integration.Integrate(f, a, b) : integration.Integrate(f, a, b, points);
  kxfuzz::CheckIntegrationResult(r, absTol, relTol, maxCalls);
  return 0;
}
