/// \class KxGaussJacobiQ
/// KxGaussJacobiQ — Gauss–Jacobi quadrature of (1 - x)^alpha (1 + x)^beta f(x)
/// over [-1, 1].
///
/// Stores all n roots of the Jacobi polynomial P_n^(alpha,beta) in descending
/// order (entry 0 the root nearest +1) with their weights for the weight
/// function (1 - x)^alpha (1 + x)^beta. The roots are found by Newton iteration
/// from empirical first guesses, at most 12 steps per root, to |dz| <= 1e-12;
/// the weights combine the derivative at the previous iterate with the Lanczos
/// ln Gamma of the base class. Nodes are accurate to about one ulp; the
/// weights' relative error grows with n (2e-14 at order 4, 8e-9 at 100). For
/// alpha, beta in [-0.5, 2] and 1 <= n <= 100 every root converges, the nodes
/// are strictly descending and the weights sum to
/// 2^(alpha+beta+1) Gamma(alpha+1) Gamma(beta+1) / Gamma(alpha+beta+2) within
/// 1e-8 relative; order 1000 still converges there (weight sum within 4e-9
/// in the cases tried).
/// alpha = beta = 0 gives the Gauss–Legendre rule, alpha = beta = -0.5 the
/// Gauss–Chebyshev rule with weights pi/n. Construction O(n^2).
/// Far from that range of exponents (e.g. alpha = 20, beta = 10) the empirical
/// guesses may fail to converge (reported) or lead two roots to the same value
/// (not detected).
///
/// Choices:
/// - An order n <= 0 gives a rule with no entries; Integral yields 0.
/// - alpha <= -1 or beta <= -1 (or NaN): the weight function is not
///   integrable. The constructor reports ("InvalidCall", "Invalid alpha or beta
///   argument: both must exceed -1") and leaves the rule empty, so Integral
///   yields 0 and never calls f.
/// - A root that has not converged after 12 Newton steps is reported
///   ("OutOfRange", "Too many iterations in constructor.") and its last iterate
///   kept; further roots are still computed.
#ifndef KxGaussJacobiQ_hh
#define KxGaussJacobiQ_hh

#include <type_traits>

#include "KxVGaussianQuadrature.hh"

class KxGaussJacobiQ : public KxVGaussianQuadrature {
 public:
  /// Computes the n-point rule for the exponents alpha and beta (see above).
  KxGaussJacobiQ(KxCallable pFunction, double alpha, double beta, int n);
  /// Refused at compile time: an integer first exponent with a floating-point
  /// order is the order moved to the front, (f, 12, 0.5, -0.5) for
  /// (f, 0.5, -0.5, 12).
  template <class Alpha, class Beta, class Order,
            std::enable_if_t<std::is_integral<Alpha>::value && std::is_floating_point<Order>::value,
                             int> = 0>
  KxGaussJacobiQ(KxCallable pFunction, Alpha alpha, Beta beta, Order n) = delete;
  ~KxGaussJacobiQ() override;

  /// Moves the rule; the moved-from rule is empty (see KxVGaussianQuadrature).
  KxGaussJacobiQ(KxGaussJacobiQ&&) noexcept = default;
  /// Move assignment; the moved-from rule is empty.
  KxGaussJacobiQ& operator=(KxGaussJacobiQ&&) noexcept = default;

  /// Integral of (1 - x)^alpha (1 + x)^beta f(x) over [-1, 1]: sum of
  /// w_i f(x_i) in index order, no scaling. Exact up to the weight error for
  /// polynomials f of degree < 2n. GetNumber() calls of f, O(n).
  double Integral() const;
};

#endif
