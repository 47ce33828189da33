// Pieces shared by the Gaussian rule constructors: Newton iteration to
// convergence, an accurate ln Gamma, the final check of a rule, the order
// limit and its reports. Private to the library sources.
#ifndef KxNewtonRoot_hh
#define KxNewtonRoot_hh

#include <cmath>

#include "KxException.hh"

namespace kxgauss {

/// Largest order of a rule computed by Newton iteration: construction costs
/// O(n^2) (minutes here) and the nodes of higher orders crowd the ends of the
/// interval beyond what doubles resolve for Gauss–Legendre.
constexpr int kMaxOrder = 1 << 20;

/// Rescaling of the normalised recurrences: values are kept below kBig by
/// multiplying with kSmall, the exponent of kBig counted aside.
constexpr double kBig = 0x1p256;
constexpr double kSmall = 0x1p-256;
constexpr int kBigExponent = 256;

/// ln Gamma(x) as the C library computes it (a few ulps); lgamma_r where it
/// exists, so that concurrent constructions do not share the sign variable.
inline double LogGamma(double x) {
#if defined(__GLIBC__) || defined(__APPLE__)
  int sign = 0;
  return ::lgamma_r(x, &sign);
#else
  return std::lgamma(x);
#endif
}

/// Newton iteration from the first guess z. `eval(z)` evaluates the
/// polynomial at z, keeps what the weight needs and returns the correction
/// dz = -p(z)/p'(z); `scale(z)` is the length over which the polynomial's
/// curvature and the weight's slope act. Stops at the first z whose correction
/// is at most 1e-9 scale(z): the root is then z + dz and the weight kept at z,
/// corrected to first order in dz, is exact to terms of order (dz/scale)^2,
/// below 1e-18 relative. The test does not depend on the order, so it cannot
/// stop early at large orders. Returns false after maxSteps evaluations
/// without convergence, or at a non-finite correction; z and dz are then the
/// last iterate and its correction.
template <class Eval, class Scale>
bool NewtonToConvergence(double& z, double& dz, Eval eval, Scale scale, int maxSteps) {
  for (int step = 1;; ++step) {
    dz = eval(z);
    if (std::fabs(dz) <= 1e-9 * scale(z)) return true;
    if (step >= maxSteps || !std::isfinite(dz)) return false;
    z += dz;
  }
}

/// True when the m nodes are finite, inside [lo, hi] and strictly ascending
/// (descending when `descending`), the weights finite and not negative (they
/// may underflow to 0), and `sum`, the weights' total as the rule counts them,
/// is within 1e-10 relative of `moment`, the integral of the weight function.
inline bool RuleIsSound(const double* x, const double* w, int m, bool descending, double lo,
                        double hi, double sum, double moment) {
  for (int i = 0; i < m; ++i) {
    if (!(x[i] >= lo && x[i] <= hi) || !(w[i] >= 0.0) || !std::isfinite(w[i])) return false;
    if (i > 0 && !(descending ? x[i] < x[i - 1] : x[i] > x[i - 1])) return false;
  }
  return std::fabs(sum - moment) <= 1e-10 * moment;
}

/// The one report at the end of a construction whose rule is unusable.
inline void ReportUnusable(const char* origin) {
  KxException(origin, "Error", KxExceptionSeverity(0),
              "Rule unusable: nodes or weights failed the final check");
}

/// Reports an order above kMaxOrder and returns true for it.
inline bool OrderTooLarge(const char* origin, int n) {
  if (n <= kMaxOrder) return false;
  KxException(origin, "InvalidCall", KxExceptionSeverity(0),
              "Order too large: at most 1048576 nodes");
  return true;
}

}  // namespace kxgauss

#endif
