/// \class KxGaussLaguerreQ
/// KxGaussLaguerreQ — Gauss–Laguerre quadrature of x^alpha e^(-x) f(x) over [0, inf).
///
/// Stores all n roots of the generalised Laguerre polynomial L_n^(alpha) in
/// ascending order (entry 0 the smallest) with their weights for the weight
/// function x^alpha e^(-x). The roots are found by Newton iteration from
/// empirical first guesses, at most 12 steps per root, to |dz| <= 1e-10; the
/// weights combine the derivative at the previous iterate with the Lanczos
/// ln Gamma of the base class, so they carry its relative error (below 1e-9).
/// Nodes are accurate to n ulps of max(1, x), weights to 1e-8 relative. For
/// 1 <= n <= 100 and -0.5 <= alpha <= 10 every root converges and the weights
/// sum to Gamma(alpha + 1) within 1e-8 relative; every root converges up to
/// order 361 for these exponents, while at order 500 many fail and the rule is
/// not finite. Construction O(n^2).
///
/// Choices:
/// - An order n <= 0 gives a rule with no entries; Integral yields 0.
/// - alpha <= -1 (or NaN): the weight function is not integrable. The
///   constructor reports ("InvalidCall", "Invalid alpha argument: alpha must
///   exceed -1") and leaves the rule empty, so Integral yields 0 and never
///   calls f.
/// - A root that has not converged after 12 Newton steps is reported
///   ("OutOfRange", "Too many iterations in Gauss-Laguerre constructor") and its
///   last iterate kept; further roots are still computed.
#ifndef KxGaussLaguerreQ_hh
#define KxGaussLaguerreQ_hh

#include <type_traits>

#include "KxVGaussianQuadrature.hh"

class KxGaussLaguerreQ : public KxVGaussianQuadrature {
 public:
  /// Computes the n-point rule for the exponent alpha (see above).
  KxGaussLaguerreQ(KxCallable pFunction, double alpha, int n);
  /// Refused at compile time: an integer exponent followed by a floating-point
  /// order is the order and the exponent swapped, (f, 30, 0.5) for (f, 0.5, 30).
  template <class Alpha, class Order,
            std::enable_if_t<std::is_integral<Alpha>::value && std::is_floating_point<Order>::value,
                             int> = 0>
  KxGaussLaguerreQ(KxCallable pFunction, Alpha alpha, Order n) = delete;
  ~KxGaussLaguerreQ() override;

  /// Moves the rule; the moved-from rule is empty (see KxVGaussianQuadrature).
  KxGaussLaguerreQ(KxGaussLaguerreQ&&) noexcept = default;
  /// Move assignment; the moved-from rule is empty.
  KxGaussLaguerreQ& operator=(KxGaussLaguerreQ&&) noexcept = default;

  /// Integral of x^alpha e^(-x) f(x) over [0, inf): sum of w_i f(x_i) in index
  /// order, no scaling. Exact up to the weight error for polynomials f of
  /// degree < 2n. GetNumber() calls of f, O(n).
  double Integral() const;
};

#endif
