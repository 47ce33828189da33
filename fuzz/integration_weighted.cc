// Weighted forms of the adaptive integrator: any form, tolerances, limits,
// omega, pole, exponents and log powers (NaN and infinities included), with
// an integrand that may return any double on one call. Every call must end
// within its cap, make at most one report, and say Converged only with a
// finite value and an error within the tolerance; the pole is never sampled.
#include <cmath>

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
  Check(r.calls == Integrand().calls, "calls counted", r.calls, double(Integrand().calls));
  Check(r.calls <= (maxCalls > 0 ? maxCalls : 0), "calls within the cap", r.calls, maxCalls);
  Check(!poleSampled, "the pole sampled");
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
