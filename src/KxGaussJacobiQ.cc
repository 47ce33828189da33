/*
 * Gauss-Jacobi quadrature on [-1, 1] for the weight function (1-x)^alpha (1+x)^beta. The
 * constructor walks down from the root nearest 1, guesses each root from alpha, beta and the roots
 * already found, and polishes it by Newton iteration. Integral is then a plain weighted sum, and
 * the function passed in must leave out the weight function.
 */
#include "KxGaussJacobiQ.hh"

#include <cmath>
#include <utility>

#include "KxException.hh"
#include "KxNewtonRoot.hh"

KxGaussJacobiQ::KxGaussJacobiQ(KxCallable pFunction, double alpha, double beta, int n)
    : KxVGaussianQuadrature(std::move(pFunction)) {
  // The negated form also rejects NaN. Both bounds keep the gamma arguments and the recurrence
  // divisors below positive.
  if (!(alpha > -1.0 && beta > -1.0)) {
    KxException("KxGaussJacobiQ::KxGaussJacobiQ()", "InvalidCall", KxExceptionSeverity(0),
                "Invalid alpha or beta argument: both must exceed -1");
    return;
  }
  Allocate(n);
  if (fNumber == 0) return;
  const double s = alpha + beta;
  const double d = alpha - beta;
  const double t0 = 2.0 + s;
  const double dn = n;
  double temp = 0.0;
  double p2 = 0.0;
  double pp = 0.0;
  // Besides the next z, a call leaves temp, p2 and pp behind, and the weight formula reads them
  // after the iteration.
  auto newtonStep = [&](double z) {
    temp = t0;
    double p1 = (d + temp * z) * 0.5;
    p2 = 1.0;
    // Degree 1 is set directly because the general divisor at j = 1 contains s * (1 + s), which is
    // 0 for alpha = beta = 0.
    for (int j = 2; j <= n; ++j) {
      const double p3 = p2;
      p2 = p1;
      temp = 2 * j + s;
      p1 = (p2 * (temp - 1.0) * (alpha * alpha - beta * beta + temp * (temp - 2.0) * z) -
            2.0 * (alpha + j - 1) * (j - 1 + beta) * temp * p3) /
           (2 * j * (j + s) * (temp - 2.0));
    }
    // p1 = P_n(z), p2 = P_(n-1)(z), temp = 2n + s
    pp = (n * (d - temp * z) * p1 + 2.0 * (alpha + n) * (beta + n) * p2) / ((1.0 - z * z) * temp);
    return z - p1 / pp;
  };
  // Logarithms are combined before exp, since the separate gamma values would overflow for large
  // n.
  const double gammaFactor = std::exp(GammaLogarithm(beta + dn) + GammaLogarithm(alpha + dn) -
                                      GammaLogarithm(dn + 1.0) - GammaLogarithm(s + dn + 1.0));
  const double twoToS = std::pow(2.0, s);
  const double* x = fAbscissa.get();
  double z = 0.0;
  for (int i = 1; i <= n; ++i) {
    if (i == 1) {
      const double a = alpha / dn;
      const double b = beta / dn;
      // n^2 in double: equal to the integer product wherever that does not overflow.
      const double r1 = (1.0 + alpha) * (2.78002 / (dn * dn + 4.0) + 0.767999 * a / dn);
      const double r2 = 1.0 + 1.48 * a + 0.96002 * b + 0.451998 * a * a + 0.83001 * a * b;
      z = 1.0 - r1 / r2;
    } else if (i == 2) {
      const double r1 = (4.1002 + alpha) / ((1.0 + alpha) * (1.0 + 0.155998 * alpha));
      const double r2 = 1.0 + 0.06 * (dn - 8.0) * (1.0 + 0.12 * alpha) / dn;
      const double r3 = 1.0 + 0.012002 * beta * (1.0 + 0.24997 * std::fabs(alpha)) / dn;
      z -= (1.0 - z) * r1 * r2 * r3;
    } else if (i == 3) {
      const double r1 = (1.67001 + 0.27998 * alpha) / (1.0 + 0.37002 * alpha);
      const double r2 = 1.0 + 0.22 * (dn - 8.0) / dn;
      const double r3 = 1.0 + 8.0 * beta / ((6.28001 + beta) * dn * dn);
      // The order of the tests protects the indices: the two branches below are reached with i >=
      // 4, so x[n - 4] and x[n - 3] exist.
      z -= (x[0] - z) * r1 * r2 * r3;
    } else if (i == n - 1) {
      const double r1 = (1.0 + 0.235002 * beta) / (0.766001 + 0.118998 * beta);
      const double r2 = 1.0 / (1.0 + 0.639002 * (dn - 4.0) / (1.0 + 0.71001 * (dn - 4.0)));
      const double r3 = 1.0 / (1.0 + 20.0 * alpha / ((7.5 + alpha) * dn * dn));
      z += (z - x[n - 4]) * r1 * r2 * r3;
    } else if (i == n) {
      const double r1 = (1.0 + 0.37002 * beta) / (1.67001 + 0.27998 * beta);
      const double r2 = 1.0 / (1.0 + 0.22 * (dn - 8.0) / dn);
      const double r3 = 1.0 / (1.0 + 8.0 * alpha / ((6.28002 + alpha) * dn * dn));
      z += (z - x[n - 3]) * r1 * r2 * r3;
    } else {
      // Quadratic extrapolation through the last three roots: 0.9, 0.7, 0.4 predicts 0.0,
      // continuing the gaps 0.2, 0.3 with 0.4.
      z = 3.0 * x[i - 2] - 3.0 * x[i - 3] + x[i - 4];
    }
    z = KxNewtonRoot(z, 1e-12, newtonStep, "KxGaussJacobiQ::KxGaussJacobiQ()",
                     "Too many iterations in constructor.");
    fAbscissa[i - 1] = z;
    // For n = 1 and alpha = beta = 0, temp = 2 and the other factors are 1, so the weight is 2,
    // the length of the interval.
    fWeight[i - 1] = gammaFactor * temp * twoToS / (p2 * pp);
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
