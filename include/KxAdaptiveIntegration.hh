/// \class KxAdaptiveIntegration
/// KxAdaptiveIntegration — globally adaptive Gauss–Kronrod integration of a
/// function of one variable over a finite, semi-infinite or infinite range,
/// with an error estimate, a call count and a status.
///
/// Each piece of the range is integrated with a Gauss–Kronrod pair (7/15 by
/// default; 10/21, 15/31, 20/41, 25/51 or 30/61 on request). The piece error
/// is the Gauss–Kronrod difference, scaled by the spread of the integrand over
/// the piece and raised to at least 50 eps times the integral of |f| (so
/// rounding is never mistaken for convergence). The piece with the largest
/// error, kept on a heap, is always bisected next. Towards an endpoint or break-point
/// singularity the sums of successive bisection levels are accelerated with
/// Wynn's epsilon algorithm, and the extrapolated value is returned whenever
/// its error estimate is the smaller. Before a plain sum is accepted, each
/// piece then present is screened from its kept samples: a step that may hide
/// between nodes or in the unsampled seam between two pieces, and a cusp
/// between nodes (samples steepening into one gap from both sides), raise its
/// error to the area they may hide; Legendre coefficients of the samples that
/// decay slowly (a kink or singularity inside the piece, where K and G can
/// agree by accident; the largest of the top four degrees against the largest
/// of four at 1/1.6 of their degree) raise it to twice the last two
/// coefficients; and the
/// rounding of its nodes, eps/2 max|x| times the variation of its samples,
/// is added (a narrow peak or singularity far from 0). A sum whose node
/// rounding alone exceeds the tolerance ends in Roundoff.
///
/// When an extrapolation is trusted:
///  - only on sums whose last steps have one sign and shrink by a steady
///    ratio (within 25 %), as towards a singular end; a jump or an interior
///    singularity between nodes, whose place in the pieces shifts from level
///    to level, gives erratic steps and is bisected instead;
///  - only near the plain sum: once either is large against the integral of
///    |f|, not of the other sign or more than 100 times apart (a divergent
///    integral, such as 1/x^2 on [0, 1], is never extrapolated to a finite
///    value; it ends in a failure status);
///  - its error includes the rounding of the sums carried through the table
///    to first order: where the integrand is steep at a node far from 0 (a
///    singularity at c, given or not), the rounding of the node, eps |c|, can
///    limit the attainable accuracy, and the call then ends in Roundoff with
///    an honest error instead of converging on a wrong value.
///
/// Infinite limits are mapped to a finite variable t: [a, inf) by
/// x = a + (1 - t)/t, (-inf, b] by x = b - (1 - t)/t, both by x = t/(1 - t^2).
/// The Kronrod nodes lie inside each piece, so the integrand is never called
/// at a limit (nor at a break point).
///
/// Choices:
///  - Reversed limits give the negated integral; a = b gives 0 with 0 calls.
///  - A NaN or negative tolerance, both tolerances zero, a NaN limit, maxCalls
///    below one pass of the rule over every piece, or a break point that is
///    not finite or not inside (a, b): status BadInput, value NaN, no call.
///  - A non-finite integrand value at a single point (a singularity where a
///    node lands exactly) marks its piece, which is bisected at once; the
///    point becomes an end of the halves and is not sampled again. Only if the
///    halves and their halves are marked again is the integrand deemed not
///    finite: status NotFinite, value NaN, error inf.
///  - Every status but Converged makes exactly one report through KxException
///    (origin "KxAdaptiveIntegration::Integrate()", code "InvalidCall" for
///    BadInput, "Error" otherwise); Converged makes none. CallLimit and
///    Roundoff return the best value found and its (too large) error, the
///    pieces screened as for an accepted sum.
///
/// Known limitations:
///  - A feature narrower than the first pass's node spacing with no break
///    point given (a normal peak of width 1e-3 on [0, 1], say) can be missed
///    entirely: every sample sees 0, and the call converges on 0. Every
///    Gauss-Kronrod integrator shares this. Give its place as a break point:
///    a piece beside a break point whose samples are all 0 is probed towards
///    the break point, so the break-point form finds it.
///  - An integrable singularity inside the range that is not a break point
///    (log|x - c|, |x - c|^p): with no pair 7/15 ... 30/61 did any of 2500
///    random pairs at 1e-4 ... 1e-12 converge under its true error (QAGS:
///    212), but the screen that sees them compares decay rates of Legendre
///    coefficients, which a kink can match by chance at a place not tried;
///    and some end in Roundoff where QAGS converges. Give c as a break point.
///  - A narrow peak at a break point far from 0, asked for below its node
///    rounding (a width of 1e-4 at 0.73 to 1e-14, where that rounding is
///    5e-13), ends in Roundoff with an honest error. A piece beside a break
///    point whose first-pass sample next to it is the largest and over 1000
///    times the next (the far tail of such a peak) is cut into four pieces
///    graded towards the break point (widths 1/8, 1/64, 1/512), so the peak
///    is not left to a piece whose error shows only rounding.
///  - Where rounding of the nodes limits the accuracy (above), the call ends
///    in Roundoff at tolerances a little tighter than QAGS reaches, and some
///    strong interior singularities without a break point end in Roundoff
///    with an honest error where QAGS converges.
///  - On integrands that cost a few ns a call, the bookkeeping (the screens
///    above, the seams, the extrapolation's gradients) makes the time per
///    call 1.3 to 2.2 times QAGS's. A jump without a break point costs one
///    bisection level per binary digit: 825 calls for a step at 0.3 at 1e-8,
///    against QAGS's 357.
///
/// The integrand is held only through a non-owning reference for the duration
/// of one Integrate call: nothing is kept afterwards, so any callable that
/// lives through the call will do. Integrate keeps its pieces (and their
/// samples, for the screens) in work arrays of the calling thread, reused
/// from call to call (an integrand that itself integrates gets fresh ones),
/// and does not change the object: one object may serve several threads if
/// the integrand and the report handler allow it.
#ifndef KxAdaptiveIntegration_hh
#define KxAdaptiveIntegration_hh

