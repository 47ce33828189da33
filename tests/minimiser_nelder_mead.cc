// General Nelder–Mead minimiser: minima with closed forms (negative, zero and
// positive minimum values, narrow valleys, higher dimensions), the callable
// forms, bad input, non-finite values, the call limit and box bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "KxNelderMead.hh"
#include "KxPoints.hh"
#include "KxTestSupport.hh"

using kxtest::eps;
using Point = std::vector<double>;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const char* const kOrigin = "KxNelderMead::Minimize()";

// Counts the calls and keeps every point and value.
struct Recorder {
  explicit Recorder(std::function<double(const Point&)> f) : fFunction(std::move(f)) {}
  double operator()(const Point& p) {
    points.push_back(p);
    values.push_back(fFunction(p));
    return values.back();
  }
  int calls() const { return static_cast<int>(points.size()); }
  std::vector<Point> points;
  std::vector<double> values;

 private:
  std::function<double(const Point&)> fFunction;
};

double Rosenbrock(const Point& p) {
  return 100 * (p[1] - p[0] * p[0]) * (p[1] - p[0] * p[0]) + (1 - p[0]) * (1 - p[0]);
}

// sum_j (j + 1) (p_j - j)^2 + floor: minimum floor at (0, 1, ..., N-1).
std::function<double(const Point&)> Bowl(double floor) {
  return [floor](const Point& p) {
    double s = 0;
    for (size_t j = 0; j < p.size(); ++j)
      s += double(j + 1) * (p[j] - double(j)) * (p[j] - double(j));
    return s + floor;
  };
}

Point Ramp(size_t n) {
  Point p(n);
  for (size_t j = 0; j < n; ++j) p[j] = double(j);
  return p;
}

}  // namespace

TEST(NelderMead, ReachesKnownMinima) {
  // Tolerances 1e-10 in x and 1e-14 in f; each case states how close the
  // minimum value and point must come (the point to about sqrt of the value
  // tolerance over the curvature).
  struct Case {
    const char* name;
    std::function<double(const Point&)> f;
    Point start, step, xmin;
    double fmin, fTol, xTol;
  };
  const Case cases[] = {
      {"Rosenbrock", Rosenbrock, {-1.2, 1}, {0.1, 0.1}, {1, 1}, 0, 1e-14, 1e-6},
      {"minimum -10, start values of both signs",
       Bowl(-10),
       {3, 3},
       {1, 1},
       Ramp(2),
       -10,
       1e-13,
       1e-6},
      {"minimum exactly 0", Bowl(0), {3, 3}, {1, 1}, Ramp(2), 0, 1e-14, 1e-6},
      {"minimum 1e6", Bowl(1e6), {3, 3}, {1, 1}, Ramp(2), 1e6, 1e-14 * 1e6, 1e-3},
      {"4-D bowl", Bowl(1), Point(4, 1.0), Point(4, 1.0), Ramp(4), 1, 1e-14, 1e-6},
      {"10-D bowl, minimum -1", Bowl(-1), Point(10, 1.0), Point(10, 1.0), Ramp(10), -1, 1e-13,
       1e-6},
      {"1-D", [](const Point& p) { return std::cos(p[0]); }, {2}, {0.5}, {M_PI}, -1, 1e-14, 1e-6},
  };
  const KxNelderMead nm(1e-10, 1e-14);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kxtest::ReportRecorder reports;
    Recorder f(c.f);
    const KxMinimum r = nm.Minimize(f, c.start, c.step);
    EXPECT_EQ(r.status, KxMinimumStatus::Converged);
    EXPECT_LE(std::fabs(r.value - c.fmin), c.fTol) << r.value;
    EXPECT_LE(kxtest::Distance(r.x, c.xmin), c.xTol) << kxtest::Show(r.x);
    EXPECT_EQ(r.calls, f.calls());
    EXPECT_EQ(reports.size(), 0u);
    // The result is the best point evaluated, with the value returned there.
    size_t best = 0;
    for (size_t i = 1; i < f.values.size(); ++i)
      if (f.values[i] < f.values[best]) best = i;
    EXPECT_EQ(r.value, f.values[best]);
    EXPECT_EQ(r.x, f.points[best]);
  }
}

