// The reports the integrators make through KxException: one "InvalidCall" for
// a refused call (its result: value NaN, error HUGE_VAL, no call, BadInput),
// and one "Error" for a status that is neither Converged nor BadInput.
#ifndef KxIntegrationReport_hh
#define KxIntegrationReport_hh

#include <cmath>

#include "KxAdaptiveIntegration.hh"
#include "KxException.hh"

inline KxIntegrationResult KxRefuseIntegration(const char* origin, const char* message) {
  KxException(origin, "InvalidCall", KxExceptionSeverity(0), message);
  return {NAN, HUGE_VAL, 0, KxIntegrationStatus::BadInput};
}

// The texts of Roundoff and NotFinite are the integrator's own.
inline void KxReportIntegrationFailure(
    const char* origin, KxIntegrationStatus status,
    const char* roundoff = "Rounding error or a non-integrable point prevents the tolerance",
    const char* notFinite = "Integrand is not finite on part of the range") {
  const char* message = nullptr;
  switch (status) {
    case KxIntegrationStatus::Converged:
    case KxIntegrationStatus::BadInput:
      return;
    case KxIntegrationStatus::CallLimit:
      message = "Call limit reached before the tolerance was met";
      break;
    case KxIntegrationStatus::Roundoff:
      message = roundoff;
      break;
    case KxIntegrationStatus::NotFinite:
      message = notFinite;
      break;
  }
  if (message != nullptr) KxException(origin, "Error", KxExceptionSeverity(0), message);
}

#endif
