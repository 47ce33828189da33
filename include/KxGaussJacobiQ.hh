/// \class KxGaussJacobiQ
/// KxGaussJacobiQ — Gauss–Jacobi quadrature of (1 - x)^alpha (1 + x)^beta f(x)
/// over [-1, 1].
///
/// Stores all n roots of the Jacobi polynomial P_n^(alpha,beta) in descending
/// order (entry 0 the root nearest +1) with their weights for the weight
/// function (1 - x)^alpha (1 + x)^beta. The roots are found by Newton
/// iteration from Gatteschi and Pittaluga's asymptotic first guesses (in
/// theta = arccos x), at most 12 steps per root, until the step is below
/// 1e-9 (1 - x^2)/(1 + |alpha| + |beta|); each weight is taken at the
/// converged node and corrected to first order for its last step. The
/// recurrence runs in long double (where wider than double); the Gamma
/// ratios of the weights come from std::tgamma (the C library's lgamma for
/// arguments above 170). Nodes within 1 ulp; weights within 16 eps relative
/// in the cases measured (alpha, beta in [-0.5, 2], n <= 100). For alpha,
/// beta in [-0.5, 2] and 1 <= n <= 1000 every root converges, the nodes are
/// strictly descending and the weights sum to
/// 2^(alpha+beta+1) Gamma(alpha+1) Gamma(beta+1) / Gamma(alpha+beta+2) within
/// (n + 16) eps relative.
/// alpha = beta = 0 gives the Gauss–Legendre rule, alpha = beta = -0.5 the
/// Gauss–Chebyshev rule with weights pi/n. Construction O(n^2) by this path.
///
/// From order 128, with both exponents at most 1000, the rule is built in
/// O(n) instead (faster from about that order): the polynomial is carried from each end inward, in
/// the distance s to that end, by Taylor series of the Jacobi differential equation in long double
/// (starting from the solution regular at the end), from root to root. With both exponents at most
/// 10 each root is found by Newton iteration on the series from the same first guesses (0.09 s at
/// 10^5); with a larger exponent, where those guesses fail near the ends, by a sign change of the
/// series within steps of at most 0.4 of the local half period (from the equation's normal form),
/// then Newton iteration kept inside that bracket (about 0.2 s at 10^5). The two marches meet at
/// the root nearest the middle, whose Christoffel weight (Newton on the recurrence) fixes the
/// constant C of each half in w = C / ((1 - x^2) P_n'(x)^2), with 1 - x^2 = s (2 - s) from s
/// itself. Nodes within 2 eps max(|x|, 1/2), weights within 1e-14 relative
/// against the closed forms at exponents +-1/2 and 32-digit samples (orders 128
/// to 10^5, exponents -0.99 to 1000). If the march fails (a root not converging
/// or advancing, the two marches disagreeing at the middle, or the final check)
/// the path above is used.
///
/// Choices:
/// - An order n <= 0 gives a rule with no entries; Integral yields 0;
///   IsSound() is true.
/// - alpha <= -1 or beta <= -1 (or NaN): the weight function is not
///   integrable. The constructor reports ("InvalidCall", "Invalid alpha or beta
///   argument: both must exceed -1") and leaves the rule empty, so Integral
///   yields 0 and never calls f; IsSound() is false.
/// - An order above 1048576 is refused: one report ("InvalidCall", "Order
///   too large: at most 1048576 nodes"), no entries, IsSound() false.
/// - A rule whose weights exceed the double range (their sum, the moment
///   above, beyond it: alpha = 1100, beta = 0, say) is refused with one report
///   ("OutOfRange", "Rule refused: weights not representable in double"), no
///   entries, IsSound() false. A scaled or log-form rule is not offered.
/// - A root that has not converged after 12 Newton steps is reported
///   ("OutOfRange", "Too many iterations in constructor.") and its last iterate
///   kept; further roots are still computed. After the last root the rule is
///   checked (nodes strictly descending in [-1, 1], weights finite and
///   non-negative, summing to the moment above within 1e-10); if a root failed
///   or the check fails, one more report ("Error", "Rule unusable: nodes or
///   weights failed the final check") follows and IsSound() is false. No
///   rule with representable weights is known to fail so (0 of 2400 on
///   random grids with alpha, beta in (-1, 1000], n <= 1000).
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
