#include "KxGaussHermiteQ.hh"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "KxException.hh"
#include "KxNewtonRoot.hh"
#include "KxTaylorTail.hh"

namespace {

const char* const kOrigin = "KxGaussHermiteQ::KxGaussHermiteQ()";

// Newton iteration on the normalised Hermite polynomial p_n in arithmetic T;
// fills the half rule of order n (largest root first) and returns false if a
// root did not converge (each such root is reported).
template <class T>
bool HermiteRoots(int n, int number, double* xs, double* ws) {
  const double pi = 3.141592653589793;
  const T norm = std::pow(T(pi), T(-0.25));
  // p_j = c1_j z p_(j-1) - c2_j p_(j-2)
  std::vector<T> c1(size_t(n) + 1), c2(size_t(n) + 1);
  for (int j = 1; j <= n; ++j) {
    c1[j] = std::sqrt(T(2) / T(j));
    c2[j] = std::sqrt(T(j - 1) / T(j));
  }
  const T dn = T(n);
  const T sqrt2n = std::sqrt(T(2) * dn);
  // p_(n-1)(z) = pm 2^e: the values grow like e^(z^2/2) beyond the largest
  // root and are rescaled so that they never overflow.
  T pm = 0;
  int e = 0;
  auto eval = [&](double zd) {
    const T z = T(zd);
    T p1 = norm;
    T p2 = 0;
    e = 0;
    for (int j = 1; j <= n; ++j) {
      const T p3 = p2;
      p2 = p1;
      p1 = c1[j] * z * p2 - c2[j] * p3;
      kxgauss::Rescale(p1, p2, e);
    }
    pm = p2;
    return double(-p1 / (sqrt2n * p2));
  };
  // The weight's slope and the curvature of p_n grow like |z|.
  auto scale = [](double z) { return 1.0 / (1.0 + std::fabs(z)); };
  // WKB first guess: with x = sqrt(2n + 1) cos(u/2), the phase from the
  // turning point, (2n + 1)(u - sin u)/4, is pi (i - 1/4) at root i.
  const double nu = 2.0 * n + 1.0;
  auto guess = [&](int i) {
    const double c = pi * (4.0 * i - 1.0) / nu;
    const double u = kxgauss::KeplerAngle(c);
    return std::sqrt(nu) * std::cos(0.5 * u);
  };
  bool converged = true;
  for (int i = 1; i <= number; ++i) {
    double z = guess(i);
    double dz = 0.0;
    if (!kxgauss::NewtonRoot(z, dz, eval, scale, kOrigin,
                             "Too many iterations in Gauss-Hermite constructor."))
      converged = false;
    // The middle root of an odd order is 0 by symmetry; Integral recognises it.
    xs[i - 1] = n % 2 == 1 && i == number ? 0.0 : z + dz;
    // w = 2 / p_n'^2 = 1 / (n p_(n-1)^2) at z, moved to the root z + dz along
    // d ln w / dz = -4z; it underflows to 0 for the largest roots of high orders.
    const T w = (T(1) - T(4) * T(z) * T(dz)) / (dn * pm * pm);
    ws[i - 1] = double(std::ldexp(w, -2 * e));
  }
  return converged;
}

// From this order on the rule is built in O(n) by HermiteMarch: faster from
// about 150 (1.7x at 300, 2.8x at 500, 8x at 1000) and, from about 1000,
// more accurate (the Newton path's first-order weight correction leaves
// up to 20 eps at 4000).
constexpr int kMarchOrder = 150;

// Taylor coefficients c_j = u^(j)/j! about a of a solution of the Hermite
// function equation u'' = (x^2 - e) u, from c_0 = u, c_1 = du:
//   (j + 1) j c_(j+1) = (a^2 - e) c_(j-1) + 2a c_(j-2) + c_(j-3).
// Stops once three terms in a row fall below 1e-22 of the largest of
// |c_j| hmax^j; returns the count, or 0 if kMaxTerms did not suffice.
constexpr int kMaxTerms = 400;
template <class T>
int TaylorCoefficients(T a, T e, T u, T du, T hmax, T* c) {
  c[0] = u;
  c[1] = du;
  const T q = a * a - e;
  kxgauss::TaylorTail<T> tail(std::fabs(u) + std::fabs(du) * hmax, hmax, hmax);
  for (int j = 1; j + 1 < kMaxTerms; ++j) {
    const T c2 = j >= 2 ? c[j - 2] : T(0);
    const T c3 = j >= 3 ? c[j - 3] : T(0);
    c[j + 1] = (q * c[j - 1] + T(2) * a * c2 + c3) / (T(j + 1) * T(j));
    if (tail.Done(c[j + 1])) return j + 2;
  }
  return 0;
}

// The half rule of order n in O(n), from the middle outward: the orthonormal
// Hermite function u = p_n e^(-x^2/2) is carried from root to root by its
// Taylor series from the differential equation (in T), each root found by
// Newton iteration on the series from the WKB first guess (as the Newton
// path), each weight 2 e^(-x^2) / u'(x)^2. Starts at 0 from
// p_2m(0)^2 = Gamma(m + 1/2) / (pi Gamma(m + 1)), u'(0) = 0 (n = 2m),
// or u(0) = 0, u'(0) = sqrt(2n) p_2m(0) (n = 2m + 1). False if a root did
// not converge or did not advance.
template <class T>
bool HermiteMarch(int n, int number, double* xs, double* ws) {
  const double pi = 3.141592653589793;
  const double nu = 2.0 * n + 1.0;
  const int m = n / 2;
  const T p0 = std::sqrt(T(kxgauss::GammaRatio(double(m), 0.5, 1.0)) / T(pi));
  std::fill(xs, xs + number, 0.0);  // entries not reached on failure
  std::fill(ws, ws + number, 0.0);
  T a = 0, u = p0, du = 0;
  int i = number;  // root i counted from the largest
  if (n % 2 == 1) {
    u = 0;
    du = std::sqrt(T(2 * n)) * p0;
    xs[number - 1] = 0.0;
    ws[number - 1] = double(T(2) / (du * du));
    --i;
  }
  std::vector<T> c(kMaxTerms);
  for (; i >= 1; --i) {
    const double c0 = pi * (4.0 * i - 1.0) / nu;
    T h = T(std::sqrt(nu) * std::cos(0.5 * kxgauss::KeplerAngle(c0))) - a;
    const int terms = h > T(0) ? TaylorCoefficients(a, T(nu), u, du, T(1.5) * h, c.data()) : 0;
    // The series of an entire function: its roots need no absolute floor.
    if (terms == 0 || !kxgauss::SeriesRoot(c.data(), terms, T(0), h) || !(h > T(0))) return false;
    kxgauss::TaylorValue(c.data(), terms, h, u, du);
    a += h;
    xs[i - 1] = double(a);
    ws[i - 1] = double(T(2) * std::exp(-a * a) / (du * du));
  }
  return true;
}

}  // namespace

