/// \class KxGaussLobattoQ
/// KxGaussLobattoQ — Gauss–Lobatto (Legendre) quadrature of f over [a, b],
/// both ends among the nodes.
///
/// Stores all n nodes of the rule on [-1, 1] in ascending order, entry 0 = -1
/// and entry n - 1 = +1 exactly, with their weights (summing to 2). The
/// interior nodes are the roots of P'_(n-1), i.e. the (n - 2)-point
/// Gauss–Jacobi rule for (1 - x)(1 + x), built as KxGaussJacobiQ builds it;
/// each interior weight is that rule's weight divided by 1 - x^2 (formed in
/// long double from the unrounded root), the end weights are 2/(n (n - 1)).
/// Exact to rounding for polynomials of degree <= 2n - 3. Nodes within 1 ulp,
/// weights within a few eps relative (measured against 40-digit values).
/// Construction O(n^2).
///
/// Choices:
/// - An order n <= 0 gives a rule with no entries; Integral yields 0 without
///   calling f; IsSound() is true.
/// - n = 1 cannot hold both ends: one report ("InvalidCall", "Invalid order: a
///   Lobatto rule has at least 2 nodes"), no entries, Integral yields 0,
///   IsSound() false.
/// - An order above 1048576 is refused: one report ("InvalidCall", "Order
///   too large: at most 1048576 nodes"), no entries, IsSound() false.
/// - Should the interior rule fail its check (not seen), one report ("Error",
///   "Rule unusable: nodes or weights failed the final check") and IsSound()
///   false; the nodes computed are kept.
#ifndef KxGaussLobattoQ_hh
#define KxGaussLobattoQ_hh

#include "KxVGaussianQuadrature.hh"

class KxGaussLobattoQ : public KxVGaussianQuadrature {
 public:
  /// Computes the n-point rule (see above).
  KxGaussLobattoQ(KxCallable pFunction, int n);
  ~KxGaussLobattoQ() override;

  /// Moves the rule; the moved-from rule is empty (see KxVGaussianQuadrature).
  KxGaussLobattoQ(KxGaussLobattoQ&&) noexcept = default;
  /// Move assignment; the moved-from rule is empty.
  KxGaussLobattoQ& operator=(KxGaussLobattoQ&&) noexcept = default;

  /// Integral of f over [a, b]: half * sum w_i f(mid + half x_i), half =
  /// (b - a)/2, mid = (a + b)/2, with f called at exactly a and b for the end
  /// nodes (so neighbouring elements share their end values). Limits are not
  /// validated; b < a negates, a = b gives 0. Calls f exactly GetNumber()
  /// times, in index order (from a to b). O(n).
  double Integral(double a, double b) const;
};

#endif
