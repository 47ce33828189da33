/// \class KxGaussLegendreQ
/// KxGaussLegendreQ — Gauss–Legendre quadrature of a function over [a, b].
///
/// Stores the non-negative half of the rule: entry i is the (i+1)-th smallest
/// positive root of P_n (ascending) and its weight; each stands for the pair
/// +-x. So GetNumber() of an order-10 object is 5. Besides the computed rule,
/// two fixed tables serve QuickIntegral (10 points) and AccurateIntegral
/// (96 points) without any construction work.
///
/// Choices: an odd or negative order is reported once ("Invalid nLegendre
/// argument !") and the constructor goes on with (n + 1)/2 entries; for odd n
/// the root 0 is entry 0 and Integral counts it twice, as every other entry.
/// For n <= -1 no nodes are stored and Integral yields 0.
#ifndef KxGaussLegendreQ_hh
#define KxGaussLegendreQ_hh

#include "KxVGaussianQuadrature.hh"

class KxGaussLegendreQ : public KxVGaussianQuadrature {
 public:
  /// No computed rule (GetNumber() is 0): serves QuickIntegral and
  /// AccurateIntegral; Integral yields 0.
  explicit KxGaussLegendreQ(KxCallable pFunction);

  /// Computes the half rule of even order nLegendre by Newton iteration on
  /// P_n from cos(pi (j - 0.25)/(n + 0.5)), stopping at |dz| <= 1.6e-10.
  /// Nodes are accurate to about full double precision; the weights use the
  /// derivative at the previous iterate, relative error below 2e-12 at order
  /// 4, 5e-10 at order 10, 1e-9 up to 64 and 1e-6 up to 200. O(n^2).
  KxGaussLegendreQ(KxCallable pFunction, int nLegendre);

  ~KxGaussLegendreQ() override;

  /// Moves the rule; the moved-from rule is empty (see KxVGaussianQuadrature).
  KxGaussLegendreQ(KxGaussLegendreQ&&) noexcept = default;
  /// Move assignment; the moved-from rule is empty.
  KxGaussLegendreQ& operator=(KxGaussLegendreQ&&) noexcept = default;

  /// Integral of f over [a, b] with the stored rule of order n (2 GetNumber()
  /// points). Exact to rounding for polynomials of degree < 2n up to the weight
  /// error above; limits may be given in either order (b < a negates, a = b
  /// gives 0). Calls f exactly 2 GetNumber() times, at mid + d then mid - d,
  /// from the node nearest the midpoint outward. O(n).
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
