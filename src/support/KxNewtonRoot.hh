// Pieces shared by the Gaussian rule constructors: Newton iteration to
// convergence, an accurate ln Gamma, the final check of a rule, the order
// limit and its reports. Private to the library sources.
#ifndef KxNewtonRoot_hh
#define KxNewtonRoot_hh

#include <cmath>

#include "KxException.hh"

namespace kxgauss {

/// Largest order of a rule computed by Newton iteration: construction costs
/// O(n^2) (minutes here). Gauss–Legendre, built in O(n), has its own limit.
constexpr int kMaxOrder = 1 << 20;

/// Rescaling of the normalised recurrences: values are kept below kBig by
/// multiplying with kSmall, the exponent of kBig counted aside.
constexpr double kBig = 0x1p256;
constexpr double kSmall = 0x1p-256;
constexpr int kBigExponent = 256;

/// Keeps the last two values p1, p0 of a recurrence below kBig: when p1
/// exceeds it both are scaled by kSmall and e counts the exponent taken out.
template <class T>
void Rescale(T& p1, T& p0, int& e) {
  if (std::fabs(p1) > T(kBig)) {
    p1 *= T(kSmall);
    p0 *= T(kSmall);
    e += kBigExponent;
  }
}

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

/// Gamma(x + a) / Gamma(x + b) for x > 0, x + a > 0, x + b > 0, to a few eps
/// relative: by std::tgamma where both values are finite; for x >= 100 and
/// |a|, |b| <= x/2 by Stirling's series written so that nothing of size
/// x ln x cancels; otherwise by the C library's lgamma (absolute error of
/// the exponent about eps ln Gamma).
inline double GammaRatio(double x, double a, double b) {
  if (x + a < 170.0 && x + b < 170.0) return std::tgamma(x + a) / std::tgamma(x + b);
  if (x >= 100.0 && std::fabs(a) <= 0.5 * x && std::fabs(b) <= 0.5 * x) {
    // ln Gamma(z) = (z - 1/2) ln z - z + ln(2 pi)/2 + S(z); with z = x + a,
    // (z - 1/2) ln z = (z - 1/2) (ln x + log1p(a/x)).
    auto series = [](double z) {
      const double r = 1.0 / (z * z);
      return (1.0 / 12.0 - r * (1.0 / 360.0 - r * (1.0 / 1260.0 - r / 1680.0))) / z;
    };
    const double lr = (a - b) * (std::log(x) - 1.0) + (x + a - 0.5) * std::log1p(a / x) -
                      (x + b - 0.5) * std::log1p(b / x) + series(x + a) - series(x + b);
    return std::exp(lr);
  }
  return std::exp(LogGamma(x + a) - LogGamma(x + b));
}

/// The u in (0, pi] with u - sin u = c, for 0 < c <= pi, to 1e-8: the
/// phase equation of the WKB first guesses. Newton from cbrt(6c), where
/// u - sin u ~ u^3/6, converges in a few steps.
inline double KeplerAngle(double c) {
  const double pi = 3.141592653589793;
  double u = std::cbrt(6.0 * c);
  for (int m = 0; m < 10; ++m) {
    const double next = std::fmin(pi, u - (u - std::sin(u) - c) / (1.0 - std::cos(u)));
    const bool done = std::fabs(next - u) <= 1e-8;
    u = next;
    if (done) break;
  }
  return u;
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

/// NewtonToConvergence with at most 12 steps; a root that does not converge
/// is reported once as (origin, "OutOfRange", 0, description).
template <class Eval, class Scale>
bool NewtonRoot(double& z, double& dz, Eval eval, Scale scale, const char* origin,
                const char* description) {
  if (NewtonToConvergence(z, dz, eval, scale, 12)) return true;
  KxException(origin, "OutOfRange", KxExceptionSeverity(0), description);
  return false;
}

/// The Taylor series of m coefficients c_j and its derivative at h.
template <class T>
inline void TaylorValue(const T* c, int m, T h, T& u, T& du) {
  u = c[m - 1];
  du = T(m - 1) * c[m - 1];
  for (int j = m - 2; j >= 1; --j) {
    u = u * h + c[j];
    du = du * h + T(j) * c[j];
  }
  u = u * h + c[0];
}

/// Newton iteration for a root of the Taylor series c (m terms, about a point
/// at distance a from the nearest singularity) from h; true when the step has
/// fallen below 1e-16 |h| + 1e-18 a.
template <class T>
inline bool SeriesRoot(const T* c, int m, T a, T& h) {
  for (int k = 0; k < 30; ++k) {
    T u = 0, du = 0;
    kxgauss::TaylorValue(c, m, h, u, du);
    const T step = u / du;
    if (!std::isfinite(double(step))) return false;
    h -= step;
    if (std::fabs(step) <= T(1e-16) * std::fabs(h) + T(1e-18) * a) return true;
  }
  return false;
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

/// The one report of a rule refused because a weight exceeds the double range.
inline void ReportNotRepresentable(const char* origin) {
  KxException(origin, "OutOfRange", KxExceptionSeverity(0),
              "Rule refused: weights not representable in double");
}

/// Reports an order above kMaxOrder and returns true for it.
inline bool OrderTooLarge(const char* origin, int n) {
  if (n <= kMaxOrder) return false;
  KxException(origin, "InvalidCall", KxExceptionSeverity(0),
              "Order too large: at most 1048576 nodes");
  return true;
}

/// The same for a rule with its own limit and report text.
inline bool OrderTooLarge(const char* origin, int n, int limit, const char* description) {
  if (n <= limit) return false;
  KxException(origin, "InvalidCall", KxExceptionSeverity(0), description);
  return true;
}

}  // namespace kxgauss

#endif
