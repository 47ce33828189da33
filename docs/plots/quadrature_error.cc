// Prints, for each Gaussian rule, the absolute error against the order on a
// smooth integrand with a closed-form integral: columns n, Legendre,
// Chebyshev, Hermite, Laguerre, Jacobi (NaN where a rule has no such order),
// to standard output or to the file named by the first argument.
#include <cmath>
#include <cstdio>
#include <limits>

#include "KxGaussChebyshevQ.hh"
#include "KxGaussHermiteQ.hh"
#include "KxGaussJacobiQ.hh"
#include "KxGaussLaguerreQ.hh"
#include "KxGaussLegendreQ.hh"

namespace {
double Exp(double x) {
  return std::exp(x);
}
double Cos(double x) {
  return std::cos(x);
}
// Floor the error at 1e-17 so that exact results stay on a log scale.
double Err(double value, double exact) {
  return std::fabs(value - exact) + 1e-17;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::freopen(argv[1], "w", stdout) == nullptr) return 1;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double pi = 3.141592653589793;
  const double legendre = std::exp(1.0) - std::exp(-1.0);      // e^x over [-1, 1]
  const double hermite = std::sqrt(pi) * std::exp(-0.25);      // e^-x^2 cos x
  const double laguerre = 0.5;                                 // e^-x cos x over [0, inf)
  const double jacobi = pi * 0.56515910399248502720769602761;  // sqrt(1-x^2) e^x = pi I1(1)
  std::printf("# n legendre chebyshev hermite laguerre jacobi(0.5,0.5)\n");
  for (int n = 1; n <= 60; ++n) {
    KxGaussLegendreQ le(&Exp, n % 2 == 0 ? n : 2);
    KxGaussChebyshevQ ch(&Exp, n);
    KxGaussHermiteQ he(&Cos, n);
    KxGaussLaguerreQ la(&Cos, 0.0, n);
    KxGaussJacobiQ ja(&Exp, 0.5, 0.5, n);
    std::printf("%d %.3e %.3e %.3e %.3e %.3e\n", n,
                n % 2 == 0 ? Err(le.Integral(-1, 1), legendre) : nan,
                Err(ch.Integral(-1, 1), legendre), Err(he.Integral(), hermite),
                Err(la.Integral(), laguerre), Err(ja.Integral(), jacobi));
  }
  return 0;
}
