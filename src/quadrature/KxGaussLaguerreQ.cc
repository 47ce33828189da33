#include "KxGaussLaguerreQ.hh"

#include <cmath>
#include <utility>
#include <vector>

#include "KxException.hh"
#include "KxNewtonRoot.hh"
#include "KxRecurrenceRule.hh"
#include "KxTaylorTail.hh"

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
  // The same correction in double, for the steps before the last, which
  // need no more: about twice as fast.
  std::vector<double> bd(2 * (size_t(n) + 1));
  for (int k = 1; k <= n; ++k) {
    bd[2 * k] = double(b[k]);
    bd[2 * k + 1] = double(ib[k]);
  }
  const double q00d = double(q00);
  auto coarse = [&bd, q00d, n, alpha](double z) {
    double q1 = q00d, q0 = 0.0;
    int ed = 0;
    for (int k = 0; k < n; ++k) {
      const double q2 = ((2 * k + 1 + alpha - z) * q1 - bd[2 * k] * q0) * bd[2 * k + 3];
      q0 = q1;
      q1 = q2;
      kxgauss::Rescale(q1, q0, ed);
    }
    return -z * q1 / (n * q1 - bd[2 * n] * q0);
  };
  const double absAlpha = std::fabs(alpha);
  auto scale = [absAlpha](double z) { return z / (1.0 + z + absAlpha); };
  const WkbGuess guess(n, alpha);
  int failed = 0;
  for (int i = 1; i <= n; ++i) {
    double z = guess(i);
    // Steps in double up to one of at most 1e-5 scale: the next, in T,
    // is then below the tolerance.
    for (int m = 0; m < 8; ++m) {
      const double step = coarse(z);
      if (!std::isfinite(step) || !(z + step > 0.0)) break;
      z += step;
      if (std::fabs(step) <= 1e-5 * scale(z)) break;
    }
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

// From this order on the rule is built in O(n) by LaguerreMarch: as fast as
// the Newton path at about 100, 2x at 200, 8x at 1000.
constexpr int kMarchOrder = 128;

// Taylor coefficients about a > 0 of v = e^(-x/2) q_n, which solves
// x v'' + (alpha + 1) v' + (kappa - x/4) v = 0, kappa = n + (alpha + 1)/2:
//   a (j + 2)(j + 1) c_(j+2) = -(j + 1)(j + 1 + alpha) c_(j+1) - (kappa - a/4) c_j + c_(j-1)/4.
// The series converges for |h| < a. Stops once three terms in a row fall
// below 1e-22 of the largest of |c_j| hmax^j; returns the count, or 0.
constexpr int kMaxTerms = 400;
template <class T>
int LaguerreTaylor(T a, T alpha, T kappa, T v, T dv, T hmax, T* c) {
  c[0] = v;
  c[1] = dv;
  const T q = kappa - a / 4;
  kxgauss::TaylorTail<T> tail(std::fabs(v) + std::fabs(dv) * hmax, hmax, hmax);
  for (int j = 0; j + 2 < kMaxTerms; ++j) {
    const T c1 = j >= 1 ? c[j - 1] : T(0);
    c[j + 2] =
        -(T(j + 1) * (T(j + 1) + alpha) * c[j + 1] + q * c[j] - c1 / 4) / (a * T(j + 2) * T(j + 1));
    if (tail.Done(c[j + 2])) return j + 3;
  }
  return 0;
}

// Taylor coefficients about 0 of v (an entire function):
//   (j + 1)(j + 1 + alpha) c_(j+1) = c_(j-1)/4 - kappa c_j, c_0 = v(0).
template <class T>
int LaguerreOrigin(T alpha, T kappa, T v0, T hmax, T* c) {
  c[0] = v0;
  kxgauss::TaylorTail<T> tail(std::fabs(v0), T(1), hmax);
  for (int j = 0; j + 1 < kMaxTerms; ++j) {
    const T c1 = j >= 1 ? c[j - 1] : T(0);
    c[j + 1] = (c1 / 4 - kappa * c[j]) / (T(j + 1) * (T(j + 1) + alpha));
    if (tail.Done(c[j + 1])) return j + 2;
  }
  return 0;
}

// q_n(0) = (Gamma(n + alpha + 1) / Gamma(n + 1))^(1/2) / Gamma(alpha + 1)
//        = (prod_(k=1..n) (1 + alpha/k) / Gamma(alpha + 1))^(1/2), in T: one
// rounding per factor (a Gamma ratio by exp would carry eps |alpha ln n|).
template <class T>
T LaguerreAtZero(int n, double alpha) {
  const T a = T(alpha);
  T product = 1;
  for (int k = 1; k <= n; ++k) product *= T(1) + a / T(k);
  return std::sqrt(product / T(std::tgamma(alpha + 1.0)));
}

// The n-point rule in O(n), ascending: v = e^(-x/2) q_n carried from x = 0, where
// v(0) = q_n(0) = (Gamma(n + alpha + 1)/Gamma(n + 1))^(1/2) / Gamma(alpha + 1),
// to each next root by its Taylor series (in T), through intermediate points
// where the next WKB guess lies more than reach x beyond (the series about
// x > 0 converges within x); each root by Newton iteration on the series,
// its weight e^(-x) / (x v'^2). False if a root did not converge or advance
// (the final check then also catches a root skipped).
template <class T>
bool LaguerreMarch(int n, double alpha, double* xs, double* ws) {
  const WkbGuess guess(n, alpha);
  const T ta = T(alpha);
  const T kappa = T(n) + T(0.5) * (ta + T(1));
  const T v0 = LaguerreAtZero<T>(n, alpha);
  std::vector<T> c(kMaxTerms);
  // The series about 0 is taken to at most max(alpha + 1, 1)/kappa, where its
  // terms do not cancel; beyond, the march goes on from there.
  const T s0 = std::fmax(ta + T(1), T(1)) / kappa;
  T a = T(guess(n));
  T v = 0, dv = 0, last = 0;
  // Steps of at most reach x, for the component that goes like x^-alpha.
  const T reach = kxgauss::MarchReach(ta);
  int i = n;
  int terms = LaguerreOrigin(ta, kappa, v0, std::fmin(T(1.5) * a, s0), c.data());
  if (terms == 0) return false;
  if (a <= s0) {
    if (!kxgauss::SeriesRoot(c.data(), terms, T(0), a) || !(a > T(0))) return false;
    kxgauss::TaylorValue(c.data(), terms, a, v, dv);
    xs[0] = double(a);
    ws[0] = double(std::exp(-a) / (a * dv * dv));
    last = a;
    --i;
  } else {
    a = s0;
    kxgauss::TaylorValue(c.data(), terms, a, v, dv);
  }
  auto taylor = [&](T x, T u, T du, T hmax, T* coefficients) {
    return LaguerreTaylor(x, ta, kappa, u, du, hmax, coefficients);
  };
  auto radius = [](T x) { return x; };
  for (; i >= 1; --i) {
    if (!kxgauss::MarchToRoot(taylor, radius, T(guess(i)), reach, last, c.data(), a, v, dv))
      return false;
    last = a;
    xs[n - i] = double(a);
    ws[n - i] = double(std::exp(-a) / (a * dv * dv));
  }
  return true;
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
    const int failed =
        n >= kMarchOrder
            ? (LaguerreMarch<long double>(n, alpha, fAbscissa.get(), fWeight.get()) ? 0 : 1)
            : LaguerreRoots<long double>(n, alpha, fAbscissa.get(), fWeight.get());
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