TEST(NelderMead, CallableFormsGiveTheSameBits) {
  const KxNelderMead nm(1e-9, 1e-12, 5000);
  const Point start = {-1.2, 1}, step = {0.1, 0.1};
  const KxMinimum byVector = nm.Minimize(Rosenbrock, start, step);
  const KxMinimum byPointer = nm.Minimize(
      [](const double* p, int n) {
        EXPECT_EQ(n, 2);
        return Rosenbrock({p[0], p[1]});
      },
      start, step);
  int calls = 0;
  auto counting = [&calls](const Point& p) {
    ++calls;
    return static_cast<float>(Rosenbrock(p));  // any result convertible to double
  };
  const KxMinimum byFloat = nm.Minimize(counting, start, step);
  EXPECT_EQ(byVector.status, KxMinimumStatus::Converged);
  EXPECT_EQ(byPointer.x, byVector.x);
  EXPECT_EQ(byPointer.value, byVector.value);
  EXPECT_EQ(byPointer.calls, byVector.calls);
  EXPECT_EQ(calls, byFloat.calls);
  // Unbounded sides in every coordinate search exactly as without bounds.
  const KxMinimum open = nm.Minimize(Rosenbrock, start, step, Point(2, -kInf), Point(2, kInf));
  EXPECT_EQ(open.x, byVector.x);
  EXPECT_EQ(open.value, byVector.value);
  EXPECT_EQ(open.calls, byVector.calls);
}

TEST(NelderMead, ExpansionUsesTheCoefficientForTheDimension) {
  // f = -sum p on the simplex 0, e_1, ..., e_N: the worst vertex is 0, the
  // centroid c = (1/N, ..., 1/N), the reflection 2c improves on the best, so
  // the expansion c + (1 + 2/N) c follows (2c for N = 2: the classic 2).
  for (size_t n : {2u, 3u, 5u, 10u}) {
    SCOPED_TRACE(n);
    Recorder f([](const Point& p) {
      double s = 0;
      for (double v : p) s -= v;
      return s;
    });
    KxNelderMead(1e-8, 1e-8, int(n) + 3).Minimize(f, Point(n, 0.0), Point(n, 1.0));
    ASSERT_EQ(f.calls(), int(n) + 3);
    const double nn = double(n);
    const double beta = n <= 2 ? 2.0 : 1.0 + 2.0 / nn;
    for (size_t j = 0; j < n; ++j) {
      EXPECT_NEAR(f.points[n + 1][j], 2.0 / nn, 4 * eps);
      EXPECT_NEAR(f.points[n + 2][j], (1.0 + beta) / nn, 4 * eps);
    }
  }
}

