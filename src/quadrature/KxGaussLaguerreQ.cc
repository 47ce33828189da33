#include "KxGaussLaguerreQ.hh"

#include <cmath>
#include <utility>
#include <vector>

#include "KxException.hh"
#include "KxNewtonRoot.hh"

namespace {

const char* const kOrigin = "KxGaussLaguerreQ::KxGaussLaguerreQ()";

// Gamma(x), by tgamma where it is finite.
double Gamma(double x) {
  return x < 170.0 ? std::tgamma(x) : std::exp(kxgauss::LogGamma(x));
}

// Newton iteration on the normalised Laguerre polynomial q_n in arithmetic T;
// fills the n-point rule in ascending order (largest root found first) and
// returns false if a root did not converge (each such root is reported).
template <class T>
bool LaguerreRoots(int n, double alpha, double* xs, double* ws) {
  const double pi = 3.141592653589793;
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
  // First guess from the WKB phase of x^((alpha+1)/2) e^(-x/2) L_n, with the
  // Langer term: between the turning points lo, hi (lo hi = alpha^2,
  // lo + hi = nu) the phase from hi is pi (i - 1/4) at the i-th largest root.
  const double nu = 4.0 * n + 2.0 * alpha + 2.0;
  const double r = std::sqrt(std::fmax(0.0, nu * nu - 4.0 * alpha * alpha));
  const double lo = 0.5 * (nu - r);
  const double hi = 0.5 * (nu + r);
  // 2 x phase = G(hi) - G(x), G' = sqrt((hi - x)(x - lo)) / x
  auto g = [&](double x) {
    const double s1 = std::fmax(-1.0, std::fmin(1.0, (2.0 * x - nu) / (hi - lo)));
    const double s2 = std::fmax(-1.0, std::fmin(1.0, (nu * x - 2.0 * lo * hi) / ((hi - lo) * x)));
    return std::sqrt(std::fmax(0.0, (hi - x) * (x - lo))) + 0.5 * nu * std::asin(s1) -
           absAlpha * std::asin(s2);
  };
  const double gHi = 0.5 * pi * (0.5 * nu - absAlpha);
  auto guess = [&](int i) {
    // Without the Langer term, x = nu cos^2(u/2) with nu (u - sin u)/4 = pi (i - 1/4).
    const double c = pi * (4.0 * i - 1.0) / nu;
    const double u = kxgauss::KeplerAngle(c);
    double x = nu * std::cos(0.5 * u) * std::cos(0.5 * u);
    // Newton on the phase with the Langer term, kept inside (lo, hi).
    const double target = 2.0 * pi * (i - 0.25);
    for (int m = 0; m < 20; ++m) {
      if (!(x > lo)) x = lo + 1e-3 * (hi - lo);
      if (!(x < hi)) x = hi - 1e-9 * (hi - lo);
      const double f = gHi - g(x) - target;
      const double df = -std::sqrt((hi - x) * (x - lo)) / x;
      double next = x - f / df;
      if (!(next > lo)) next = 0.5 * (x + lo);
      if (!(next < hi)) next = 0.5 * (x + hi);
      const bool done = std::fabs(next - x) <= 1e-8 * x;
      x = next;
      if (done) break;
    }
    return x;
  };
  bool converged = true;
  for (int i = 1; i <= n; ++i) {
    double z = guess(i);
    double dz = 0.0;
    if (!kxgauss::NewtonRoot(z, dz, eval, scale, kOrigin,
                             "Too many iterations in Gauss-Laguerre constructor"))
      converged = false;
    xs[n - i] = z + dz;
    // w = 1 / (z q_n'^2) at z, moved to the root z + dz along
    // d ln w / dz = (2 alpha + 1 - 2z) / z.
    const T w = T(z) / (qd * qd) * (T(1) + (T(2 * alpha + 1) - T(2 * z)) * T(dz) / T(z));
    ws[n - i] = double(std::ldexp(w, -2 * e));
  }
  return converged;
}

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
  Allocate(n);
  if (fNumber == 0) return;
  // The recurrence runs in long double (where wider than double): in double
  // its rounding noise reaches 1e-12 in the weights at order 500.
  const bool converged = LaguerreRoots<long double>(n, alpha, fAbscissa.get(), fWeight.get());
  double sum = 0.0;
  for (int i = 0; i < fNumber; ++i) sum += fWeight[i];
  if (!converged || !kxgauss::RuleIsSound(fAbscissa.get(), fWeight.get(), fNumber, false, 0.0,
                                          HUGE_VAL, sum, Gamma(alpha + 1.0))) {
    fSound = false;
    kxgauss::ReportUnusable(kOrigin);
  }
}

KxGaussLaguerreQ::~KxGaussLaguerreQ() = default;

double KxGaussLaguerreQ::Integral() const {
  return fFunction.Apply([this](auto f) {
    double sum = 0.0;
    for (int i = 0; i < fNumber; ++i) sum += f(fAbscissa[i]) * fWeight[i];
    return sum;
  });
}
