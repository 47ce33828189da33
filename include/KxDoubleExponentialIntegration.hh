/// \class KxDoubleExponentialIntegration
/// KxDoubleExponentialIntegration — double-exponential (Takahasi–Mori)
/// integration of a function of one variable over a finite, half-infinite or
/// infinite range, with an error estimate, a call count and a status.
///
/// The range is mapped to t in (-6.5, 6.5) so that the integrand decays
/// double-exponentially at both ends, and the trapezoidal rule in t is refined
/// level by level: level 0 has step 1, each further level halves the step and
/// adds only the new odd nodes. The map follows the limits: tanh-sinh
/// x = c + h tanh(pi/2 sinh t) on [a, b], exp-sinh x = a + exp(pi/2 sinh t) on
/// [a, inf) (mirrored for (-inf, b]), sinh-sinh x = sinh(pi/2 sinh t) on
/// (-inf, inf). Endpoint singularities x^alpha, log x cost no more than a
/// smooth integrand. Nodes and weights up to step 1/128 are computed once in
/// the constructor; finer levels compute theirs on the fly.
///
/// The error estimate is the sum of: the change of the sum from the previous
/// level, but never less than L (c / L)^p, with c the previous change, L the
/// integral of |f| and p = 2, or the ratio of the logarithms of the last two
/// relative changes when they fell faster (p at most 4): once the levels
/// converge double-exponentially each change is about that power of the
/// previous one, so a smaller one is a chance agreement of sums that do not
/// converge yet; a bound of the tail cut off where nodes can no
/// longer approach an end (x rounds onto a finite limit, or t reaches 6.5),
/// from the decay of the last two terms; and 4 eps times the integral of |f|.
/// Converged is claimed only from level 2 on, when that sum is within
/// max(absTolerance, relTolerance |value|).
///
/// Known limitation: the rule is made for integrands analytic inside the
/// range. An interior singularity, kink or peak narrower than the node
/// spacing makes the level sums wander; a chance agreement of three of them
/// can still pass a loose tolerance (|x - 1/3|^-1/2 on [0, 1] "converges" at
/// 1e-2 with 10 % error) or a kink meet its estimate only just. For those,
/// KxAdaptiveIntegration with the point as a break point is the right tool.
///
/// Choices:
///  - Reversed limits give the negated integral; a = b gives 0 with 0 calls.
///  - A NaN or negative tolerance, both tolerances zero, a NaN limit, or
///    maxCalls below the 13 nodes of level 0, or an object moved from: status
///    BadInput, value NaN, no call, one report (origin
///    "KxDoubleExponentialIntegration::Integrate()", code "InvalidCall").
///  - A NaN or infinite integrand value, or finite terms whose level-0 sum
///    overflows: status NotFinite, value NaN, error inf. When the sum of a
///    finer level would overflow (an integral near the largest double at a
///    tight tolerance), the last level's value and error are returned with
///    Roundoff. Levels stop with CallLimit when the next one would
///    exceed maxCalls, and with Roundoff when the estimate stops shrinking (rounding, or a tail
///    that cannot be bounded) or after level 12. Each of these makes exactly
///    one report (code "Error") and returns the last sum and its error;
///    Converged makes none.
///
/// Integrate is a template: the level loop (KxDoubleExponentialLevels.hh, not
/// an interface of its own) is compiled with the integrand and inlines it.
/// The integrand is held only through a reference for the duration of one
/// Integrate call. Integrate does not change the object and allocates
/// nothing: one object may serve several threads if the integrand and the
/// report handler allow it.
#ifndef KxDoubleExponentialIntegration_hh
#define KxDoubleExponentialIntegration_hh

#include <type_traits>
#include <utility>
#include <vector>

#include "KxAdaptiveIntegration.hh"
#include "KxDoubleExponentialLevels.hh"

class KxDoubleExponentialIntegration {
 public:
  /// Refines until the error estimate is at most max(absTolerance,
  /// relTolerance |value|), with at most maxCalls integrand calls per
  /// Integrate. Computes the node tables (about 5000 exponentials, 80 kB);
  /// invalid settings are refused by Integrate with BadInput.
  KxDoubleExponentialIntegration(double absTolerance, double relTolerance, int maxCalls = 100000);
  ~KxDoubleExponentialIntegration() = default;

  KxDoubleExponentialIntegration(const KxDoubleExponentialIntegration&) = delete;
  KxDoubleExponentialIntegration& operator=(const KxDoubleExponentialIntegration&) = delete;
  /// Moves the settings and the tables.
  KxDoubleExponentialIntegration(KxDoubleExponentialIntegration&&) noexcept = default;
  /// Moves the settings and the tables.
  KxDoubleExponentialIntegration& operator=(KxDoubleExponentialIntegration&&) noexcept = default;

  /// Integral of f from a to b; a and b may be -inf or +inf, and the map is
  /// chosen from them. f is any callable returning something convertible to
  /// double, taking either x, or x and d, its distance to the nearer finite
  /// limit (d > 0, computed from the map without cancellation; +inf on
  /// (-inf, inf)). With one argument the limits are never evaluated: nodes
  /// that round onto a finite limit are dropped and their tail bounded. With
  /// two, such nodes are still taken (x may then equal the limit, d tells the
  /// true place), so 1/sqrt(d) near b is integrated to full precision.
  /// Smooth integrands need 50 to 110 calls at 1e-10; bad input and failures
  /// as in the class notes.
  template <class F>
  KxIntegrationResult Integrate(F&& f, double a, double b) const {
    constexpr bool two = std::is_invocable<F&, double, double>::value;
    KxIntegrationResult refused{};
    if (Refused(a, b, refused)) return refused;
    auto g = [&f](double x, double d) -> double {
      if constexpr (two) {
        return kxde::ToDouble(f(x, d));
      } else {
        (void)d;
        return kxde::ToDouble(f(x));
      }
    };
    return Reported(
        kxde::Integrate(fTable.data(), g, two, a, b, fAbsTolerance, fRelTolerance, fMaxCalls));
  }

  double GetAbsTolerance() const { return fAbsTolerance; }  ///< as constructed
  double GetRelTolerance() const { return fRelTolerance; }  ///< as constructed
  int GetMaxCalls() const { return fMaxCalls; }             ///< as constructed

 private:
  // Whether the settings or the limits decide the result without a call (bad
  // input, with its report, or a == b); if so, result holds it.
  bool Refused(double a, double b, KxIntegrationResult& result) const;
  // Makes the report of a failing status; returns r.
  static KxIntegrationResult Reported(const KxIntegrationResult& r);

  double fAbsTolerance;
  double fRelTolerance;
  int fMaxCalls;
  // Per map, for t = j / 128, |j| <= 832, ordered by level: distance factor
  // and weight.
  std::vector<double> fTable;
};

#endif
