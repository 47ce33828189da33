// Gauss–Lobatto and Gauss–Radau rules: the ends among the nodes.
#include <cmath>
#include <cstdio>

#include "KxGaussLobattoQ.hh"
#include "KxGaussRadauQ.hh"

static int gCalls = 0;
static double CountedExp(double x) {
  ++gCalls;
  return std::exp(x);
}

// log(1 + x) / x, with its limit 1 at x = 0, where the Radau rule calls it.
static double Log1pOverX(double x) {
  return x == 0.0 ? 1.0 : std::log1p(x) / x;
}

int main() {
  // Spectral elements: exp over [0, 2] cut into m elements of 5 Lobatto points
  // each. Neighbours share an end node, so a caller that caches end values
  // needs 4m + 1 distinct points; every element calls f at its exact ends.
  const double exact = std::exp(2.0) - 1.0;
  KxGaussLobattoQ lobatto(&CountedExp, 5);
  std::printf("Gauss-Lobatto, 5 points per element, exp(x) over [0, 2]:\n");
  for (int m : {1, 2, 4, 8}) {
    gCalls = 0;
    double sum = 0.0;
    for (int e = 0; e < m; ++e) sum += lobatto.Integral(2.0 * e / m, 2.0 * (e + 1) / m);
    std::printf("  %d elements  %.15f  error %8.1e  calls %2d (distinct %2d)\n", m, sum,
                sum - exact, gCalls, 4 * m + 1);
  }
  // Radau: the left end is a node, the right end is not. The integral of
  // log(1 + x)/x over [0, 1] is pi^2/12.
  std::printf("Gauss-Radau, log(1 + x)/x over [0, 1] (f called at 0):\n");
  for (int n : {2, 4, 8, 16}) {
    KxGaussRadauQ radau(&Log1pOverX, n);
    const double r = radau.Integral(0.0, 1.0);
    std::printf("  %2d points  %.15f  error %8.1e\n", n, r, r - M_PI * M_PI / 12.0);
  }
  return 0;
}