TEST(NelderMead, BadInputMakesNoCallAndOneReport) {
  struct Case {
    const char* name;
    Point start, step;
    double xTol, fTol;
    int maxCalls;
    const char* message;
  };
  const Case cases[] = {
      {"empty start", {}, {}, 1e-8, 1e-8, 100, "empty start point"},
      {"sizes differ", {1, 2}, {1}, 1e-8, 1e-8, 100, "start and step differ in size"},
      {"NaN start", {1, kNaN}, {1, 1}, 1e-8, 1e-8, 100, "start or step not finite"},
      {"infinite step", {1, 2}, {kInf, 1}, 1e-8, 1e-8, 100, "start or step not finite"},
      {"zero step", {1, 2}, {1, 0}, 1e-8, 1e-8, 100, "zero step"},
      {"NaN tolerance", {1, 2}, {1, 1}, kNaN, 1e-8, 100, "tolerance NaN or negative"},
      {"negative tolerance", {1, 2}, {1, 1}, 1e-8, -1, 100, "tolerance NaN or negative"},
      {"maxCalls below N + 1",
       {1, 2},
       {1, 1},
       1e-8,
       1e-8,
       2,
       "maxCalls below the N + 1 calls of the starting simplex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kxtest::ReportRecorder reports;
    Recorder f(Rosenbrock);
    const KxMinimum r = KxNelderMead(c.xTol, c.fTol, c.maxCalls).Minimize(f, c.start, c.step);
    EXPECT_EQ(r.status, KxMinimumStatus::BadInput);
    EXPECT_EQ(r.calls, 0);
    EXPECT_EQ(f.calls(), 0);
    EXPECT_TRUE(std::isnan(r.value));
    EXPECT_EQ(r.x.size(), c.start.size());
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.count(kOrigin, "InvalidCall", c.message), 1u) << reports.reports()[0];
  }
  // Faults of the bounds.
  struct BoundCase {
    const char* name;
    Point lower, upper;
    const char* message;
  };
  const BoundCase bounds[] = {
      {"size", {0}, {2, 2}, "bounds and start differ in size"},
      {"NaN", {kNaN, 0}, {2, 2}, "bound NaN or lower not below upper"},
      {"equal", {0, 1}, {2, 1}, "bound NaN or lower not below upper"},
      {"reversed", {0, 3}, {2, 2}, "bound NaN or lower not below upper"},
      {"start outside", {0, 1.5}, {2, 2}, "start outside the bounds"},
  };
  for (const BoundCase& c : bounds) {
    SCOPED_TRACE(c.name);
    kxtest::ReportRecorder reports;
    Recorder f(Rosenbrock);
    const KxMinimum r = KxNelderMead(1e-8, 1e-8).Minimize(f, {1, 1}, {1, 1}, c.lower, c.upper);
    EXPECT_EQ(r.status, KxMinimumStatus::BadInput);
    EXPECT_EQ(f.calls(), 0);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.count(kOrigin, "InvalidCall", c.message), 1u);
  }
}

TEST(NelderMead, NonFiniteValuesRankAboveEveryNumber) {
  const KxNelderMead nm(1e-10, 1e-14);
  // NaN, +inf or -inf wherever p0 > 1.5: the minimum of the bowl at (1, -1)
  // sits next to that region and is reached from inside it.
  for (double bad : {kNaN, kInf, -kInf}) {
    SCOPED_TRACE(bad);
    kxtest::ReportRecorder reports;
    auto f = [bad](const Point& p) {
      if (p[0] > 1.5) return bad;
      return (p[0] - 1) * (p[0] - 1) + (p[1] + 1) * (p[1] + 1) - 3;
    };
    const KxMinimum r = nm.Minimize(f, {2, 2}, {-1, 1});
    EXPECT_EQ(r.status, KxMinimumStatus::Converged);
    EXPECT_NEAR(r.value, -3, 1e-13);
    EXPECT_LE(kxtest::Distance(r.x, {1, -1}), 1e-6) << kxtest::Show(r.x);
    EXPECT_EQ(reports.size(), 0u);
  }
  // Nothing finite on the starting simplex: NotFinite after N + 1 calls, the
  // start and its value returned.
  for (double bad : {kNaN, kInf, -kInf}) {
    SCOPED_TRACE(bad);
    kxtest::ReportRecorder reports;
    Recorder f([bad](const Point&) { return bad; });
    const KxMinimum r = nm.Minimize(f, {1, 2, 3}, {1, 1, 1});
    EXPECT_EQ(r.status, KxMinimumStatus::NotFinite);
    EXPECT_EQ(r.calls, 4);
    EXPECT_EQ(f.calls(), 4);
    EXPECT_EQ(r.x, Point({1, 2, 3}));
    EXPECT_TRUE(r.value == bad || (std::isnan(bad) && std::isnan(r.value))) << r.value;
    EXPECT_EQ(reports.count(kOrigin, "Error", "no finite value on the starting simplex"), 1u);
    EXPECT_EQ(reports.size(), 1u);
  }
}

TEST(NelderMead, CallLimitReturnsTheBestPointSeen) {
  for (int limit : {3, 4, 10, 57}) {
    SCOPED_TRACE(limit);
    kxtest::ReportRecorder reports;
    Recorder f(Rosenbrock);
    const KxMinimum r = KxNelderMead(1e-10, 1e-14, limit).Minimize(f, {-1.2, 1}, {0.1, 0.1});
    EXPECT_EQ(r.status, KxMinimumStatus::CallLimit);
    EXPECT_EQ(r.calls, limit);
    EXPECT_EQ(f.calls(), limit);
    double best = kInf;
    for (double v : f.values) best = std::fmin(best, v);
    EXPECT_EQ(r.value, best);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(
        reports.count(kOrigin, "Error", "call limit of " + std::to_string(limit) + " reached"), 1u);
  }
}