KxGaussHermiteQ::KxGaussHermiteQ(KxCallable pFunction, int n)
    : KxVGaussianQuadrature(std::move(pFunction)) {
  if (kxgauss::OrderTooLarge(kOrigin, n)) {
    fSound = false;
    return;
  }
  // (n + 1)/2 without forming n + 1; n <= 0 stores nothing.
  Allocate(n / 2 + n % 2);
  if (fNumber == 0) return;
  // The recurrence runs in long double (where wider than double), which keeps
  // its rounding noise below the weights' last bit (100 eps at order 1000 in
  // double).
  const bool converged =
      n >= kMarchOrder ? HermiteMarch<long double>(n, fNumber, fAbscissa.get(), fWeight.get())
                       : HermiteRoots<long double>(n, fNumber, fAbscissa.get(), fWeight.get());
  double sum = 0.0;
  for (int i = 0; i < fNumber; ++i) sum += 2.0 * fWeight[i];
  if (n % 2 == 1) sum -= fWeight[fNumber - 1];
  const double sqrtPi = 1.7724538509055160;
  if (!converged || !kxgauss::RuleIsSound(fAbscissa.get(), fWeight.get(), fNumber, true, 0.0,
                                          HUGE_VAL, sum, sqrtPi)) {
    fSound = false;
    kxgauss::ReportUnusable(kOrigin);
  }
}

KxGaussHermiteQ::~KxGaussHermiteQ() = default;

double KxGaussHermiteQ::Integral() const {
  return fFunction.Apply([this](auto f) {
    double sum = 0.0;
    for (int i = 0; i < fNumber; ++i) {
      const double x = fAbscissa[i];
      const double fp = f(x);
      if (x == 0.0) {
        sum += fWeight[i] * fp;
      } else {
        const double fm = f(-x);
        sum += fWeight[i] * (fp + fm);
      }
    }
    return sum;
  });
}
