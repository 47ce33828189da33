/*
 * Builds an n-point rule on [-1, 1] whose first node is fixed at the left end, and integrates by
 * mapping it linearly to [a, b]. The constructor takes the other n - 1 nodes from a Gauss–Jacobi
 * rule and clears fSound if the result fails its check. Integral only reads the stored arrays.
 */
#include "KxGaussRadauQ.hh"

#include <utility>
#include <vector>

#include "KxException.hh"
#include "KxNewtonRoot.hh"
#include "KxRecurrenceRule.hh"

namespace {

const char* const kOrigin = "KxGaussRadauQ::KxGaussRadauQ()";

}  // namespace

KxGaussRadauQ::KxGaussRadauQ(KxCallable pFunction, int n)
    : KxVGaussianQuadrature(std::move(pFunction)) {
  if (kxgauss::OrderTooLarge(kOrigin, n)) {
    fSound = false;
    return;
  }
  if (n <= 0) return;
  // Free nodes: the Gauss–Jacobi rule for 1 + x, w_i = W_i / (1 + x_i).
  std::vector<kxgauss::Node> inner;
  bool sound = true;
  if (n > 1) kxgauss::JacobiRule(0.0, 1.0, n - 1, inner, sound);
  Allocate(n);
  fAbscissa[0] = -1.0;
  // For n = 2 this is 0.5; the inner node 1/3 with weight 2 gives 2 / (4/3) = 1.5, together 2.
  fWeight[0] = 2.0 / (double(n) * double(n));
  for (int i = 1; i < n; ++i) {
    const kxgauss::Node& v = inner[size_t(i - 1)];
    fAbscissa[i] = v.x;
    fWeight[i] = double(v.w / (1 + v.z));
  }
  if (sound && kxgauss::UnitRuleIsSound(fAbscissa.get(), fWeight.get(), n)) return;
  fSound = false;
  kxgauss::ReportUnusable(kOrigin);
}

KxGaussRadauQ::~KxGaussRadauQ() = default;

double KxGaussRadauQ::Integral(double a, double b) const {
  return fFunction.Apply([&](auto f) {
    if (fNumber == 0) return 0.0;
    const double mid = 0.5 * (a + b);
    const double half = 0.5 * (b - a);
    // f is called at a itself, so rounding in mid - half cannot shift the end node.
    double sum = fWeight[0] * f(a);
    for (int i = 1; i < fNumber; ++i) sum += fWeight[i] * f(mid + half * fAbscissa[i]);
    return sum * half;
  });
}
