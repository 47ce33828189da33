/// \class KxGaussChebyshevQ
/// KxGaussChebyshevQ — Gauss–Chebyshev (first kind) quadrature over [a, b].
///
/// Stores all n nodes of the rule on [-1, 1] in descending order, entry i being
/// cos((i + 0.5) pi/n), and weights that absorb the Chebyshev weight function:
/// w_i = (pi/n) sqrt(1 - x_i^2). Integral(a, b) therefore approximates the plain
/// integral of f and is exact to rounding whenever f(mid + half t) sqrt(1 - t^2)
/// is a polynomial in t of degree < 2n; integrands behaving like 1/sqrt(1 - t^2)
/// at the ends are served well, smooth ones only slowly (the integral of 1 over
/// [-1, 1] is about 2.22 at n = 2 and 2.01 at n = 10).
///
/// Choice: an order n <= 0 gives a rule with no entries; Integral then yields 0
/// without calling f.
#ifndef KxGaussChebyshevQ_hh
#define KxGaussChebyshevQ_hh

#include "KxVGaussianQuadrature.hh"

class KxGaussChebyshevQ : public KxVGaussianQuadrature {
 public:
  /// Computes the n-point rule in closed form: n cosines and square roots.
  KxGaussChebyshevQ(KxCallable pFunction, int n);
  ~KxGaussChebyshevQ() override;

  /// Moves the rule; the moved-from rule is empty (see KxVGaussianQuadrature).
  KxGaussChebyshevQ(KxGaussChebyshevQ&&) noexcept = default;
  /// Move assignment; the moved-from rule is empty.
  KxGaussChebyshevQ& operator=(KxGaussChebyshevQ&&) noexcept = default;

  /// Integral of f over [a, b]: half * sum w_i f(half x_i + mid), half = (b - a)/2,
  /// mid = (a + b)/2. Limits are not validated (b < a negates). Calls f exactly
  /// GetNumber() times, in index order (from the end near b down). O(n).
  double Integral(double a, double b) const;
};

#endif
