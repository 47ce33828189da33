// Prints one table with a jump interpolated by several laws: first the table
// (x, y), then, after two blank lines, rows x, lin-lin, log-log, histogram,
// natural cubic, not-a-knot cubic, Pchip, Steffen, Makima, with a blank line
// at the jump so that no curve is drawn across it; to standard output or to
// the file named by the first argument.
#include <cstddef>
#include <cstdio>
#include <vector>

#include "KxTabulatedFunction.hh"

int main(int argc, char** argv) {
  if (argc > 1 && std::freopen(argv[1], "w", stdout) == nullptr) return 1;
  // A plateau, a step, a plateau, a jump down at x = 6, a bump.
  const std::vector<double> x = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 6.0, 7.0, 8.0, 9.0, 10.0};
  const std::vector<double> y = {1.0, 1.1, 1.2, 4.0, 4.1, 4.2, 1.5, 1.6, 3.2, 3.0, 2.9};
  using Law = KxInterpolationLaw;
  const Law laws[] = {Law::LinLin,        Law::LogLog, Law::Histogram, Law::CubicNatural,
                      Law::CubicNotAKnot, Law::Pchip,  Law::Steffen,   Law::Makima};
  std::vector<KxTabulatedFunction> f;
  for (Law law : laws) {
    f.emplace_back(x, y, law);
    if (!f.back().IsValid()) return 1;
  }
  for (std::size_t i = 0; i < x.size(); ++i) std::printf("%g %g\n", x[i], y[i]);
  std::printf("\n\n");
  const int steps = 900;
  for (int k = 0; k <= steps; ++k) {
    const double t = 1.0 + 9.0 * k / steps;
    if (t == 6.0) {
      // The left limit, then a break, then the right-hand value.
      std::printf("%.17g", t);
      for (const KxTabulatedFunction& g : f) std::printf(" %.17g", g(t - 1e-9));
      std::printf("\n\n");
    }
    std::printf("%.17g", t);
    for (const KxTabulatedFunction& g : f) std::printf(" %.17g", g(t));
    std::printf("\n");
  }
  return 0;
}
