/*
 * Builds an n-point Gauss-Jacobi rule and applies it as a weighted sum. The factor (1 - x)^alpha
 * (1 + x)^beta is already in the stored weights, so the integrand is passed without it.
 */
#include "KxGaussJacobiQ.hh"

#include <cmath>
#include <utility>
#include <vector>

#include "KxException.hh"
#include "KxNewtonRoot.hh"
#include "KxRecurrenceRule.hh"

namespace {

const char* const kOrigin = "KxGaussJacobiQ::KxGaussJacobiQ()";

}  // namespace

KxGaussJacobiQ::KxGaussJacobiQ(KxCallable pFunction, double alpha, double beta, int n)
    : KxVGaussianQuadrature(std::move(pFunction)) {
  // Written as a negation so that a NaN exponent is rejected too.
  if (!(alpha > -1.0 && beta > -1.0)) {
    KxException(kOrigin, "InvalidCall", KxExceptionSeverity(0),
                "Invalid alpha or beta argument: both must exceed -1");
    fSound = false;
    return;
  }
  if (kxgauss::OrderTooLarge(kOrigin, n)) {
    fSound = false;
    return;
  }
  if (n <= 0) return;
  std::vector<kxgauss::Node> rule;
  bool sound = false;
  const int failed = kxgauss::JacobiRule(alpha, beta, n, rule, sound);
  // Tested before Allocate, while the weights are not yet narrowed to double.
  if (kxgauss::WeightOverflows(rule)) {
    kxgauss::ReportNotRepresentable(kOrigin);
    fSound = false;
    return;
  }
  Allocate(n);
  // Descending: entry 0 nearest +1.
  for (int i = 0; i < n; ++i) {
    // Reverses the order of rule: for n = 3, entry 0 takes rule[2].
    fAbscissa[i] = rule[size_t(n - 1 - i)].x;
    fWeight[i] = double(rule[size_t(n - 1 - i)].w);
  }
  // The nodes stay stored when the rule is unsound; only fSound and the reports tell.
  if (sound) return;
  for (int i = 0; i < failed; ++i)
    KxException(kOrigin, "OutOfRange", KxExceptionSeverity(0),
                "Too many iterations in constructor.");
  fSound = false;
  kxgauss::ReportUnusable(kOrigin);
}

KxGaussJacobiQ::~KxGaussJacobiQ() = default;

double KxGaussJacobiQ::Integral() const {
  return fFunction.Apply([this](auto f) {
    double sum = 0.0;
    for (int i = 0; i < fNumber; ++i) sum += f(fAbscissa[i]) * fWeight[i];
    return sum;
  });
}
