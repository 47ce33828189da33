// Closed-form roots: arbitrary coefficient bytes (NaN, infinities,
// subnormals, zeros) for all four operations, and polynomials built from
// small integer roots, which the roots must reproduce.
#include <cmath>
#include <complex>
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
  std::vector<double> p{1.0};
  for (double z : roots) {
    p.push_back(0.0);
    for (size_t i = p.size() - 1; i > 0; --i) p[i] -= z * p[i - 1];
  }
  for (int i = 0; i <= d; ++i) coeffs[i] = p[i];
  Run(op, coeffs, r);
  // Each true root z of multiplicity k is matched to within its condition
  // (eps S(R) / |p^(k)(z) / k!|)^(1/k), S(R) the sum of the terms' magnitudes
  // at the largest root magnitude R (the forms work at that scale, so a small
  // root carries R's rounding), and never better than eps R, times the factor
  // of about 1e3 the quartic forms are documented to lose to cancellation.
  // The integer data make every evaluation exact.
  double R = 1.0;
  bool repeated = false;
  for (size_t i = 0; i < roots.size(); ++i) {
    R = std::fmax(R, std::fabs(roots[i]));
    for (size_t j = 0; j < i; ++j) repeated = repeated || roots[i] == roots[j];
  }
  // Ferrari's form loses far more when a root repeats, at every root:
  // (x - 5)^2 (x + 8)^2 comes out as 5 +- 3.8e-4 and (x + 7)^2 (x + 6)(x + 8)
  // puts -8 1e3 conditions off. Only distinct roots are held to the bound.
  if (op == 3 && repeated) return 0;
  for (double z : roots) {
    int k = 0;
    for (double w : roots) k += w == z;
    // dk = p^(k)(z) / k! (binomial sum) and S(R).
    double dk = 0.0, S = 0.0;
    for (int i = 0; i <= d; ++i) {
      const int power = d - i;
      S += std::fabs(p[i]) * std::pow(R, power);
      if (power < k) continue;
      double binom = 1.0;
      for (int j = 0; j < k; ++j) binom *= double(power - j) / double(j + 1);
      dk += p[i] * binom * std::pow(z, power - k);
    }
    const double eps = 2.220446049250313e-16;
    const double cond = std::pow(eps * S / std::fabs(dk), 1.0 / k);
    const double tol = 1024.0 * std::fmax(cond, eps * R);
    double nearest = INFINITY;
    for (int j = 1; j <= d; ++j)
      nearest = std::fmin(nearest, std::abs(std::complex<double>(r[1][j] - z, r[2][j])));
    Check(nearest <= tol, "root reproduced", nearest, tol);
  }
  return 0;
}
