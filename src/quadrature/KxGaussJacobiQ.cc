#include "KxGaussJacobiQ.hh"

#include <cmath>
#include <utility>
#include <vector>

#include "KxException.hh"
#include "KxNewtonRoot.hh"

namespace {

const char* const kOrigin = "KxGaussJacobiQ::KxGaussJacobiQ()";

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
  Allocate(n);
  if (fNumber == 0) return;
  const double s = alpha + beta;
  const double d = alpha - beta;
  const double t0 = 2.0 + s;
  const double dn = n;
  // In long double (where wider than double), which keeps the recurrence's
  // rounding noise, largest near the ends, below the weights' last bit.
  using T = long double;
  // P_j = (ra_j + rb_j z) P_(j-1) - rc_j P_(j-2), j >= 2.
  std::vector<T> ra(size_t(n) + 1), rb(size_t(n) + 1), rc(size_t(n) + 1);
  for (int j = 2; j <= n; ++j) {
    const T temp = T(2 * j) + T(s);
    const T denominator = T(2 * j) * (T(j) + T(s)) * (temp - 2);
    ra[j] = (temp - 1) * (T(alpha) * T(alpha) - T(beta) * T(beta)) / denominator;
    rb[j] = (temp - 1) * temp * (temp - 2) / denominator;
    rc[j] = 2 * (T(alpha) + T(j - 1)) * (T(j - 1) + T(beta)) * temp / denominator;
  }
  const T tn = T(2 * n) + T(s);
  const T dd = T(d);
  const T cn = 2 * (T(alpha) + T(n)) * (T(beta) + T(n));
  T pp = 0.0;
  // P_n' at z from the three-term recurrence; returns the Newton correction
  // and keeps pp.
  auto eval = [&](double zd) {
    const T z = zd;
    T p1 = (dd + T(t0) * z) * T(0.5);
    T p2 = 1.0;
    for (int j = 2; j <= n; ++j) {
      const T p3 = p2;
      p2 = p1;
      p1 = (ra[j] + rb[j] * z) * p2 - rc[j] * p3;
    }
    // p1 = P_n(z), p2 = P_(n-1)(z)
    pp = (T(n) * (dd - tn * z) * p1 + cn * p2) / ((1 - z) * (1 + z) * tn);
    return double(-p1 / pp);
  };
  const double spread = 1.0 + std::fabs(alpha) + std::fabs(beta);
  auto scale = [spread](double z) { return (1.0 - z) * (1.0 + z) / spread; };
  // w = c / ((1 - z^2) P_n'^2) with c = 2^(s+1) (alpha + n)(beta + n) G,
  // G = Gamma(beta + n) Gamma(alpha + n) / (Gamma(n + 1) Gamma(s + n + 1)).
  const double g = kxgauss::GammaRatio(dn, beta, 1.0) * kxgauss::GammaRatio(dn, alpha, s + 1.0);
  const double c = std::pow(2.0, s + 1.0) * (alpha + dn) * (beta + dn) * g;
  // Gatteschi and Pittaluga's expansion of the i-th root from +1 in
  // theta = arccos x, error O(n^-4) for |alpha|, |beta| <= 1/2 and a small
  // part of the spacing over the whole range served here.
  const double pi = 3.141592653589793;
  const double rho = dn + 0.5 * (s + 1.0);
  const double ca = 0.25 - alpha * alpha;
  const double cb = 0.25 - beta * beta;
  bool converged = true;
  for (int i = 1; i <= n; ++i) {
    const double phi = (i + 0.5 * alpha - 0.25) * pi / rho;
    const double t = std::tan(0.5 * phi);
    double z = std::cos(phi + (ca / t - cb * t) / (4.0 * rho * rho));
    double dz = 0.0;
    if (!kxgauss::NewtonRoot(z, dz, eval, scale, kOrigin, "Too many iterations in constructor."))
      converged = false;
    fAbscissa[i - 1] = z + dz;
    // w at z, moved to the root z + dz along
    // d ln w / dz = 2 (beta - alpha - (alpha + beta + 1) z) / (1 - z^2).
    const double oneMinus = (1.0 - z) * (1.0 + z);
    fWeight[i - 1] =
        double(T(c) / (T(oneMinus) * pp * pp) *
               (1 + 2 * (T(beta) - T(alpha) - T(s + 1.0) * T(z)) * T(dz) / T(oneMinus)));
  }
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += fWeight[i];
  const double moment =
      std::pow(2.0, s + 1.0) * std::exp(kxgauss::LogGamma(alpha + 1.0) +
                                        kxgauss::LogGamma(beta + 1.0) - kxgauss::LogGamma(s + 2.0));
  if (!converged ||
      !kxgauss::RuleIsSound(fAbscissa.get(), fWeight.get(), n, true, -1.0, 1.0, sum, moment)) {
    fSound = false;
    kxgauss::ReportUnusable(kOrigin);
  }
}

KxGaussJacobiQ::~KxGaussJacobiQ() = default;

double KxGaussJacobiQ::Integral() const {
  return fFunction.Apply([this](auto f) {
    double sum = 0.0;
    for (int i = 0; i < fNumber; ++i) sum += f(fAbscissa[i]) * fWeight[i];
    return sum;
  });
}
