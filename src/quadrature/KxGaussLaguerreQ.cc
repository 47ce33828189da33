#include "KxGaussLaguerreQ.hh"

#include <cmath>
#include <utility>
#include <vector>

#include "KxException.hh"
#include "KxNewtonRoot.hh"
#include "KxRecurrenceRule.hh"

namespace {

const char* const kOrigin = "KxGaussLaguerreQ::KxGaussLaguerreQ()";

// Gamma(x), by tgamma where it is finite.
double Gamma(double x) {
  return x < 170.0 ? std::tgamma(x) : std::exp(kxgauss::LogGamma(x));
}

// WKB first guesses for the roots of L_n^(alpha), from the phase of
// x^((alpha+1)/2) e^(-x/2) L_n with the Langer term: between the turning
// points lo, hi (lo hi = alpha^2, lo + hi = nu) the phase from hi is
// pi (i - 1/4) at the i-th largest root.
class WkbGuess {
 public:
  WkbGuess(int n, double alpha)
      : fNu(4.0 * n + 2.0 * alpha + 2.0),
        fAbsAlpha(std::fabs(alpha)),
        fR(std::sqrt(std::fmax(0.0, fNu * fNu - 4.0 * alpha * alpha))),
        fLo(0.5 * (fNu - fR)),
        fHi(0.5 * (fNu + fR)),
        fGHi(0.5 * kPi * (0.5 * fNu - fAbsAlpha)) {}

  double operator()(int i) const {
    // Without the Langer term, x = nu cos^2(u/2) with nu (u - sin u)/4 = pi (i - 1/4).
    const double c = kPi * (4.0 * i - 1.0) / fNu;
    const double u = kxgauss::KeplerAngle(c);
    double x = fNu * std::cos(0.5 * u) * std::cos(0.5 * u);
    // Newton on the phase with the Langer term, kept inside (lo, hi).
    const double target = 2.0 * kPi * (i - 0.25);
    for (int m = 0; m < 20; ++m) {
      if (!(x > fLo)) x = fLo + 1e-3 * (fHi - fLo);
      if (!(x < fHi)) x = fHi - 1e-9 * (fHi - fLo);
      const double f = fGHi - G(x) - target;
      const double df = -std::sqrt((fHi - x) * (x - fLo)) / x;
      double next = x - f / df;
      if (!(next > fLo)) next = 0.5 * (x + fLo);
      if (!(next < fHi)) next = 0.5 * (x + fHi);
      const bool done = std::fabs(next - x) <= 1e-8 * x;
      x = next;
      if (done) break;
    }
    return x;
  }

 private:
  static constexpr double kPi = 3.141592653589793;
  // 2 x phase = G(hi) - G(x), G' = sqrt((hi - x)(x - lo)) / x
  double G(double x) const {
    const double s1 = std::fmax(-1.0, std::fmin(1.0, (2.0 * x - fNu) / (fHi - fLo)));
    const double s2 =
        std::fmax(-1.0, std::fmin(1.0, (fNu * x - 2.0 * fLo * fHi) / ((fHi - fLo) * x)));
    return std::sqrt(std::fmax(0.0, (fHi - x) * (x - fLo))) + 0.5 * fNu * std::asin(s1) -
           fAbsAlpha * std::asin(s2);
  }
  double fNu, fAbsAlpha, fR, fLo, fHi, fGHi;
};

// Newton iteration on the normalised Laguerre polynomial q_n in arithmetic T
// from the WKB guesses; fills the n-point rule in ascending order (largest
// root found first) and returns the number of roots that did not converge.
template <class T>
int LaguerreRoots(int n, double alpha, double* xs, double* ws) {
  const T a = T(alpha);
  // B_(k+1) q_(k+1) = (2k + alpha + 1 - z) q_k - B_k q_(k-1), B_k = sqrt(k (k + alpha)),
  // q_0 = Gamma(alpha + 1)^(-1/2): orthonormal for x^alpha e^(-x).
  std::vector<T> b(size_t(n) + 1), ib(size_t(n) + 1);
  for (int k = 1; k <= n; ++k) {
    b[k] = std::sqrt(T(k) * (T(k) + a));
    ib[k] = T(1) / b[k];
  }
  const double lg = kxgauss::LogGamma(alpha + 1.0);
  const T q00 =
      alpha + 1.0 < 170.0 ? T(1) / std::sqrt(T(std::tgamma(alpha + 1.0))) : std::exp(T(-0.5 * lg));
  // q_n'(z) z = n q_n - B_n q_(n-1) = qd 2^e; values grow like e^(z/2) and are
  // rescaled so that they never overflow.
  T qd = 0;
  int e = 0;
  auto eval = [&](double zd) {
    const T z = T(zd);
    T q1 = q00;
    T q0 = 0;
    e = 0;
    for (int k = 0; k < n; ++k) {
      const T q2 = ((T(2 * k + 1) + a - z) * q1 - b[k] * q0) * ib[k + 1];
      q0 = q1;
      q1 = q2;
      kxgauss::Rescale(q1, q0, e);
    }
    qd = T(n) * q1 - b[n] * q0;
    return double(-z * q1 / qd);
  };
  const double absAlpha = std::fabs(alpha);
  auto scale = [absAlpha](double z) { return z / (1.0 + z + absAlpha); };
  const WkbGuess guess(n, alpha);
  int failed = 0;
  for (int i = 1; i <= n; ++i) {
    double z = guess(i);
    double dz = 0.0;
    if (!kxgauss::NewtonToConvergence(z, dz, eval, scale, 12)) ++failed;
    xs[n - i] = z + dz;
    // w = 1 / (z q_n'^2) at z, moved to the root z + dz along
    // d ln w / dz = (2 alpha + 1 - 2z) / z.
    const T w = T(z) / (qd * qd) * (T(1) + (T(2 * alpha + 1) - T(2 * z)) * T(dz) / T(z));
    ws[n - i] = double(std::ldexp(w, -2 * e));
  }
  return failed;
}

// The orthonormal recurrence for x^alpha e^(-x) on [0, inf).
kxgauss::Recurrence LaguerreRecurrence(double alpha, int n) {
  using T = long double;
  const T a = alpha;
  kxgauss::Recurrence r;
  r.diag.resize(size_t(n));
  r.off.resize(size_t(n) + 1);
  for (int k = 0; k < n; ++k) r.diag[k] = 2 * T(k) + a + 1;
  for (int k = 1; k <= n; ++k) r.off[k] = std::sqrt(T(k) * (T(k) + a));
  r.logMoment = kxgauss::LogGammaL(a + 1);
  return r;
}

// Exponents up to which the WKB first guesses are tried first (and the
// moment Gamma(alpha + 1) is a double).
constexpr double kWkbExponent = 170.0;

}  // namespace

