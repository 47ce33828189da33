// Data interpolation: polynomial, rational and cubic spline through a table,
// and a correlated search walking along it.
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "KxDataInterpolation.hh"

int main() {
  // Eleven points of sin on [0, pi], clamped spline ends at the true slopes.
  const int n = 11;
  double x[n];
  double y[n];
  for (int i = 0; i < n; ++i) {
    x[i] = M_PI * i / (n - 1);
    y[i] = std::sin(x[i]);
  }
  KxDataInterpolation table(x, y, n, 1.0, -1.0);

  std::printf("sin(x) from %d tabulated points on [0, pi]\n", n);
  std::printf("     x     polynomial (error est.)    rational (error est.)      spline\n");
  for (double t : {0.1, 1.0, 2.2, 3.1}) {
    double ep = 0.0;
    double er = 0.0;
    const double p = table.PolynomInterpolation(t, ep);
    const double r = table.RationalPolInterpolation(t, er);
    const double s = table.CubicSplineInterpolation(t);
    std::printf("  %4.2f  %9.2e (%9.2e)    %9.2e (%9.2e)    %9.2e\n", t, p - std::sin(t), ep,
                r - std::sin(t), er, s - std::sin(t));
  }
  std::printf("  (columns are differences from sin(x))\n");

  // A monotone sweep: each search starts from the previous interval.
  int k = -1;
  double worst = 0.0;
  for (int i = 0; i <= 1000; ++i) {
    const double t = M_PI * i / 1000;
    table.CorrelatedSearch(t, k);
    worst = std::fmax(worst, std::fabs(table.FastCubicSpline(t, k) - std::sin(t)));
  }
  std::printf(
      "spline over 1001 swept points (CorrelatedSearch + FastCubicSpline): max error %.1e\n",
      worst);

  double cof[n];
  table.PolIntCoefficient(cof);
  std::printf("interpolating polynomial: %.6f %+.6f x %+.6f x^2 %+.6f x^3 ...\n", cof[0], cof[1],
              cof[2], cof[3]);
  return 0;
}
