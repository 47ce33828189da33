/// \class KxGaussLegendreQ
/// KxGaussLegendreQ — Gauss–Legendre quadrature of a function over [a, b].
///
/// Stores the non-negative half of the rule: entry i is the (i+1)-th smallest
/// positive root of P_n (ascending) and its weight; each stands for the pair
/// +-x. So GetNumber() of an order-10 object is 5. Besides the computed rule,
/// two fixed tables serve QuickIntegral (10 points) and AccurateIntegral
/// (96 points) without any construction work.
///
/// Choices:
/// - An odd or negative order is reported once ("Invalid nLegendre
///   argument !") and the constructor goes on with (n + 1)/2 entries; for odd
///   n the root 0 is entry 0 (exactly 0) and Integral counts it once, so the
///   odd rule integrates correctly even though it was reported. For n <= -1
///   no nodes are stored and Integral yields 0. IsSound() is false for all
///   of these.
/// - An order above 16777216 is refused: one report ("InvalidCall", "Order
///   too large: at most 16777216 nodes"), no nodes stored, IsSound() false.
///   At that order the rule holds 8.4e6 nodes and weights and takes about
///   1.3 s here and 400 MB of working space; at about 3e8 the largest nodes would no
///   longer differ in double. The count is formed without overflow, so
///   INT_MAX is refused like any other large order.
/// - Should a root not converge (not seen for any order), the rule is reported
///   once as unusable ("Error", "Rule unusable: nodes or weights failed the
///   final check") and IsSound() is false; the same report follows a failed
///   final check (nodes ascending in [0, 1), weights positive and finite,
///   summing to 2 within 1e-10).
#ifndef KxGaussLegendreQ_hh
#define KxGaussLegendreQ_hh

#include "KxVGaussianQuadrature.hh"

class KxGaussLegendreQ : public KxVGaussianQuadrature {
 public:
  /// No computed rule (GetNumber() is 0): serves QuickIntegral and
  /// AccurateIntegral; Integral yields 0.
  explicit KxGaussLegendreQ(KxCallable pFunction);

  /// Computes the half rule of even order nLegendre.
  /// Below order 257: Newton iteration on P_n in long double (where wider
  /// than double) from Tricomi's first guesses, several roots at a time,
  /// until the step is below 1e-9 (1 - x^2); near 1 the recurrence runs on
  /// the differences P_k - P_(k-1) in 1 - x, which do not cancel. Each weight
  /// is taken at the root from the Taylor series of P_n' to second order in
  /// the last step. Nodes within 1 ulp, weights within 1 eps relative
  /// (measured at every even order up to 100). O(n^2).
  /// From order 257: O(n), Stieltjes' asymptotic series in the angle for the
  /// interior roots (double), Newton iteration on the differences in long
  /// double for the few roots nearest 1. Nodes within 1 ulp, weights within
  /// 5 eps at 1000 (see bench/README.md for larger orders).
  /// Never seen to fail.
  KxGaussLegendreQ(KxCallable pFunction, int nLegendre);

  ~KxGaussLegendreQ() override;

  /// Moves the rule; the moved-from rule is empty (see KxVGaussianQuadrature).
  KxGaussLegendreQ(KxGaussLegendreQ&&) noexcept = default;
  /// Move assignment; the moved-from rule is empty.
  KxGaussLegendreQ& operator=(KxGaussLegendreQ&&) noexcept = default;

  /// Integral of f over [a, b] with the stored rule of order n (2 GetNumber()
  /// points). Exact to rounding for polynomials of degree < 2n; limits may be
  /// given in either order (b < a negates, a = b gives 0). Calls f exactly
  /// 2 GetNumber() times, at mid + d then mid - d, from the node nearest the
  /// midpoint outward. O(n).
  double Integral(double a, double b) const;

  /// The same with the fixed 10-point table (15 decimals): exact for
  /// polynomials of degree <= 19 to about 1e-15. 10 calls of f; yields 0
  /// without an integrand (a moved-from rule, or a null function pointer).
  double QuickIntegral(double a, double b) const;

  /// The same with the fixed 96-point table (full double precision): exact for
  /// polynomials of degree <= 191 to rounding. 96 calls of f; yields 0 without
  /// an integrand.
  double AccurateIntegral(double a, double b) const;
};

#endif