TEST(NelderMead, BoundsKeepEveryCallInsideTheBox) {
  // The bowl's minimum (3, -1) lies outside the box in p0 only (first
  // case), in both (second), or inside (third); one-sided bounds in the last.
  struct Case {
    const char* name;
    Point lower, upper, start, xmin;
  };
  const Case cases[] = {
      {"upper bound active", {-1, -2}, {2, 2}, {0, 0}, {2, -1}},
      {"two bounds active", {-1, -0.5}, {2, 2}, {0, 0}, {2, -0.5}},
      {"inside", {-5, -5}, {5, 5}, {0, 0}, {3, -1}},
      {"one-sided, start on the bound", {-kInf, 0}, {1, kInf}, {1, 0}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder f([](const Point& p) { return (p[0] - 3) * (p[0] - 3) + (p[1] + 1) * (p[1] + 1); });
    const KxMinimum r = KxNelderMead(1e-10, 1e-14).Minimize(f, c.start, {1, 1}, c.lower, c.upper);
    EXPECT_EQ(r.status, KxMinimumStatus::Converged);
    // Bounds are approached to about sqrt(eps) through the transformation.
    EXPECT_LE(kxtest::Distance(r.x, c.xmin), 1e-6) << kxtest::Show(r.x);
    for (const Point& p : f.points)
      for (size_t j = 0; j < 2; ++j) {
        ASSERT_GE(p[j], c.lower[j]) << kxtest::Show(p);
        ASSERT_LE(p[j], c.upper[j]) << kxtest::Show(p);
      }
  }
}

TEST(NelderMead, ValueToleranceBelowRoundingStillConverges) {
  // Line through (0, 1), (1, 0), (2, 3), (3, 2) by least squares: minimum 3.2
  // at (0.6, 0.6). The residuals stay of order 1, so the sum keeps rounding
  // noise of a few ulps near the minimum: a value tolerance of 1e-20 can only
  // be met through the rounding floor of the spread test (or a simplex shrunk
  // to the rounding of its coordinates), never by the values themselves.
  kxtest::ReportRecorder reports;
  auto f = [](const Point& p) {
    const double y[] = {1, 0, 3, 2};
    double s = 0;
    for (int i = 0; i < 4; ++i) s += (y[i] - p[0] - p[1] * i) * (y[i] - p[0] - p[1] * i);
    return s;
  };
  const KxMinimum r = KxNelderMead(1e-10, 1e-20, 100000).Minimize(f, {3, 3}, {1, 1});
  EXPECT_EQ(r.status, KxMinimumStatus::Converged);
  EXPECT_LT(r.calls, 2000);
  EXPECT_LE(std::fabs(r.value - 3.2), 16 * eps * 3.2) << r.value;
  EXPECT_LE(kxtest::Distance(r.x, {0.6, 0.6}), 1e-6) << kxtest::Show(r.x);
  EXPECT_EQ(reports.size(), 0u);
}

TEST(NelderMead, CollapsedSimplexIsRebuiltAroundItsBestVertex) {
  // Weighted L1 distance to (0, 1, ..., 7): from 5 with unit steps the plain
  // iteration flattens the simplex against the kinks and meets the
  // tolerances at a value near 0.56. Rebuilt around its best vertex, it goes
  // on to the minimum 0.
  Recorder f([](const Point& p) {
    double s = 0;
    for (size_t j = 0; j < p.size(); ++j) s += double(j + 1) * std::fabs(p[j] - double(j));
    return s;
  });
  const KxMinimum r = KxNelderMead(1e-10, 1e-14, 100000).Minimize(f, Point(8, 5.0), Point(8, 1.0));
  EXPECT_EQ(r.status, KxMinimumStatus::Converged);
  EXPECT_LT(r.value, 1e-6);
  EXPECT_LE(kxtest::Distance(r.x, Ramp(8)), 1e-6) << kxtest::Show(r.x);
}
