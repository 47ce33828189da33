// Adaptive Gauss-Kronrod integration: any tolerances, limits (infinite and
// NaN included), call cap, rule and break points, with an integrand that may
// return any double on one call. Every call must end within its cap, make at
// most one report, and say Converged only with a finite value and an error
// within the tolerance.
#include <cmath>
#include <vector>

#include "FuzzSupport.hh"
#include "KxAdaptiveIntegration.hh"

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
  Check(r.calls == Integrand().calls, "calls counted", r.calls, double(Integrand().calls));
  Check(r.calls <= (maxCalls > 0 ? maxCalls : 0), "calls within the cap", r.calls, maxCalls);
  const bool converged = r.status == KxIntegrationStatus::Converged;
  Check(kxfuzz::Reports() == (converged ? 0 : 1), "one report unless converged",
        double(kxfuzz::Reports()));
  if (converged) {
    Check(std::isfinite(r.value), "converged value finite", r.value);
    Check(r.error <= std::fmax(absTol, relTol * std::fabs(r.value)), "converged within tolerance",
          r.error, std::fmax(absTol, relTol * std::fabs(r.value)));
  }
  if (r.status == KxIntegrationStatus::BadInput || r.status == KxIntegrationStatus::NotFinite)
    Check(std::isnan(r.value), "refusal gives NaN", r.value);
  return 0;
}
