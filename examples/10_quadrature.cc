// Gaussian quadrature: a computed Gauss–Legendre rule and the fixed tables.
#include <cmath>
#include <cstdio>

#include "KxGaussLegendreQ.hh"

static double Integrand(double x) {
  return std::exp(-x) * std::sin(x);
}

int main() {
  // Integral of e^-x sin x over [0, pi] = (1 + e^-pi) / 2.
  const double exact = 0.5 * (1.0 + std::exp(-M_PI));
  KxGaussLegendreQ rule(&Integrand, 8);
  std::printf("Gauss-Legendre, integral of exp(-x) sin(x) over [0, pi] = %.15f\n", exact);
  std::printf("  order 8 (computed) : %.15f  error %8.1e\n", rule.Integral(0, M_PI),
              rule.Integral(0, M_PI) - exact);
  std::printf("  10-point table     : %.15f  error %8.1e\n", rule.QuickIntegral(0, M_PI),
              rule.QuickIntegral(0, M_PI) - exact);
  std::printf("  96-point table     : %.15f  error %8.1e\n", rule.AccurateIntegral(0, M_PI),
              rule.AccurateIntegral(0, M_PI) - exact);
  return 0;
}
