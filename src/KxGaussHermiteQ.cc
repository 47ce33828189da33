/*
 * Gauss-Hermite quadrature: the constructor finds the nonnegative roots of the degree n Hermite
 * polynomial by Newton iteration, largest first, and stores them with their weights. Integral
 * evaluates the function at x and -x for a stored root, so half of the points are enough. The
 * factor exp(-x^2) is already in the weights and must not be part of the function.
 */
#include "KxGaussHermiteQ.hh"

#include <cmath>
#include <utility>
#include <vector>

#include "KxNewtonRoot.hh"

KxGaussHermiteQ::KxGaussHermiteQ(KxCallable pFunction, int n)
    : KxVGaussianQuadrature(std::move(pFunction)) {
  // The mirrored half is not stored: n = 5 asks for 3 slots, n = 4 for 2.
  Allocate((n + 1) / 2);
  if (fNumber == 0) return;
  const double pi = 3.141592653589793;
  const double norm = std::pow(pi, -0.25);
  // Coefficients of the recurrence of the normalised Hermite polynomials.
  std::vector<double> c1(n + 1), c2(n + 1);
  for (int j = 1; j <= n; ++j) {
    c1[j] = std::sqrt(2.0 / j);
    c2[j] = std::sqrt((j - 1.0) / j);
  }
  const double dn = std::sqrt(2.0 * n);
  double pp = 0.0;
  auto newtonStep = [&](double z) {
    double p1 = norm;
    double p2 = 0.0;
    for (int j = 1; j <= n; ++j) {
      const double p3 = p2;
      p2 = p1;
      p1 = c1[j] * z * p2 - c2[j] * p3;
    }
    // p1 = p_n(z), p2 = p_(n-1)(z)
    pp = dn * p2;
    return z - p1 / pp;
  };
  const double m = 2.0 * n + 1.0;
  double z = 0.0;
  for (int i = 1; i <= fNumber; ++i) {
    if (i == 1) {
      z = std::sqrt(m) - 1.85575001 * std::pow(m, -0.16666999);
    } else if (i == 2) {
      z = z - 1.14001 * std::pow(double(n), 0.425999) / z;
    } else if (i == 3) {
      z = 1.86002 * z - 0.86002 * fAbscissa[0];
    } else if (i == 4) {
      z = 1.91001 * z - 0.91001 * fAbscissa[1];
    } else {
      z = 2.0 * z - fAbscissa[i - 3];
    }
    z = KxNewtonRoot(z, 1e-12, newtonStep, "KxGaussHermiteQ::KxGaussHermiteQ()",
                     "Too many iterations in Gauss-Hermite constructor.");
    // The middle root of an odd order is 0 by symmetry; Integral recognises it.
    if (n % 2 == 1 && i == fNumber) z = 0.0;
    fAbscissa[i - 1] = z;
    // pp is left by the last newtonStep call. For n = 1 it is sqrt(2) * pi^(-1/4), giving the
    // weight sqrt(pi).
    fWeight[i - 1] = 2.0 / (pp * pp);
  }
}

KxGaussHermiteQ::~KxGaussHermiteQ() = default;

double KxGaussHermiteQ::Integral() const {
  return fFunction.Apply([this](auto f) {
    double sum = 0.0;
    for (int i = 0; i < fNumber; ++i) {
      const double x = fAbscissa[i];
      const double fp = f(x);
      // The centre point has no mirror image; treating it as a pair would double its weight.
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