#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "KxFunctionRef.hh"

/// Outcome of one adaptive integration.
enum class KxIntegrationStatus {
  Converged,  ///< error <= max(absTolerance, relTolerance |value|)
  CallLimit,  ///< maxCalls would be exceeded before the tolerance was met
  Roundoff,   ///< rounding error or a non-integrable point stops progress
  NotFinite,  ///< the integrand is NaN or infinite on a region of the range
  BadInput    ///< invalid tolerances, limits, break points or maxCalls
};

/// Value, error estimate, integrand calls and status of one integration.
struct KxIntegrationResult {
  double value;                ///< the integral (NaN for BadInput and NotFinite)
  double error;                ///< estimate of |value - integral|
  int calls;                   ///< integrand calls made, never above maxCalls
  KxIntegrationStatus status;  ///< whether value and error can be trusted
};

/// Gauss–Kronrod pairs available to KxAdaptiveIntegration.
enum class KxKronrodRule {
  GK15,  ///< 7-point Gauss, 15-point Kronrod (exact to degree 22)
  GK21,  ///< 10-point Gauss, 21-point Kronrod (exact to degree 31)
  GK31,  ///< 15-point Gauss, 31-point Kronrod (exact to degree 46)
  GK41,  ///< 20-point Gauss, 41-point Kronrod (exact to degree 61)
  GK51,  ///< 25-point Gauss, 51-point Kronrod (exact to degree 76)
  GK61   ///< 30-point Gauss, 61-point Kronrod (exact to degree 91)
};

/// One Gauss–Kronrod application to [a, b] (QUADPACK's result, abserr,
/// resabs, resasc).
struct KxKronrodEstimate {
  double value;         ///< the Kronrod sum
  double error;         ///< the error estimate of one piece, as Integrate uses it
  double absIntegral;   ///< the rule applied to |f|
  double absDeviation;  ///< the rule applied to |f - value / (b - a)|
};

/// Trigonometric factor of KxAdaptiveIntegration::IntegrateOscillatory and
/// IntegrateFourier.
enum class KxOscillation {
  Cosine,  ///< cos(omega x)
  Sine     ///< sin(omega x)
};

class KxAdaptiveIntegration {
 public:
  /// Integrates until the error estimate is at most
  /// max(absTolerance, relTolerance |value|), with at most maxCalls integrand
  /// calls per Integrate. Nothing is checked here: Integrate refuses invalid
  /// settings with status BadInput and one report.
  KxAdaptiveIntegration(double absTolerance, double relTolerance, int maxCalls = 100000,
                        KxKronrodRule rule = KxKronrodRule::GK15);
  ~KxAdaptiveIntegration() = default;

