// Closed-form roots: arbitrary coefficient bytes (NaN, infinities,
// subnormals, zeros) for all four operations, and polynomials built from
// small integer roots, which the roots must reproduce.
#include <cmath>
#include <cstring>
#include <vector>

#include "FuzzSupport.hh"
#include "KxAnalyticalPolSolver.hh"

using kxfuzz::Check;

namespace {

constexpr double kSentinel = -12345.678;

// Degree of each operation and its possible results.
int Degree(int op) {
  return op == 0 ? 2 : op == 1 ? 3 : 4;
}

int Solve(int op, double* p, double (*r)[5]) {
  KxAnalyticalPolSolver solver;
  switch (op) {
    case 0:
      return solver.QuadRoots(p, r);
    case 1:
      return solver.CubicRoots(p, r);
    case 2:
      return solver.BiquadRoots(p, r);
    default:
      return solver.QuarticRoots(p, r);
  }
}

// Runs one operation on a copy of p and checks what holds for any input:
// the result, the cells it may and may not touch, p untouched by QuadRoots.
void Run(int op, const double* coeffs, double (*r)[5]) {
  const int d = Degree(op);
  double p[5];
  std::memcpy(p, coeffs, sizeof(double) * (d + 1));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 5; ++j) r[i][j] = kSentinel;
  const int result = Solve(op, p, r);
  const int allowed = op == 0 ? 2 : op == 1 ? 0 : 4;
  Check(result == allowed || (op == 2 && result == 0), "result", result, allowed);
  for (int j = 0; j < 5; ++j) Check(r[0][j] == kSentinel, "row 0 untouched", r[0][j], j);
  for (int i = 1; i < 3; ++i) {
    Check(r[i][0] == kSentinel, "column 0 untouched", r[i][0], i);
    for (int j = d + 1; j < 5; ++j) Check(r[i][j] == kSentinel, "columns beyond n untouched");
    for (int j = 1; j <= d; ++j) Check(r[i][j] != kSentinel, "root column written", i, j);
  }
  if (op == 0)
    for (int i = 0; i <= d; ++i)
      Check(std::memcmp(&p[i], &coeffs[i], sizeof(double)) == 0, "QuadRoots leaves p", p[i]);
  // The array form on the caller's coefficients: the same bits, p unwritten.
  KxAnalyticalPolSolver solver;
  KxAnalyticalPolSolver::Roots a;
  if (op == 0) a = solver.QuadRoots({coeffs[0], coeffs[1], coeffs[2]});
  if (op == 1) a = solver.CubicRoots({coeffs[0], coeffs[1], coeffs[2], coeffs[3]});
  if (op == 2) a = solver.BiquadRoots({coeffs[0], coeffs[1], coeffs[2], coeffs[3], coeffs[4]});
  if (op == 3) a = solver.QuarticRoots({coeffs[0], coeffs[1], coeffs[2], coeffs[3], coeffs[4]});
  Check(a.count == d, "array form count", a.count, d);
  for (int j = 1; j <= d; ++j) {
    const double re = a.roots[size_t(j - 1)].real();
    const double im = a.roots[size_t(j - 1)].imag();
    Check(std::memcmp(&re, &r[1][j], sizeof(double)) == 0 &&
              std::memcmp(&im, &r[2][j], sizeof(double)) == 0,
          "array form gives the same bits", re, r[1][j]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kxfuzz::SilenceHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const int op = in.Int(0, 3);
  const int d = Degree(op);
  double r[3][5];
  double coeffs[5] = {};
  if (in.Int(0, 1) == 0) {
    for (int i = 0; i <= d; ++i) coeffs[i] = in.Double();
    Run(op, coeffs, r);
    return 0;
  }
  // A monic polynomial with integer roots in [-8, 8]: exact coefficients.
  std::vector<double> roots(d);
  for (double& z : roots) z = in.Int(-8, 8);
  const std::vector<double> p = kxfuzz::FromRoots(roots);
  for (int i = 0; i <= d; ++i) coeffs[i] = p[i];
  Run(op, coeffs, r);
  // Each true root, repeated ones included, is matched to within its
  // sensitivity (which grows like eps^(1/k) for a k-fold root), with room for
  // the polish's threshold (a backward error of 4 eps) and the written forms'
  // rounding.
  for (double z : roots) {
    const double tol = 64.0 * kxfuzz::RootSensitivity(p, roots, z);
    const double nearest = kxfuzz::Nearest(z, &r[1][1], &r[2][1], d);
    Check(nearest <= tol, "root reproduced", nearest, tol);
  }
  return 0;
}
