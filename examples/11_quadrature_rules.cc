// Gaussian rules with a weight function: Chebyshev, Hermite, Laguerre, Jacobi.
#include <cmath>
#include <cstdio>

#include "KxGaussChebyshevQ.hh"
#include "KxGaussHermiteQ.hh"
#include "KxGaussJacobiQ.hh"
#include "KxGaussLaguerreQ.hh"
#include "KxGaussLegendreQ.hh"

static double ExpOverChebyshevWeight(double x) {
  return std::exp(x) / std::sqrt(1.0 - x * x);
}
static double Cos(double x) {
  return std::cos(x);
}
static double Square(double x) {
  return x * x;
}
static double SquareTimesJacobiWeight(double x) {
  return x * x * std::sqrt((1.0 - x) / (1.0 + x));
}

static void Show(const char* what, double value, double exact) {
  std::printf("  %-40s %.15f  error %8.1e\n", what, value, value - exact);
}

int main() {
  // Endpoint singularity 1/sqrt(1 - x^2): pi I0(1).
  KxGaussChebyshevQ chebyshev(&ExpOverChebyshevWeight, 8);
  std::printf("Gauss-Chebyshev, exp(x)/sqrt(1-x^2) over [-1, 1]:\n");
  Show("8 points", chebyshev.Integral(-1.0, 1.0), M_PI * std::cyl_bessel_i(0.0, 1.0));

  // Whole real line: integral of exp(-x^2) cos x = sqrt(pi) exp(-1/4).
  KxGaussHermiteQ hermite(&Cos, 16);
  std::printf("Gauss-Hermite, exp(-x^2) cos(x) over the real line:\n");
  Show("16 points (8 stored)", hermite.Integral(), std::sqrt(M_PI) * std::exp(-0.25));

  // Half line: integral of sqrt(x) exp(-x) cos x = Gamma(3/2) 2^(-3/4) cos(3 pi/8).
  KxGaussLaguerreQ laguerre(&Cos, 0.5, 20);
  std::printf("Gauss-Laguerre, sqrt(x) exp(-x) cos(x) over [0, inf):\n");
  Show("20 points, alpha = 0.5", laguerre.Integral(),
       std::tgamma(1.5) * std::pow(2.0, -0.75) * std::cos(3.0 * M_PI / 8.0));

  // x^2 sqrt((1 - x)/(1 + x)) over [-1, 1] = pi/2: exact with 2 Jacobi points,
  // while the 96-point Gauss-Legendre table feels the singularity at -1.
  KxGaussJacobiQ jacobi(&Square, 0.5, -0.5, 2);
  KxGaussLegendreQ legendre(&SquareTimesJacobiWeight);
  std::printf("Gauss-Jacobi, x^2 sqrt((1-x)/(1+x)) over [-1, 1]:\n");
  Show("2 points, alpha = 0.5, beta = -0.5", jacobi.Integral(), M_PI / 2);
  Show("Gauss-Legendre 96-point table", legendre.AccurateIntegral(-1.0, 1.0), M_PI / 2);
  return 0;
}
