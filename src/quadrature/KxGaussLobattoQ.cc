/*
 * Builds an n-point Gauss–Lobatto rule on [-1, 1], whose end nodes are fixed at -1 and 1, and
 * applies it to a finite interval. The constructor fills the ascending nodes and weights once;
 * Integral then only maps them onto [a, b].
 */
#include "KxGaussLobattoQ.hh"

#include <utility>
#include <vector>

#include "KxException.hh"
#include "KxNewtonRoot.hh"
#include "KxRecurrenceRule.hh"

namespace {

const char* const kOrigin = "KxGaussLobattoQ::KxGaussLobattoQ()";

}  // namespace

KxGaussLobattoQ::KxGaussLobattoQ(KxCallable pFunction, int n)
    : KxVGaussianQuadrature(std::move(pFunction)) {
  if (n == 1) {
    KxException(kOrigin, "InvalidCall", KxExceptionSeverity(0),
                "Invalid order: a Lobatto rule has at least 2 nodes");
    fSound = false;
    return;
  }
  if (kxgauss::OrderTooLarge(kOrigin, n)) {
    fSound = false;
    return;
  }
  if (n <= 0) return;
  // Interior: the Gauss–Jacobi rule for (1 - x)(1 + x), w_i = W_i / (1 - x_i^2).
  std::vector<kxgauss::Node> inner;
  bool sound = true;
  // n = 2 skips this and gives the trapezoidal rule, both end weights being 2 / (2 * 1) = 1.
  if (n > 2) kxgauss::JacobiRule(1.0, 1.0, n - 2, inner, sound);
  Allocate(n);
  // Multiplied in double because n * (n - 1) overflows a 32-bit int from n = 46342.
  const double end = 2.0 / (double(n) * double(n - 1));
  fAbscissa[0] = -1.0;
  fWeight[0] = end;
  for (int i = 1; i + 1 < n; ++i) {
    const kxgauss::Node& v = inner[size_t(i - 1)];
    fAbscissa[i] = v.x;
    fWeight[i] = double(v.w / ((1 - v.z) * (1 + v.z)));
  }
  fAbscissa[n - 1] = 1.0;
  fWeight[n - 1] = end;
  if (sound && kxgauss::UnitRuleIsSound(fAbscissa.get(), fWeight.get(), n)) return;
  fSound = false;
  kxgauss::ReportUnusable(kOrigin);
}

KxGaussLobattoQ::~KxGaussLobattoQ() = default;

double KxGaussLobattoQ::Integral(double a, double b) const {
  return fFunction.Apply([&](auto f) {
    // Without nodes, the end terms below would index outside the arrays.
    if (fNumber == 0) return 0.0;
    const double mid = 0.5 * (a + b);
    const double half = 0.5 * (b - a);
    // The ends use a and b themselves, since mid - half may round to a point outside the interval.
    double sum = fWeight[0] * f(a);
    for (int i = 1; i + 1 < fNumber; ++i) sum += fWeight[i] * f(mid + half * fAbscissa[i]);
    sum += fWeight[fNumber - 1] * f(b);
    return sum * half;
  });
}
