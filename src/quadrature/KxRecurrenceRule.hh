// Gaussian rules from an orthonormal three-term recurrence: first guesses
// from the eigenvalues of its Jacobi matrix (implicit QL), Newton iteration on
// the recurrence in long double, weights as Christoffel numbers, and the final
// check. Serves the weight functions whose first guesses in closed form fail
// (large exponents), for any order where O(n^2) work is acceptable.
#ifndef KxRecurrenceRule_hh
#define KxRecurrenceRule_hh

#include <cstddef>
#include <vector>

namespace kxgauss {

/// x p_k = off[k + 1] p_(k+1) + diag[k] p_k + off[k] p_(k-1) for k = 0 .. n-1,
/// p_(-1) = 0, p_0 = 1 / sqrt(moment); off[0] is unused. All entries in long
/// double (where wider than double). logMoment is ln of the integral of the
/// weight function.
struct Recurrence {
  std::vector<long double> diag, off;
  long double logMoment = 0;
  int Order() const { return int(diag.size()); }
};

/// ln Gamma(x), x > 0, in long double to a few of its ulps; lgammal_r where
/// it exists, so that concurrent constructions share no sign variable.
long double LogGammaL(long double x);

/// Eigenvalues of the symmetric tridiagonal matrix with diagonal diag[0 .. n-1]
/// and off-diagonal off[1 .. n-1], by implicit QL with Wilkinson shifts, in
/// double: absolute error about eps times the matrix norm. Written to `out`
/// in no particular order; false if an eigenvalue took more than 60 sweeps.
/// O(n^2).
bool TridiagonalEigenvalues(const Recurrence& r, double* out);

/// A node and its weight in long double, before the check and the conversion.
struct Node {
  double x;
  long double w;
  long double z;  ///< the root before rounding to double
};

/// Newton iteration on p_n from the first guess `x`, at most 12 steps, until
/// the step is at most 1e-9 scale; the weight is the Christoffel number
/// 1 / sum_(k<n) p_k^2 taken at the last iterate and moved to the root to
/// first order. The recurrence is rescaled by powers of 2 where it would
/// overflow. O(n) per step. False if the root did not converge.
bool NewtonNode(const Recurrence& r, double x, double scale, Node& out);

/// The whole rule by NewtonNode from the first guesses `guess` (n of them);
/// `scale(x)` gives the Newton tolerance's length at x. Returns the number of
/// roots that did not converge.
template <class Scale>
int RuleFromGuesses(const Recurrence& r, const std::vector<double>& guess, Scale scale,
                    std::vector<Node>& rule);

/// True when the nodes are finite, strictly ascending inside [lo, hi], the
/// weights finite and not negative, and their sum within 1e-10 relative of
/// exp(logMoment). Sorts the rule ascending first: nodes that converged to
/// distinct roots in another order are a sound rule.
bool SortAndCheck(std::vector<Node>& rule, double lo, double hi, long double logMoment);

/// The n-point Gauss–Jacobi rule for (1 - x)^alpha (1 + x)^beta, n >= 1,
/// nodes ascending: Newton from Gatteschi and Pittaluga's first guesses for
/// exponents within [-2, 2] (accepted if the rule passes SortAndCheck), from
/// the eigenvalues otherwise or when those fail. `sound` tells whether the
/// rule kept passed the check; returns its number of unconverged roots.
/// O(n^2); from order 128 first an O(n) march of the differential equation
/// from each end (KxJacobiRule.cc).
int JacobiRule(double alpha, double beta, int n, std::vector<Node>& rule, bool& sound);

/// The final check of a rule on [-1, 1] for the weight 1 built around a
/// Gauss–Jacobi interior (Lobatto, Radau): nodes x ascending, n of them, and
/// the weights w summing to 2 (RuleIsSound).
bool UnitRuleIsSound(const double* x, const double* w, int n);

/// True when some weight exceeds the double range.
bool WeightOverflows(const std::vector<Node>& rule);

template <class Scale>
int RuleFromGuesses(const Recurrence& r, const std::vector<double>& guess, Scale scale,
                    std::vector<Node>& rule) {
  rule.resize(guess.size());
  int failed = 0;
  for (std::size_t i = 0; i < guess.size(); ++i)
    if (!NewtonNode(r, guess[i], scale(guess[i]), rule[i])) ++failed;
  return failed;
}

/// First guesses from the eigenvalues of the Jacobi matrix (see above); an
/// eigenvalue that did not converge leaves a guess the final check judges.
inline std::vector<double> EigenvalueGuesses(const Recurrence& r) {
  std::vector<double> guess(std::size_t(r.Order()));
  if (!guess.empty()) TridiagonalEigenvalues(r, guess.data());
  return guess;
}

}  // namespace kxgauss

#endif
