/*
 * Gauss-Laguerre quadrature on [0, infinity) for the weight function x^alpha exp(-x). The
 * constructor finds the roots in ascending order, each Newton start built from the roots before
 * it, and Integral sums the weighted function values. The function passed in must leave out the
 * weight function.
 */
#include "KxGaussLaguerreQ.hh"

#include <cmath>
#include <utility>

#include "KxException.hh"
#include "KxNewtonRoot.hh"

KxGaussLaguerreQ::KxGaussLaguerreQ(KxCallable pFunction, double alpha, int n)
    : KxVGaussianQuadrature(std::move(pFunction)) {
  if (!(alpha > -1.0)) {
    KxException("KxGaussLaguerreQ::KxGaussLaguerreQ()", "InvalidCall", KxExceptionSeverity(0),
                "Invalid alpha argument: alpha must exceed -1");
    return;
  }
  Allocate(n);
  if (fNumber == 0) return;
  const double dn = fNumber;
  // Taken through logarithms because the two gamma values alone overflow for large n.
  const double gammaRatio = std::exp(GammaLogarithm(dn + alpha) - GammaLogarithm(dn));
  double pp = 0.0;
  double p2 = 0.0;
  auto newtonStep = [&](double z) {
    double p1 = 1.0;
    p2 = 0.0;
    for (int j = 1; j <= n; ++j) {
      const double p3 = p2;
      p2 = p1;
      p1 = ((2 * j - 1 + alpha - z) * p2 - (j - 1 + alpha) * p3) / j;
    }
    // p1 = L_n(z), p2 = L_(n-1)(z)
    pp = (n * p1 - (n + alpha) * p2) / z;
    return z - p1 / pp;
  };
  double z = 0.0;
  for (int i = 1; i <= n; ++i) {
    if (i == 1) {
      z = (1.0 + alpha) * (3.0 + 0.92 * alpha) / (1.0 + 2.4 * n + 1.8 * alpha);
    } else if (i == 2) {
      z += (15.0 + 6.25 * alpha) / (1.0 + 0.9 * alpha + 2.5 * n);
    } else {
      const double a = i - 2;
      // The step is a multiple of the last gap between roots; i >= 3 here, so a >= 1 and the index
      // is valid.
      z += ((1.0 + 2.55 * a) / (1.9 * a) + 1.26 * a * alpha / (1.0 + 3.5 * a)) *
           (z - fAbscissa[i - 3]) / (1.0 + 0.3 * alpha);
    }
    z = KxNewtonRoot(z, 1e-10, newtonStep, "KxGaussLaguerreQ::KxGaussLaguerreQ()",
                     "Too many iterations in Gauss-Laguerre constructor");
    fAbscissa[i - 1] = z;
    // Uses pp and p2 from the last newtonStep call. For n = 1, alpha = 0 they are -1 and 1, so the
    // weight is 1.
    fWeight[i - 1] = -gammaRatio / (pp * n * p2);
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
