// Gauss–Lobatto and Gauss–Radau: orders of either sign, any limits, an
// integrand that may return NaN or infinity on one call. The fixed nodes are
// called at exactly the limits, in order, and a quadratic is integrated to
// rounding wherever the rule's degree allows.
#include <cmath>
#include <vector>

#include "FuzzSupport.hh"
#include "KxGaussLobattoQ.hh"
#include "KxGaussRadauQ.hh"

using kxfuzz::Check;
using kxfuzz::Integrand;

namespace {

constexpr double kEps = 2.220446049250313e-16;

// The abscissae and values of the calls of one Integral.
std::vector<double>& Called() {
  static std::vector<double> x;
  return x;
}
std::vector<double>& Values() {
  static std::vector<double> v;
  return v;
}
double Recorded(double x) {
  const double v = Integrand()(x);
  Called().push_back(x);
  Values().push_back(v);
  return v;
}

// Entries, reports and soundness for order n (minimum order `least`).
void CheckConstruction(const KxVGaussianQuadrature& q, int n, int least, long reports,
                       const char* what) {
  if (n <= 0) {
    Check(q.GetNumber() == 0 && q.IsSound() && reports == 0, what, q.GetNumber(), n);
    return;
  }
  if (n < least) {
    Check(q.GetNumber() == 0 && !q.IsSound() && reports == 1, what, q.GetNumber(), n);
    return;
  }
  Check(q.GetNumber() == n, what, q.GetNumber(), n);
  Check(q.IsSound() == (reports == 0), "sound exactly without report", double(reports));
  if (!q.IsSound()) return;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const double x = q.GetAbscissa(i), w = q.GetWeight(i);
    Check(x >= -1.0 && x <= 1.0, "node in [-1, 1]", x);
    Check(i == 0 || x > q.GetAbscissa(i - 1), "nodes strictly ascending", x, i);
    Check(std::isfinite(w) && w > 0.0, "weight finite and positive", w, i);
    sum += w;
  }
  Check(q.GetAbscissa(0) == -1.0, "first node -1", q.GetAbscissa(0));
  Check(std::fabs(sum - 2.0) <= (n + 16) * kEps * 2.0, "weights sum to 2", sum, 2.0);
}

// Integral(a, b): GetNumber() calls, the first at exactly a (and the last at
// exactly b for Lobatto), in index order; a quadratic without a poisoned
// value integrated within the rounding of its terms when the rule is exact
// for degree 2.
void CheckIntegral(const KxVGaussianQuadrature& q, double value, double a, double b, bool lobatto,
                   bool exactForQuadratic) {
  const std::vector<double>& x = Called();
  Check(int(x.size()) == q.GetNumber(), "calls", double(x.size()), q.GetNumber());
  if (x.empty()) {
    Check(value == 0.0, "no entries give 0", value);
    return;
  }
  auto same = [](double u, double v) { return u == v || (std::isnan(u) && std::isnan(v)); };
  Check(same(x.front(), a), "fixed node at a", x.front(), a);
  if (lobatto) Check(same(x.back(), b), "fixed node at b", x.back(), b);
  const double mid = 0.5 * a + 0.5 * b, half = 0.5 * b - 0.5 * a;
  if (!std::isfinite(mid) || !std::isfinite(half)) return;
  // The nodes are mid + half x: the rounding of mid may carry the node next
  // to a fixed one an ulp past it (and past the limit) when the range is a
  // few ulps wide; the order is judged on ranges wider than that.
  if (!(std::fabs(b - a) >= 1e-6 * std::fmax(std::fabs(a), std::fabs(b)))) return;
  for (double v : {a, b})
    if (v != 0.0 && std::fabs(v) < 0x1p-1020) return;  // subnormal: halving inexact
  for (size_t i = 1; i < x.size(); ++i)
    Check(half >= 0.0 ? x[i] >= x[i - 1] : x[i] <= x[i - 1], "calls from a towards b", x[i], i);
  const kxfuzz::FuzzedFunction& f = Integrand();
  bool finite = true;
  for (double v : Values()) finite = finite && std::isfinite(v);
  if (!exactForQuadratic || !finite || (f.poisonAt >= 0 && f.poisonAt < long(x.size()))) return;
  // Judged on moderate data only, where no product of the terms underflows
  // (there the rounding is absolute, unbounded relative to the terms).
  for (double v : {a, b, f.c0, f.c1, f.c2})
    if (v != 0.0 && !(std::fabs(v) >= 1e-50 && std::fabs(v) <= 1e50)) return;
  // The quadratic about mid: 2 half (c0 + c1 mid + c2 mid^2) + 2/3 half^3 c2.
  const double cubic = half * (half * (half * f.c2));
  const double exact = 2.0 * half * (f.c0 + mid * (f.c1 + mid * f.c2)) + (2.0 / 3.0) * cubic;
  double terms = std::fabs(2.0 * half) *
                     (std::fabs(f.c0) + std::fabs(mid * f.c1) + std::fabs(mid * (mid * f.c2))) +
                 std::fabs(cubic);
  for (int i = 0; i < q.GetNumber(); ++i)
    terms += std::fabs(half) * q.GetWeight(i) *
             (std::fabs(f.c0) + std::fabs(f.c1 * x[size_t(i)]) +
              std::fabs(f.c2 * x[size_t(i)] * x[size_t(i)]));
  const double tol = 64.0 * (q.GetNumber() + 8) * kEps * terms;
  if (!std::isfinite(exact) || !std::isfinite(tol)) return;
  Check(std::fabs(value - exact) <= tol, "quadratic integrated", value - exact, tol);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kxfuzz::SilenceHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const bool lobatto = in.Int(0, 1) == 0;
  const int n = in.Int(-10, 400);
  const double a = in.Double();
  const double b = in.Double();
  Integrand().Read(in);
  Called().clear();
  Values().clear();
  const long before = kxfuzz::Reports();
  if (lobatto) {
    KxGaussLobattoQ q(&Recorded, n);
    CheckConstruction(q, n, 2, kxfuzz::Reports() - before, "Lobatto entries");
    if (q.IsSound() && n >= 2) {
      Check(q.GetAbscissa(n - 1) == 1.0, "last node +1", q.GetAbscissa(n - 1));
      const double end = 2.0 / (double(n) * double(n - 1));
      Check(std::fabs(q.GetWeight(0) - end) <= 2.0 * kEps * end &&
                std::fabs(q.GetWeight(n - 1) - end) <= 2.0 * kEps * end,
            "end weights 2/(n (n - 1))", q.GetWeight(0), end);
    }
    const double value = q.Integral(a, b);
    CheckIntegral(q, value, a, b, true, q.IsSound() && n >= 3);
  } else {
    KxGaussRadauQ q(&Recorded, n);
    CheckConstruction(q, n, 1, kxfuzz::Reports() - before, "Radau entries");
    if (q.IsSound() && n >= 1) {
      const double first = 2.0 / (double(n) * double(n));
      Check(std::fabs(q.GetWeight(0) - first) <= 2.0 * kEps * first, "weight of -1 2/n^2",
            q.GetWeight(0), first);
    }
    const double value = q.Integral(a, b);
    CheckIntegral(q, value, a, b, false, q.IsSound() && n >= 2);
  }
  return 0;
}
