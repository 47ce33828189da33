/// \class KxGaussHermiteQ
/// KxGaussHermiteQ — Gauss–Hermite quadrature of e^(-x^2) f(x) over the real line.
///
/// Stores the non-negative half of the n-point rule: GetNumber() is (n + 1)/2,
/// entry i the (i+1)-th largest root of H_n (descending, entry 0 the largest)
/// with its weight for e^(-x^2); each positive entry stands for the pair +-x.
/// The roots are found by Newton iteration on the normalised Hermite
/// polynomials from empirical first guesses, at most 12 steps per root, to
/// |dz| <= 1e-12; the weight 2/p'^2 takes the derivative at the previous
/// iterate. Nodes are accurate to about one ulp of max(1, |x|); the weights'
/// relative error is about 5e-15 at order 10, 5e-12 at 64 and 4e-11 at 150, and
/// the weights, each counted for +-x, sum to sqrt(pi) within 2e-12 up to order
/// 150. Construction costs O(n^2), Integral O(n).
///
/// Choices:
/// - Odd orders are served: the last stored root is exactly 0 and Integral
///   counts it once, so an odd-order rule integrates e^(-x^2) p(x) exactly for
///   polynomials p of degree < 2n, as an even one does.
/// - An order n <= 0 gives a rule with no entries; Integral yields 0.
/// - A root that has not converged after 12 Newton steps is reported
///   ("OutOfRange", "Too many iterations in Gauss-Hermite constructor.") and
///   its last iterate kept. Every root converges up to order 188; from 189 the
///   largest root needs more steps (one report, the rule still sound up to
///   198), and from 199 on the first guesses fail: roots coincide, reports
///   multiply and the rule is wrong.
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
