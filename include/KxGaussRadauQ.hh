/// \class KxGaussRadauQ
/// KxGaussRadauQ — Gauss–Radau (Legendre) quadrature of f over [a, b], the
/// left end a among the nodes.
///
/// Stores all n nodes of the rule on [-1, 1] in ascending order, entry 0 = -1
/// exactly, with their weights (summing to 2). The other nodes are the roots
/// of (P_(n-1) + P_n)/(1 + x), i.e. the (n - 1)-point Gauss–Jacobi rule for
/// the weight 1 + x, built as KxGaussJacobiQ builds it; each of their weights
/// is that rule's weight divided by 1 + x (formed in long double from the
/// unrounded root), and the weight of -1 is 2/n^2. Exact to rounding for
/// polynomials of degree <= 2n - 2. Nodes within 1 ulp, weights within a few
/// eps relative (measured against 40-digit values). Construction O(n^2).
///
/// Choices:
/// - The fixed node is the first limit: Integral(a, b) always calls f(a), also
///   for b < a (the rule is then the mirror image, with its fixed node at the
///   upper end of the interval); the result is the oriented integral.
/// - An order n <= 0 gives a rule with no entries; Integral yields 0 without
///   calling f; IsSound() is true. n = 1 is the one-point rule f(a) (b - a).
/// - An order above 1048576 is refused: one report ("InvalidCall", "Order
///   too large: at most 1048576 nodes"), no entries, IsSound() false.
/// - Should the inner rule fail its check (not seen), one report ("Error",
///   "Rule unusable: nodes or weights failed the final check") and IsSound()
///   false; the nodes computed are kept.
#ifndef KxGaussRadauQ_hh
#define KxGaussRadauQ_hh

#include "KxVGaussianQuadrature.hh"

class KxGaussRadauQ : public KxVGaussianQuadrature {
 public:
  /// Computes the n-point rule (see above).
  KxGaussRadauQ(KxCallable pFunction, int n);
  ~KxGaussRadauQ() override;

  /// Moves the rule; the moved-from rule is empty (see KxVGaussianQuadrature).
  KxGaussRadauQ(KxGaussRadauQ&&) noexcept = default;
  /// Move assignment; the moved-from rule is empty.
  KxGaussRadauQ& operator=(KxGaussRadauQ&&) noexcept = default;

  /// Integral of f over [a, b]: half * sum w_i f(mid + half x_i), half =
  /// (b - a)/2, mid = (a + b)/2, with f called at exactly a for the fixed
  /// node. Limits are not validated; a = b gives 0. Calls f exactly
  /// GetNumber() times, in index order (from a towards b). O(n).
  double Integral(double a, double b) const;
};

#endif
