// What every integration harness asks of a result: calls counted and within
// the cap, one report unless converged, a converged value finite and within
// the tolerance, and NaN for a refusal or a non-finite integrand.
#ifndef KxFuzzIntegrationChecks_hh
#define KxFuzzIntegrationChecks_hh

#include <cmath>

#include "FuzzSupport.hh"
#include "KxAdaptiveIntegration.hh"

namespace kxfuzz {

inline void CheckIntegrationResult(const KxIntegrationResult& r, double absTol, double relTol,
                                   int maxCalls) {
  Check(r.calls == Integrand().calls, "calls counted", r.calls, double(Integrand().calls));
  Check(r.calls <= (maxCalls > 0 ? maxCalls : 0), "calls within the cap", r.calls, maxCalls);
  const bool converged = r.status == KxIntegrationStatus::Converged;
  Check(Reports() == (converged ? 0 : 1), "one report unless converged", double(Reports()));
  if (converged) {
    Check(std::isfinite(r.value), "converged value finite", r.value);
    Check(r.error <= std::fmax(absTol, relTol * std::fabs(r.value)), "converged within tolerance",
          r.error, std::fmax(absTol, relTol * std::fabs(r.value)));
  }
  if (r.status == KxIntegrationStatus::BadInput || r.status == KxIntegrationStatus::NotFinite)
    Check(std::isnan(r.value), "refusal gives NaN", r.value);
}

}  // namespace kxfuzz

#endif
