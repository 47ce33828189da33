/// \class KxGaussLaguerreQ
/// KxGaussLaguerreQ — Gauss–Laguerre quadrature of x^alpha e^(-x) f(x) over [0, inf).
///
/// Stores all n roots of the generalised Laguerre polynomial L_n^(alpha) in
/// ascending order (entry 0 the smallest) with their weights for the weight
/// function x^alpha e^(-x). Three paths, the first that passes the final
/// check serves:
/// - Below order 128: Newton iteration on the
///   Laguerre polynomials normalised for the weight, from WKB first guesses
///   (the phase between the turning points, with the Langer term alpha^2), at
///   most 12 steps per root, until the step is below x/(1 + x + |alpha|) 1e-9;
///   each weight is taken at the converged node and corrected to first order
///   for its last step. The recurrence runs in long double (where wider than
///   double), rescaled by powers of 2 where it would overflow; the steps
///   before the one of at most 1e-5 of that scale run in double (they need
///   only the step; same bits as in long double throughout on a grid of
///   alpha in [-0.99, 170] and every order below 128). O(n^2), about 3 recurrence
///   passes per root, one of them in long double. Not tried for alpha above 170.
/// - From order 128 (alpha up to 170): O(n). The function e^(-x/2) q_n is
///   carried from x = 0 (where q_n(0) is a product of n factors) from root to
///   root by its Taylor series from the differential equation, in long
///   double, each root by Newton iteration on the series from the same WKB
///   guesses, each weight e^(-x)/(x v'^2) (1.4 us per root: 0.14 s at 10^5).
/// - Otherwise: first guesses from the eigenvalues of the Jacobi matrix,
///   refined by Newton iteration on the same recurrence, weights as
///   Christoffel numbers. O(n^2) and slower (35 ms at 1000).
/// The weights of the largest roots of high orders underflow gracefully to 0.
/// Nodes within 2 eps max(1, x), weights within a few eps relative (at most
/// 1 eps in the references to order 100 and, on the O(n) path, at orders
/// 500 and 1000 for alpha = 0.5 (the Newton path gave 2 and 32 eps there),
/// at most 6.7e-16 on samples of orders 300 to 10^5 for alpha 0.5 to 160;
/// with long double only double, about 5e-12 at 500 on the Newton path).
///
/// Choices:
/// - An order n <= 0 gives a rule with no entries; Integral yields 0;
///   IsSound() is true.
/// - alpha <= -1 (or NaN): the weight function is not integrable. The
///   constructor reports ("InvalidCall", "Invalid alpha argument: alpha must
///   exceed -1") and leaves the rule empty, so Integral yields 0 and never
///   calls f; IsSound() is false.
/// - An order above 1048576 is refused: one report ("InvalidCall", "Order
///   too large: at most 1048576 nodes"), no entries, IsSound() false.
/// - A root of the last path that has not converged after 12 Newton steps is reported
///   ("OutOfRange", "Too many iterations in Gauss-Laguerre constructor") and its
///   last iterate kept; further roots are still computed. After the last root
///   the rule is checked (nodes ascending and non-negative, weights finite and
///   non-negative, summing to Gamma(alpha + 1) within 1e-10); if a root failed
///   or the check fails, one more report ("Error", "Rule unusable: nodes or
///   weights failed the final check") follows and IsSound() is false.
/// - For alpha above about 170, Gamma(alpha + 1) and the weights exceed the
///   double range: the rule is refused with one report ("OutOfRange", "Rule
///   refused: weights not representable in double"), no entries, IsSound()
///   false. A scaled or log-form rule is not offered.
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
