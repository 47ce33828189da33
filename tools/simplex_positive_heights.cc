// Prints, as C++ initialisers, the calls, best point and mean height that
// KxSimplexDownhill reaches on three targets with heights >= 0 (a quadratic
// bowl and two least-squares fits of a line to a log-log tail). Compiled once
// against the header of the signed-mean convergence test, its output is the
// table in tests/minimiser_simplex.cc that the |mean| test must reproduce bit
// for bit:
//   g++ -std=c++17 -O2 -I<dir of that header> tools/simplex_positive_heights.cc
#include <cmath>
#include <cstdio>
#include <vector>

#include "KxSimplexDownhill.hh"

using Point = std::vector<double>;

struct Target {
  int kind;
  long calls = 0;
  double slope_fitting_function(Point p) {
    ++calls;
    if (kind == 0) return (p[0] - 3) * (p[0] - 3) + (p[1] + 1) * (p[1] + 1) + 1;
    // log density of a tail against log score: 2.5 - 3 t, with a wiggle.
    const double wiggle = kind == 1 ? 0.0 : 0.05;
    double s = 0.0;
    for (int i = 0; i < 20; ++i) {
      const double t = 0.1 * i;
      const double y = 2.5 - 3.0 * t + wiggle * std::sin(7.0 * t);
      const double r = y - (p[0] - p[1] * t);
      s += r * r;
    }
    return s;
  }
};

int main() {
  for (int kind = 0; kind < 3; ++kind) {
    Target t{kind};
    KxSimplexDownhill<Target> m(&t, 2);
    const double mean = m.GetMinimum();
    const Point x = m.GetMinimumPoint();
    std::printf("{%d, %ld, {%a, %a}, %a},\n", kind, t.calls, x[0], x[1], mean);
  }
  return 0;
}