  KxAdaptiveIntegration(const KxAdaptiveIntegration&) = delete;
  KxAdaptiveIntegration& operator=(const KxAdaptiveIntegration&) = delete;
  /// Moves the settings (the object holds nothing else).
  KxAdaptiveIntegration(KxAdaptiveIntegration&&) noexcept = default;
  /// Moves the settings.
  KxAdaptiveIntegration& operator=(KxAdaptiveIntegration&&) noexcept = default;

  /// Integral of f from a to b; a and b may be -inf or +inf. f is any callable
  /// taking a double and returning something convertible to double. A smooth
  /// integrand such as e^x needs one pass of the rule (15, 21 or 31 calls);
  /// endpoint singularities x^alpha, log x are met by extrapolation.
  /// Bad input and failures as in the class notes; at most one report.
  /// Cost: 2 passes of the rule per bisection plus O(pieces log pieces).
  template <class F>
  KxIntegrationResult Integrate(F&& f, double a, double b) const {
    return Integrate(std::forward<F>(f), a, b, nullptr, 0);
  }

  /// As Integrate(f, a, b) with nPoints known interior break points (kinks,
  /// steps, singularities; any order, repeats allowed): each piece between
  /// them starts on its own and no node falls on a break point. A break point
  /// outside (a, b) or not finite, nPoints < 0 or points null with
  /// nPoints > 0 gives BadInput.
  template <class F>
  KxIntegrationResult Integrate(F&& f, double a, double b, const double* points,
                                int nPoints) const {
    using G = std::remove_reference_t<F>;
    if constexpr (std::is_function<G>::value) {
      G* pointer = &f;
      return Run(FunctionRef(pointer), a, b, points, nPoints);
    } else {
      return Run(FunctionRef(f), a, b, points, nPoints);
    }
  }

  /// Integrate with the break points of a vector (same bits as the pointer form).
  template <class F>
  KxIntegrationResult Integrate(F&& f, double a, double b,
                                const std::vector<double>& points) const {
    // A count beyond int is refused as a negative one.
    const int n = points.size() > size_t(kMaxPoints) ? -1 : static_cast<int>(points.size());
    return Integrate(std::forward<F>(f), a, b, points.data(), n);
  }

  /// One pass of the object's rule over [a, b], no subdivision, for callers
  /// that manage their own pieces: exactly the rule's point count of calls
  /// (15 ... 61), none at a or b. Infinite limits are mapped as in Integrate
  /// (one pass in t). Limits reversed negate value. Tolerances and maxCalls
  /// are not used. A NaN limit or an unknown rule: all fields NaN, no call,
  /// one report ("InvalidCall"); a non-finite sample leaves value non-finite
  /// and makes one report ("Error"). Origin "KxAdaptiveIntegration::Apply()".
  template <class F>
  KxKronrodEstimate Apply(F&& f, double a, double b) const {
    using G = std::remove_reference_t<F>;
    if constexpr (std::is_function<G>::value) {
      G* pointer = &f;
      return ApplyOnce(FunctionRef(pointer), a, b);
    } else {
      return ApplyOnce(FunctionRef(f), a, b);
    }
  }

  double GetAbsTolerance() const { return fAbsTolerance; }  ///< as constructed
  double GetRelTolerance() const { return fRelTolerance; }  ///< as constructed
  int GetMaxCalls() const { return fMaxCalls; }             ///< as constructed
  KxKronrodRule GetRule() const { return fRule; }           ///< as constructed

 private:
  using FunctionRef = KxFunctionRef;

  KxIntegrationResult Run(FunctionRef f, double a, double b, const double* points,
                          int nPoints) const;
  KxKronrodEstimate ApplyOnce(FunctionRef f, double a, double b) const;

  static constexpr int kMaxPoints = 2147483647;

  double fAbsTolerance;
  double fRelTolerance;
  int fMaxCalls;
  KxKronrodRule fRule;

