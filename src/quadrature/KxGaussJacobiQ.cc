#include "KxGaussJacobiQ.hh"

#include <cmath>
#include <utility>
#include <vector>

#include "KxException.hh"
#include "KxNewtonRoot.hh"
#include "KxRecurrenceRule.hh"

namespace {

const char* const kOrigin = "KxGaussJacobiQ::KxGaussJacobiQ()";

// The orthonormal recurrence for (1 - x)^alpha (1 + x)^beta on [-1, 1].
kxgauss::Recurrence JacobiRecurrence(double alpha, double beta, int n) {
  using T = long double;
  const T a = alpha, b = beta, s = a + b;
  kxgauss::Recurrence r;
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
  r.logMoment = (s + 1) * std::log(T(2)) + kxgauss::LogGammaL(a + 1) + kxgauss::LogGammaL(b + 1) -
                kxgauss::LogGammaL(s + 2);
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

KxGaussJacobiQ::KxGaussJacobiQ(KxCallable pFunction, double alpha, double beta, int n)
    : KxVGaussianQuadrature(std::move(pFunction)) {
  if (!(alpha > -1.0 && beta > -1.0)) {
    KxException(kOrigin, "InvalidCall", KxExceptionSeverity(0),
                "Invalid alpha or beta argument: both must exceed -1");
    fSound = false;
    return;
  }
  if (kxgauss::OrderTooLarge(kOrigin, n)) {
    fSound = false;
    return;
  }
  if (n <= 0) return;
  const kxgauss::Recurrence r = JacobiRecurrence(alpha, beta, n);
  const double spread = 1.0 + std::fabs(alpha) + std::fabs(beta);
  auto scale = [spread](double z) { return (1.0 - z) * (1.0 + z) / spread; };
  std::vector<kxgauss::Node> rule;
  int failed = 1;
  bool sound = false;
  if (std::fabs(alpha) <= kAsymptoticExponent && std::fabs(beta) <= kAsymptoticExponent) {
    failed = kxgauss::RuleFromGuesses(r, AsymptoticGuesses(alpha, beta, n), scale, rule);
    sound = failed == 0 && kxgauss::SortAndCheck(rule, -1.0, 1.0, r.logMoment);
  }
  if (!sound) {
    failed = kxgauss::RuleFromGuesses(r, kxgauss::EigenvalueGuesses(r), scale, rule);
    sound = failed == 0 && kxgauss::SortAndCheck(rule, -1.0, 1.0, r.logMoment);
  }
  if (kxgauss::WeightOverflows(rule)) {
    kxgauss::ReportNotRepresentable(kOrigin);
    fSound = false;
    return;
  }
  Allocate(n);
  // Descending: entry 0 nearest +1.
  for (int i = 0; i < n; ++i) {
    fAbscissa[i] = rule[size_t(n - 1 - i)].x;
    fWeight[i] = double(rule[size_t(n - 1 - i)].w);
  }
  if (sound) return;
  for (int i = 0; i < failed; ++i)
    KxException(kOrigin, "OutOfRange", KxExceptionSeverity(0),
                "Too many iterations in constructor.");
  fSound = false;
  kxgauss::ReportUnusable(kOrigin);
}

KxGaussJacobiQ::~KxGaussJacobiQ() = default;

double KxGaussJacobiQ::Integral() const {
  return fFunction.Apply([this](auto f) {
    double sum = 0.0;
    for (int i = 0; i < fNumber; ++i) sum += f(fAbscissa[i]) * fWeight[i];
    return sum;
  });
}
