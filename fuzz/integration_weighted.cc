// Weighted forms of the adaptive integrator: any form, tolerances, limits,
// omega, pole, exponents and log powers (NaN and infinities included), with
// an integrand that may return any double on one call. Every call must end
// within its cap, make at most one report, and say Converged only with a
// finite value and an error within the tolerance; the pole is never sampled.
#include <cmath>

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
  const int form = in.Int(0, 3);
  const double absTol = in.Double();
  const double relTol = in.Double();
  const double a = in.Double();
  const double b = in.Double();
  const double p = in.Double();  // omega, or the pole c
  const KxOscillation which = KxOscillation(in.Int(0, 2));
  const double alpha = in.Double();
  const double beta = in.Double();
  const int mu = in.Int(-1, 2);
  const int nu = in.Int(-1, 2);
  const int maxCalls = in.Int(-10, 20000);
  Integrand().Read(in);

  const KxAdaptiveIntegration integration(absTol, relTol, maxCalls);
  kxfuzz::Reports() = 0;
  bool poleSampled = false;
  auto f = [&poleSampled, form, p](double x) {
    poleSampled = poleSampled || (form == 2 && x == p);
    return Integrand()(x);
  };
  KxIntegrationResult r{};
  switch (form) {
    case 0:
      r = integration.IntegrateOscillatory(f, a, b, p, which);
      break;
    case 1:
      r = integration.IntegrateFourier(f, a, p, which);
      break;
    case 2:
      r = integration.IntegrateCauchy(f, a, b, p);
      break;
    default:
      r = integration.IntegrateAlgebraicLog(f, a, b, alpha, beta, mu, nu);
      break;
  }
  kxfuzz::CheckIntegrationResult(r, absTol, relTol, maxCalls);
  Check(!poleSampled, "the pole sampled");
  return 0;
}
