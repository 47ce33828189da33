// Closed-form polynomial roots: the four operations, their column placement,
// and what a double root costs in accuracy.
#include <cmath>
#include <cstdio>

#include "KxAnalyticalPolSolver.hh"

namespace {

// Prints columns 1..n of the root array.
void Print(const char* polynomial, const char* operation, double (*r)[5], int n) {
  std::printf("  %-24s %-13s", polynomial, operation);
  for (int k = 1; k <= n; ++k) {
    if (r[2][k] == 0)
      std::printf("  %g", r[1][k]);
    else
      std::printf("  %g%+gi", r[1][k], r[2][k]);
  }
  std::printf("\n");
}

// Largest distance of a real root in columns 1..4 from the nearest of `known`.
double WorstError(double (*r)[5], const double* known) {
  double worst = 0;
  for (int k = 1; k <= 4; ++k) {
    double best = HUGE_VAL;
    for (int j = 0; j < 4; ++j) best = std::fmin(best, std::hypot(r[1][k] - known[j], r[2][k]));
    worst = std::fmax(worst, best);
  }
  return worst;
}

}  // namespace

int main() {
  KxAnalyticalPolSolver solver;
  double r[3][5];  // 1-based: r[1][k] real part, r[2][k] imaginary part of root k

  std::printf("Closed-form roots, in the columns each operation fills (not sorted)\n");
  double quad[3] = {1, -3, 2};
  solver.QuadRoots(quad, r);
  Print("x^2 - 3x + 2", "QuadRoots", r, 2);

  double cubic[4] = {2, -12, 22, -12};  // normalised in place to 1, -6, 11, -6
  solver.CubicRoots(cubic, r);
  Print("2x^3 - 12x^2 + 22x - 12", "CubicRoots", r, 3);

  double unity[4] = {1, 0, 0, -1};
  solver.CubicRoots(unity, r);
  Print("x^3 - 1", "CubicRoots", r, 3);

  // The quartic operations use p as working storage: pass a copy.
  const double quartic[5] = {1, -11, 41, -61, 30};
  double p[5];
  for (int i = 0; i < 5; ++i) p[i] = quartic[i];
  solver.BiquadRoots(p, r);
  Print("(x-1)(x-2)(x-3)(x-5)", "BiquadRoots", r, 4);
  for (int i = 0; i < 5; ++i) p[i] = quartic[i];
  solver.QuarticRoots(p, r);
  Print("(x-1)(x-2)(x-3)(x-5)", "QuarticRoots", r, 4);

  double symmetric[5] = {1, 0, -5, 0, 4};
  solver.QuarticRoots(symmetric, r);
  Print("x^4 - 5x^2 + 4", "QuarticRoots", r, 4);

  // (x - 1)^2 (x - 2)(x - 3): a double root is only determined to about
  // sqrt(eps) by the coefficients, and the closed forms come close to that.
  const double twice[5] = {1, -7, 17, -17, 6};
  const double known[4] = {1, 1, 2, 3};
  for (int i = 0; i < 5; ++i) p[i] = twice[i];
  solver.QuarticRoots(p, r);
  const double ferrari = WorstError(r, known);
  for (int i = 0; i < 5; ++i) p[i] = twice[i];
  solver.BiquadRoots(p, r);
  std::printf(
      "Double root of (x-1)^2 (x-2)(x-3), sqrt(eps) = %.1e\n"
      "  worst error %.1e (QuarticRoots), %.1e (BiquadRoots)\n",
      std::sqrt(2.220446049250313e-16), ferrari, WorstError(r, known));
  return 0;
}
