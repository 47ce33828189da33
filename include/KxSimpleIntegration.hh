/// \class KxSimpleIntegration
/// KxSimpleIntegration — composite rules and adaptive two-point Gauss
/// integration of a function over a finite interval [a, b].
///
/// The composite rules split [a, b] into n sub-intervals of width
/// h = (b - a)/n; where a point advances by h it is by repeated addition
/// x = x + h (not a + i h), so the evaluation points are exactly reproducible.
/// Swapping the limits negates every result up to rounding.
///
/// The adaptive integration halves pieces of [a, b] until the two-point Gauss
/// estimate of a piece and the sum of the estimates of its halves differ by
/// less than the absolute tolerance, and adds the one-piece estimates from left
/// to right. The tolerance applies to each piece, not to the total.
///
/// Choices:
///  - n <= 0: the composite rules return 0 and do not call the integrand.
///  - The adaptive integration always ends. Besides the tolerance test, a piece
///    is accepted at once when
///      * the difference of its estimates is infinite or NaN (the integrand
///        gave such a value): the non-finite estimate is added, so the result
///        is non-finite;
///      * its midpoint equals one of its ends (it cannot be halved in floating
///        point): its one-piece estimate is added;
///      * one adaptive call has already made fMaxSubdivisions subdivisions:
///        its one-piece estimate is added, so every remaining piece is
///        accepted whole.
///    So a call makes at most fMaxSubdivisions subdivisions and at most
///    2 fMaxSubdivisions + 1 passes of 6 integrand calls (120006 calls), and
///    its nesting depth never exceeds the number of halvings that can split a
///    finite double interval (about 2100). A tolerance of zero, a negative or
///    NaN tolerance therefore runs into that bound: the result is the sum of
///    fMaxSubdivisions + 1 accepted pieces, with a report on every pass past
///    fMaxDepth subdivisions.
///
/// The integrand is any callable double(double), kept by a KxCallable: the
/// object owns a copy of it (see KxCallable.hh for what that copy may refer
/// to), and a plain function pointer is called directly, at the cost it always
/// had. The object is movable, not copyable; a moved-from object has no
/// integrand, and all its rules then return 0 (AdaptGauss adds nothing) without
/// calling anything.
#ifndef KxSimpleIntegration_hh
#define KxSimpleIntegration_hh

#include "KxVGaussianQuadrature.hh"

class KxSimpleIntegration {
 public:
  /// Subdivisions of one adaptive integration past which every pass reports
  /// "Function varies too rapidly !" (origin "KxSimpleIntegration::AdaptGauss()",
  /// code "Error"); the integration then goes on unchanged.
  static constexpr int fMaxDepth = 100;
  /// Subdivisions one adaptive call makes at most; after them every remaining
  /// piece is accepted with its one-piece estimate.
  static constexpr int fMaxSubdivisions = 10000;

  /// Absolute tolerance 0.0001 for the adaptive integration.
  explicit KxSimpleIntegration(KxCallable pFunction);
  /// Absolute tolerance `tolerance` (not validated; see the choices above).
  KxSimpleIntegration(KxCallable pFunction, double tolerance);
  ~KxSimpleIntegration();

  KxSimpleIntegration(const KxSimpleIntegration&) = delete;
  KxSimpleIntegration& operator=(const KxSimpleIntegration&) = delete;
  /// Takes other's integrand and tolerance; other keeps its tolerance and has
  /// no integrand (see above).
  KxSimpleIntegration(KxSimpleIntegration&&) noexcept = default;
  /// Move assignment; other is left as by the move constructor.
  KxSimpleIntegration& operator=(KxSimpleIntegration&&) noexcept = default;

  /// Composite trapezoidal rule on n sub-intervals: calls f(a), f(b), then the
  /// n - 1 inner points from a + h upward (n + 1 calls). Exact for linear f;
  /// error -(b - a) h^2 f''/12. Returns 0 for n <= 0.
  double Trapezoidal(double a, double b, int n);

  /// Composite midpoint rule: calls f at a + h/2 and then the n - 1 further
  /// midpoints upward (n calls). Exact for linear f; error (b - a) h^2 f''/24.
  /// Returns 0 for n <= 0.
  double MidPoint(double a, double b, int n);

  /// Composite Simpson rule (h/6)(f(a) + 4 sum f(midpoints) + 2 sum f(inner
  /// points) + f(b)): calls f(a), f(b), f(a + h/2), then each inner point
  /// followed by the next midpoint (2n + 1 calls). Exact for cubic f.
  /// Returns 0 for n <= 0.
  double Simpson(double a, double b, int n);

  /// Composite two-point Gauss rule: on each sub-interval, from left to right,
  /// calls f at centre + d, then centre - d, with d = half-width / sqrt(3)
  /// (2n calls). Exact for cubic f up to rounding. Returns 0 for n <= 0.
  double Gauss(double a, double b, int n);

  /// Two-point Gauss rule on [a, b]: calls f(mid + d), then f(mid - d),
  /// d = (b - a)/(2 sqrt(3)). Exact for cubic f up to rounding. 2 calls.
  double Gauss(double a, double b);

  /// One adaptive pass over [a, b]: adds the accepted pieces to `sum` from
  /// left to right and increases `count` by each subdivision it makes. Each
  /// pass calls Gauss on the left half, the right half and the whole piece
  /// (6 calls) and accepts the whole-piece estimate when the tolerance exceeds
  /// |left + right - whole|; otherwise the left half is handed to a nested
  /// call and the right half taken by the next pass. Reports on every pass
  /// that starts with count > fMaxDepth. Ends as described above; at most
  /// fMaxSubdivisions are made by one call, whatever `count` it starts from.
  void AdaptGauss(double a, double b, double& sum, int& count);

  /// Adaptive integral from a to b: AdaptGauss with sum = 0 and count = 0.
  /// A cubic is accepted in the first pass (6 calls); e^x on [0, 1] takes 18
  /// calls with the default tolerance and 150 with 1e-8.
  double AdaptGaussIntegration(double a, double b);

 private:
  KxCallable fFunction;
  double fTolerance;
};

#endif
