/*
 * Surrounds the double-exponential core with argument checks and failure reports: the constructor
 * computes the node table once, Refused settles calls that need no levels, and Reported passes a
 * result through unchanged after reporting any failure.
 */
#include "KxDoubleExponentialIntegration.hh"

#include <cmath>

#include "KxDoubleExponentialLevels.hh"
#include "KxIntegrationReport.hh"

namespace {

const char* const kOrigin = "KxDoubleExponentialIntegration::Integrate()";

}  // namespace

KxDoubleExponentialIntegration::KxDoubleExponentialIntegration(double absTolerance,
                                                               double relTolerance, int maxCalls)
    : fAbsTolerance(absTolerance),
      fRelTolerance(relTolerance),
      fMaxCalls(maxCalls),
      fTable(kxde::Table()) {}

bool KxDoubleExponentialIntegration::Refused(double a, double b,
                                             KxIntegrationResult& result) const {
  auto refuse = [&result](const char* message) {
    result = KxRefuseIntegration(kOrigin, message);
    return true;
  };
  // The negated comparisons also catch NaN. One tolerance may be 0, since the core uses the larger
  // bound.
  if (!(fAbsTolerance >= 0.0) || !(fRelTolerance >= 0.0) ||
      (fAbsTolerance == 0.0 && fRelTolerance == 0.0))
    return refuse("Invalid tolerances: both must be >= 0 and not both 0");
  if (std::isnan(a) || std::isnan(b)) return refuse("Invalid limits: NaN");
  // The core checks the call limit only from level 1 on, so level 0 must fit beforehand.
  if (fMaxCalls < kxde::kLevel0) return refuse("Invalid maxCalls: below the 13 nodes of level 0");
  // Equal limits, infinite ones included, end here because the core requires a != b.
  if (a == b) {
    result = KxIntegrationResult{0.0, 0.0, 0, KxIntegrationStatus::Converged};
    return true;
  }
  if (fTable.empty()) return refuse("Invalid object: moved from");
  return false;
}

KxIntegrationResult KxDoubleExponentialIntegration::Reported(const KxIntegrationResult& r) {
  KxReportIntegrationFailure(kOrigin, r.status,
                             "Rounding error or an unbounded end tail prevents the tolerance",
                             "Integrand is not finite at a node");
  return r;
}
