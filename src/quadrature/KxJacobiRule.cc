#include <cmath>
#include <vector>

#include "KxRecurrenceRule.hh"

namespace kxgauss {

namespace {

// The orthonormal recurrence for (1 - x)^alpha (1 + x)^beta on [-1, 1].
Recurrence JacobiRecurrence(double alpha, double beta, int n) {
  using T = long double;
  const T a = alpha, b = beta, s = a + b;
  Recurrence r;
  r.diag.resize(size_t(n));
  r.off.resize(size_t(n) + 1);
  r.diag[0] = (b - a) / (s + 2);
  for (int k = 1; k < n; ++k) r.diag[k] = (b - a) * (b + a) / ((2 * k + s) * (2 * k + s + 2));
  // off_1 on its own: the general form is 0/0 at alpha + beta = -1.
  r.off[1] = std::sqrt(4 * (a + 1) * (b + 1) / ((s + 2) * (s + 2) * (s + 3)));
  for (int k = 2; k <= n; ++k) {
    const T t = 2 * k + s;
    r.off[k] = std::sqrt(4 * T(k) * (k + a) * (k + b) * (k + s) / (t * t * (t + 1) * (t - 1)));
  }
  // 2^(s+1) Gamma(alpha + 1) Gamma(beta + 1) / Gamma(s + 2)
  r.logMoment = (s + 1) * std::log(T(2)) + LogGammaL(a + 1) + LogGammaL(b + 1) - LogGammaL(s + 2);
  return r;
}

// Gatteschi and Pittaluga's expansion of the roots in theta = arccos x,
// error O(n^-4) for |alpha|, |beta| <= 1/2 and a small part of the spacing
// for exponents up to a few units.
std::vector<double> AsymptoticGuesses(double alpha, double beta, int n) {
  const double pi = 3.141592653589793;
  const double rho = n + 0.5 * (alpha + beta + 1.0);
  const double ca = 0.25 - alpha * alpha;
  const double cb = 0.25 - beta * beta;
  std::vector<double> guess(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    const double phi = (i + 0.5 * alpha - 0.25) * pi / rho;
    const double t = std::tan(0.5 * phi);
    guess[i - 1] = std::cos(phi + (ca / t - cb * t) / (4.0 * rho * rho));
  }
  return guess;
}

// Exponents up to which the closed-form first guesses are tried first.
constexpr double kAsymptoticExponent = 2.0;

}  // namespace

int JacobiRule(double alpha, double beta, int n, std::vector<Node>& rule, bool& sound) {
  const Recurrence r = JacobiRecurrence(alpha, beta, n);
  const double spread = 1.0 + std::fabs(alpha) + std::fabs(beta);
  auto scale = [spread](double z) { return (1.0 - z) * (1.0 + z) / spread; };
  int failed = 0;
  sound = false;
  if (std::fabs(alpha) <= kAsymptoticExponent && std::fabs(beta) <= kAsymptoticExponent) {
    failed = RuleFromGuesses(r, AsymptoticGuesses(alpha, beta, n), scale, rule);
    sound = failed == 0 && SortAndCheck(rule, -1.0, 1.0, r.logMoment);
  }
  if (!sound) {
    failed = RuleFromGuesses(r, EigenvalueGuesses(r), scale, rule);
    sound = failed == 0 && SortAndCheck(rule, -1.0, 1.0, r.logMoment);
  }
  return failed;
}

}  // namespace kxgauss
