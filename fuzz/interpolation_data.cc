// Data interpolation: tables of any size up to a bound with any abscissae
// (equal, unsorted, non-finite), the pointer and vector constructors, every
// operation of the moved-to object, any query point and any interval or start
// index; the hinted spline evaluation must answer as the search followed by
// the piece, and the moved-from object must be empty.
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "FuzzSupport.hh"
#include "KxDataInterpolation.hh"

using kxfuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kxfuzz::SilenceHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const int n = in.Int(-2, 64);
  const int form = in.Int(0, 2);  // 0 as given, 1 sorted increasing, 2 decreasing
  const bool withSpline = in.Int(0, 1) == 1;
  const double deriv1 = in.Double();
  const double derivN = in.Double();
  // Arrays of exactly n entries, so that any read past them is caught.
  const size_t m = n > 0 ? size_t(n) : 0;
  std::vector<double> x(m), y(m);
  for (size_t i = 0; i < m; ++i) {
    x[i] = in.Double();
    y[i] = in.Double();
  }
  if (form > 0) {
    // A strictly monotone table: running sums of steps in [1e-3, 1e3].
    double t = 0.0;
    for (size_t i = 0; i < m; ++i) {
      const double step = std::fmod(std::fabs(x[i]), 1e3);
      t += 1e-3 + (std::isfinite(step) ? step : 0.0);
      x[i] = form == 1 ? t : -t;
    }
  }
  // Even sizes go through the vector constructors (n < 0 stays on the raw ones).
  const bool fromVectors = n >= 0 && n % 2 == 0;
  std::unique_ptr<KxDataInterpolation> built;
  if (fromVectors) {
    built = withSpline ? std::make_unique<KxDataInterpolation>(x, y, deriv1, derivN)
                       : std::make_unique<KxDataInterpolation>(x, y);
  } else {
    built = withSpline
                ? std::make_unique<KxDataInterpolation>(x.data(), y.data(), n, deriv1, derivN)
                : std::make_unique<KxDataInterpolation>(x.data(), y.data(), n);
  }
  const KxDataInterpolation table(std::move(*built));
  Check(built->LocateArgument(0.0) == -1, "moved-from table is empty");
  while (!in.Empty()) {
    const double q = in.Double();
    const int k = in.Take<int>();
    double error = 7.0;
    (void)table.PolynomInterpolation(q, error);
    (void)table.RationalPolInterpolation(q, error);
    std::vector<double> cof(m);
    table.PolIntCoefficient(cof.data());
    (void)table.CubicSplineInterpolation(q);
    (void)table.FastCubicSpline(q, k);
    const int j = table.LocateArgument(q);
    Check(j >= -1 && j <= int(m) - 1, "LocateArgument in [-1, n-1]", j, double(m) - 1);
    int index = k;
    table.CorrelatedSearch(q, index);
    Check(index >= -1 && index <= int(m) - 1, "CorrelatedSearch in [-1, n-1]", index,
          double(m) - 1);
    int hint = k;
    const double hinted = table.CubicSplineInterpolation(q, hint);
    const double piece = table.FastCubicSpline(q, index);
    Check(hint == index, "hinted search agrees with CorrelatedSearch", hint, index);
    Check(std::memcmp(&hinted, &piece, sizeof hinted) == 0 || (hinted != hinted && piece != piece),
          "hinted spline agrees with FastCubicSpline", hinted, piece);
    if (form > 0 && m >= 2 && !std::isnan(q)) {
      // On a strictly monotone table the interval found brackets q.
      const bool up = form == 1;
      const auto before = [&](double u, double v) { return up ? u <= v : u > v; };
      const bool brackets = j == -1           ? !before(x[0], q)
                            : j == int(m) - 1 ? before(x[m - 1], q)
                                              : before(x[j], q) && !before(x[j + 1], q);
      // The end abscissae themselves belong to the end intervals.
      const bool onEnd = (q == x[0] && j == 0) || (q == x[m - 1] && j == int(m) - 2);
      Check(q == x[0] || q == x[m - 1] ? onEnd : brackets, "LocateArgument brackets x", j, q);
      // The hunt agrees with the bisection but for its two immediate stops.
      int expected = j;
      if (k == int(m) - 1 && (q >= x[m - 1]) == up) expected = k;
      if (k == 0 && (q >= x[0]) != up) expected = -1;
      Check(index == expected, "CorrelatedSearch agrees with LocateArgument", index, expected);
      (void)table.FastCubicSpline(q, j);
      (void)table.FastCubicSpline(q, index);
    }
  }
  return 0;
}
