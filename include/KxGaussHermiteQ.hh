/// \class KxGaussHermiteQ
/// KxGaussHermiteQ — Gauss–Hermite quadrature of e^(-x^2) f(x) over the real line.
///
/// Stores the non-negative half of the n-point rule: GetNumber() is (n + 1)/2,
/// entry i the (i+1)-th largest root of H_n (descending, entry 0 the largest)
/// with its weight for e^(-x^2); each positive entry stands for the pair +-x.
/// Below order 150 the roots are found by Newton iteration on the normalised
/// Hermite polynomials from WKB first guesses (the phase from the turning
/// point sqrt(2n + 1)), at most 12 steps per root, until the step is below
/// 1e-9/(1 + |x|); each weight 2/p'^2 is taken at the converged node and
/// corrected to first order for its last step. The recurrence runs in long
/// double (where wider than double) and is rescaled by powers of 2 where it
/// would overflow. O(n^2) (about 2.5 recurrence passes per root).
/// From order 150 the rule is built in O(n): from x = 0 outward, the Hermite
/// function p_n e^(-x^2/2) is carried from root to root by its Taylor series
/// from the differential equation, in long double, each root found by Newton
/// iteration on the series from the same WKB guess, each weight
/// 2 e^(-x^2)/u'^2 (about 0.7 us per root: 72 ms at 10^5 here).
/// The weights of the outermost roots of high orders underflow gracefully to
/// 0. Nodes within 1 ulp of max(1, |x|), weights within a few eps relative
/// (1 eps measured at orders 10 to 1000, 2 eps at 4000 to 10^5; about 100
/// eps at 1000 where long double is only double); the weights, each counted
/// for +-x, sum to sqrt(pi) within (n + 8) eps. Integral is O(n).
///
/// Choices:
/// - Odd orders are served: the last stored root is exactly 0 and Integral
///   counts it once, so an odd-order rule integrates e^(-x^2) p(x) exactly for
///   polynomials p of degree < 2n, as an even one does.
/// - An order n <= 0 gives a rule with no entries; Integral yields 0;
///   IsSound() is true.
/// - An order above 1048576 (0.75 s here at that order) is refused: one
///   report ("InvalidCall", "Order too large: at most 1048576 nodes"), no
///   entries, IsSound() false. The count (n + 1)/2 is formed without
///   overflow, so INT_MAX is refused like any other large order.
/// - A root that has not converged after 12 Newton steps is reported
///   ("OutOfRange", "Too many iterations in Gauss-Hermite constructor.") and
///   its last iterate kept; on the O(n) path a root that does not converge
///   in 30 steps, or does not advance, ends the construction (the entries not
///   reached stay 0). After the last root the rule is checked (nodes
///   descending and non-negative, weights finite and non-negative, summing
///   to sqrt(pi) within 1e-10); if a root failed or the check fails, one more
///   report ("Error", "Rule unusable: nodes or weights failed the final
///   check") follows and IsSound() is false. Every order up to 20000 tried,
///   and 10^5 and 10^6, converge without report.
#ifndef KxGaussHermiteQ_hh
#define KxGaussHermiteQ_hh

#include "KxVGaussianQuadrature.hh"

class KxGaussHermiteQ : public KxVGaussianQuadrature {
 public:
  /// Computes the half rule of order n (see above).
  KxGaussHermiteQ(KxCallable pFunction, int n);
  ~KxGaussHermiteQ() override;

  /// Moves the rule; the moved-from rule is empty (see KxVGaussianQuadrature).
  KxGaussHermiteQ(KxGaussHermiteQ&&) noexcept = default;
  /// Move assignment; the moved-from rule is empty.
  KxGaussHermiteQ& operator=(KxGaussHermiteQ&&) noexcept = default;

  /// Integral of e^(-x^2) f(x) over the real line: sum of w_i (f(x_i) + f(-x_i)),
  /// f called at x_i then -x_i in index order; the middle node 0 of an odd
  /// order is called once and counted once. n calls of f, O(n), no scaling.
  double Integral() const;
};

#endif
