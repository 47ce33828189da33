#include "KxDoubleExponentialIntegration.hh"

#include <cmath>

#include "KxDoubleExponentialCore.hh"
#include "KxException.hh"

namespace {

const char* const kOrigin = "KxDoubleExponentialIntegration::Integrate()";

}  // namespace

KxDoubleExponentialIntegration::KxDoubleExponentialIntegration(double absTolerance,
                                                               double relTolerance, int maxCalls)
    : fAbsTolerance(absTolerance),
      fRelTolerance(relTolerance),
      fMaxCalls(maxCalls),
      fTable(kxde::Table()) {}

KxIntegrationResult KxDoubleExponentialIntegration::Run(FunctionRef f, double a, double b) const {
  auto refuse = [](const char* message) {
    KxException(kOrigin, "InvalidCall", KxExceptionSeverity(0), message);
    return KxIntegrationResult{NAN, HUGE_VAL, 0, KxIntegrationStatus::BadInput};
  };
  if (!(fAbsTolerance >= 0.0) || !(fRelTolerance >= 0.0) ||
      (fAbsTolerance == 0.0 && fRelTolerance == 0.0))
    return refuse("Invalid tolerances: both must be >= 0 and not both 0");
  if (std::isnan(a) || std::isnan(b)) return refuse("Invalid limits: NaN");
  if (fMaxCalls < kxde::kLevel0) return refuse("Invalid maxCalls: below the 13 nodes of level 0");
  if (a == b) return {0.0, 0.0, 0, KxIntegrationStatus::Converged};
  if (fTable.empty()) return refuse("Invalid object: moved from");

  const KxIntegrationResult r = kxde::Integrate(fTable.data(), f, f.TwoArguments(), a, b,
                                                fAbsTolerance, fRelTolerance, fMaxCalls);
  switch (r.status) {
    case KxIntegrationStatus::Converged:
    case KxIntegrationStatus::BadInput:
      break;
    case KxIntegrationStatus::CallLimit:
      KxException(kOrigin, "Error", KxExceptionSeverity(0),
                  "Call limit reached before the tolerance was met");
      break;
    case KxIntegrationStatus::Roundoff:
      KxException(kOrigin, "Error", KxExceptionSeverity(0),
                  "Rounding error or an unbounded end tail prevents the tolerance");
      break;
    case KxIntegrationStatus::NotFinite:
      KxException(kOrigin, "Error", KxExceptionSeverity(0), "Integrand is not finite at a node");
      break;
  }
  return r;
}
