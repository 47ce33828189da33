// Jenkins–Traub: all zeros of a real polynomial of any degree.
#include <cmath>
#include <complex>
#include <cstdio>

#include "KxJTPolynomialSolver.hh"

// |p(z)| relative to sum |a_i| |z|^(n-i): the backward error of a computed zero.
static double Residual(const double* cf, int n, double re, double im) {
  const std::complex<double> z(re, im);
  std::complex<double> p = 0.0;
  double m = 0.0;
  for (int i = 0; i <= n; ++i) {
    p = p * z + cf[i];
    m = m * std::abs(z) + std::fabs(cf[i]);
  }
  return std::abs(p) / m;
}

int main() {
  KxJTPolynomialSolver solver;

  // x^5 + 2 x^2 = x^2 (x^3 + 2): two zeros at the origin, then the cube roots of -2.
  double cf[] = {1, 0, 0, 2, 0, 0};
  double re[5], im[5];
  int found = solver.FindRoots(cf, 5, re, im);
  std::printf("x^5 + 2x^2: %d zeros\n", found);
  for (int i = 0; i < found; ++i) std::printf("  %+.15f %+.15fi\n", re[i], im[i]);

  // Degree 8 with mixed real and complex zeros; each checked by its residual.
  double p8[] = {2, -3, 0.5, 11, -6, 1, 7, -2, 5};
  double r8[8], i8[8];
  found = solver.FindRoots(p8, 8, r8, i8);
  std::printf("degree 8: %d zeros\n", found);
  for (int i = 0; i < found; ++i)
    std::printf("  %+.15f %+.15fi   residual %.1e\n", r8[i], i8[i], Residual(p8, 8, r8[i], i8[i]));

  // Refused input: a zero leading coefficient, a NaN coefficient.
  double lead0[] = {0, 1, 2};
  double withNaN[] = {1, std::nan(""), 2};
  std::printf("leading zero -> %d, NaN coefficient -> %d\n", solver.FindRoots(lead0, 2, re, im),
              solver.FindRoots(withNaN, 2, re, im));
  return 0;
}