KxGaussLaguerreQ::KxGaussLaguerreQ(KxCallable pFunction, double alpha, int n)
    : KxVGaussianQuadrature(std::move(pFunction)) {
  if (!(alpha > -1.0)) {
    KxException(kOrigin, "InvalidCall", KxExceptionSeverity(0),
                "Invalid alpha argument: alpha must exceed -1");
    fSound = false;
    return;
  }
  if (kxgauss::OrderTooLarge(kOrigin, n)) {
    fSound = false;
    return;
  }
  if (n <= 0) return;
  Allocate(n);
  // The recurrence runs in long double (where wider than double): in double
  // its rounding noise reaches 1e-12 in the weights at order 500.
  if (alpha <= kWkbExponent) {
    const int failed = LaguerreRoots<long double>(n, alpha, fAbscissa.get(), fWeight.get());
    double sum = 0.0;
    for (int i = 0; i < fNumber; ++i) sum += fWeight[i];
    if (failed == 0 && kxgauss::RuleIsSound(fAbscissa.get(), fWeight.get(), fNumber, false, 0.0,
                                            HUGE_VAL, sum, Gamma(alpha + 1.0)))
      return;
  }
  // Large exponents, or guesses that failed: first guesses from the
  // eigenvalues of the Jacobi matrix.
  const kxgauss::Recurrence r = LaguerreRecurrence(alpha, n);
  const double absAlpha = std::fabs(alpha);
  auto scale = [absAlpha](double z) { return z / (1.0 + z + absAlpha); };
  std::vector<kxgauss::Node> rule;
  const int failed = kxgauss::RuleFromGuesses(r, kxgauss::EigenvalueGuesses(r), scale, rule);
  const bool sound = failed == 0 && kxgauss::SortAndCheck(rule, 0.0, HUGE_VAL, r.logMoment);
  if (kxgauss::WeightOverflows(rule)) {
    Allocate(0);
    kxgauss::ReportNotRepresentable(kOrigin);
    fSound = false;
    return;
  }
  for (int i = 0; i < n; ++i) {
    fAbscissa[i] = rule[size_t(i)].x;
    fWeight[i] = double(rule[size_t(i)].w);
  }
  if (sound) return;
  for (int i = 0; i < failed; ++i)
    KxException(kOrigin, "OutOfRange", KxExceptionSeverity(0),
                "Too many iterations in Gauss-Laguerre constructor");
  fSound = false;
  kxgauss::ReportUnusable(kOrigin);
}

KxGaussLaguerreQ::~KxGaussLaguerreQ() = default;

double KxGaussLaguerreQ::Integral() const {
  return fFunction.Apply([this](auto f) {
    double sum = 0.0;
    for (int i = 0; i < fNumber; ++i) sum += f(fAbscissa[i]) * fWeight[i];
    return sum;
  });
}