  // ---- Weighted forms -------------------------------------------------------
  // A piece is integrated by the 7/15 Gauss-Kronrod pair (whatever the rule
  // chosen at construction) or, where the weight is oscillatory, singular or
  // nearly so, by a 25-point Chebyshev interpolation of f at the interior
  // Chebyshev nodes times the exact moments of the weight. The error of that
  // rule is the larger of sum |c_k m_k| and (integral of |weight|) sum |c_k|
  // over degrees 13 to 24, so slowly decaying coefficients are never hidden
  // by small moments. The piece of largest error is bisected next. No limit
  // is ever sampled, nor is c. Tolerances, maxCalls, statuses and the one
  // report per failing call are as for Integrate, with the form's own origin
  // ("KxAdaptiveIntegration::IntegrateOscillatory()" and so on); maxCalls
  // below 50 is BadInput. Each call allocates its piece list.
 public:
  /// Integral of f(x) cos(omega x) (or sin) over [a, b], a and b finite, in
  /// either order. Pieces with omega h > 2 (h their half-length) use the
  /// Chebyshev moments, computed once per bisection level; shorter pieces use
  /// Kronrod, except that a piece at a limit, bisected there twice, uses the
  /// double-exponential rule, which meets end singularities of f (log x,
  /// x^alpha). The cost grows like log(omega) for such f, not with omega.
  /// The phase omega x is rounded to eps |omega x|, which the error counts.
  /// NaN or infinite a, b or omega, or an unknown which: BadInput. a = b
  /// gives 0 with 0 calls.
  template <class F>
  KxIntegrationResult IntegrateOscillatory(F&& f, double a, double b, double omega,
                                           KxOscillation which) const {
    using G = std::remove_reference_t<F>;
    if constexpr (std::is_function<G>::value) {
      G* pointer = &f;
      return RunOscillatory(FunctionRef(pointer), a, b, omega, which);
    } else {
      return RunOscillatory(FunctionRef(f), a, b, omega, which);
    }
  }

  /// Integral of f(x) cos(omega x) (or sin) over [a, inf) for f decaying at
  /// infinity: cycles of (2 floor|omega| + 1) pi / |omega| are integrated as
  /// by IntegrateOscillatory, to tolerances shrinking by 0.9 per cycle, and
  /// their series is summed by Wynn's epsilon algorithm (at most 50 cycles).
  /// Converged needs the last three cycles to shrink: a growing f is never
  /// summed to a value. The error adds the cycle errors to the spread of the
  /// last three extrapolations. a NaN or infinite, omega NaN, infinite or 0,
  /// an unknown which: BadInput.
  template <class F>
  KxIntegrationResult IntegrateFourier(F&& f, double a, double omega, KxOscillation which) const {
    using G = std::remove_reference_t<F>;
    if constexpr (std::is_function<G>::value) {
      G* pointer = &f;
      return RunFourier(FunctionRef(pointer), a, omega, which);
    } else {
      return RunFourier(FunctionRef(f), a, omega, which);
    }
  }

  /// Cauchy principal value of the integral of f(x) / (x - c) over [a, b],
  /// limits finite and in either order, c strictly between them. Pieces
  /// holding c use the moments of 1/(t - s); c never becomes an end of a
  /// piece. A limit or c NaN or infinite, or c not strictly inside: BadInput.
  template <class F>
  KxIntegrationResult IntegrateCauchy(F&& f, double a, double b, double c) const {
    using G = std::remove_reference_t<F>;
    if constexpr (std::is_function<G>::value) {
      G* pointer = &f;
      return RunCauchy(FunctionRef(pointer), a, b, c);
    } else {
      return RunCauchy(FunctionRef(f), a, b, c);
    }
  }

  /// Integral of (x - a)^alpha (b - x)^beta log^mu(x - a) log^nu(b - x) f(x)
  /// over [a, b], for f smooth on [a, b]. The two end pieces use the exact
  /// moments of their singular factor, so f is never sampled at a or b.
  /// a, b not finite with a < b, alpha or beta not finite and > -1, mu or nu
  /// not 0 or 1: BadInput.
  template <class F>
  KxIntegrationResult IntegrateAlgebraicLog(F&& f, double a, double b, double alpha, double beta,
                                            int mu, int nu) const {
    using G = std::remove_reference_t<F>;
    if constexpr (std::is_function<G>::value) {
      G* pointer = &f;
      return RunAlgebraicLog(FunctionRef(pointer), a, b, alpha, beta, mu, nu);
    } else {
      return RunAlgebraicLog(FunctionRef(f), a, b, alpha, beta, mu, nu);
    }
  }

 private:
  KxIntegrationResult RunOscillatory(FunctionRef f, double a, double b, double omega,
                                     KxOscillation which) const;
  KxIntegrationResult RunFourier(FunctionRef f, double a, double omega, KxOscillation which) const;
  KxIntegrationResult RunCauchy(FunctionRef f, double a, double b, double c) const;
  KxIntegrationResult RunAlgebraicLog(FunctionRef f, double a, double b, double alpha, double beta,
                                      int mu, int nu) const;
};

#endif
