// Downhill simplex minimiser: starting simplex, trial points, convergence
// test, the documented iterations on a quadratic, call counts, the two passes,
// non-finite targets, and ownership by a target that minimises itself.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KxPoints.hh"
#include "KxSimplexDownhill.hh"
#include "KxTestSupport.hh"

using kxtest::eps;
using Point = std::vector<double>;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Counts every call and keeps the first kKept points and values.
class Recorder {
 public:
  explicit Recorder(std::function<double(const Point&)> f) : fFunction(std::move(f)) {}
  double slope_fitting_function(Point p) {
    const double h = fFunction(p);
    if (points.size() < kKept) {
      points.push_back(p);
      values.push_back(h);
    }
    ++calls;
    return h;
  }
  static constexpr size_t kKept = 64;
  std::vector<Point> points;
  std::vector<double> values;
  long calls = 0;

 private:
  std::function<double(const Point&)> fFunction;
};

using Minimiser = KxSimplexDownhill<Recorder>;

// (p0 - 3)^2 + (p1 + 1)^2 + 1, minimum 1 at (3, -1).
double Quadratic(const Point& p) {
  return (p[0] - 3) * (p[0] - 3) + (p[1] + 1) * (p[1] + 1) + 1;
}

}  // namespace

TEST(SimplexDownhill, StartingSimplexAndTrialPoints) {
  struct Case {
    int n;
    std::vector<Point> simplex;
  };
  const Case cases[] = {{1, {{1}, {1}}},
                        {2, {{1, 0}, {0, 1}, {1, 1}}},
                        {3, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Recorder target([](const Point&) { return 1.0; });
    Minimiser m(&target, c.n);
    m.initialize();
    EXPECT_EQ(target.calls, 0);
    m.calHeights();
    EXPECT_EQ(target.points, c.simplex);
  }

  Recorder target(&Quadratic);
  Minimiser m(&target, 2);
  m.initialize();
  // Vertices (1, 0) and (1, 1) without (0, 1); each coordinate over N first.
  EXPECT_EQ(m.calCentroid(1), Point({1.0, 0.5}));
  EXPECT_EQ(m.calCentroid(-1), Point({1.0, 1.0}));  // no vertex left out
  // Coefficients 2, 2 and 0.5 for reflection, expansion and contraction.
  EXPECT_EQ(m.getReflectionPoint({0, 1}, {1, 0.5}), Point({3, -0.5}));
  EXPECT_EQ(m.getExpansionPoint({3, -0.5}, {1, 0.5}), Point({5, -1.5}));
  EXPECT_EQ(m.getContractionPoint({1, 1}, {3, -0.75}), Point({2, 0.125}));
  EXPECT_EQ(target.calls, 0);
}

TEST(SimplexDownhill, ConvergenceTestIsRelativeToTheMeanMagnitude) {
  const double u = std::ldexp(1.0, -52);
  struct Case {
    const char* name;
    Point heights;
    bool good;
  };
  const Case cases[] = {
      {"equal", {1, 1, 1}, true},
      {"rel 2/3 eps", {1 - u, 1, 1 + u}, true},
      {"rel 4/3 eps", {1 - 2 * u, 1, 1 + 2 * u}, false},
      {"negative mean, wide spread", {5, 6, -20}, false},
      {"negative mean, equal", {-3, -3, -3}, true},
      {"negative mean, rel 2/3 eps", {-1 - u, -1, -1 + u}, true},
      {"negative mean, rel 4/3 eps", {-1 - 2 * u, -1, -1 + 2 * u}, false},
      {"all zero: rel NaN", {0, 0, 0}, false},
      {"zero mean: rel infinite", {-1, 0, 1}, false},
      {"one NaN", {1, kNaN, 1}, false},
      {"all infinite: rel NaN", {kInf, kInf, kInf}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder target(
        [&c](const Point& p) { return c.heights[p[0] == 1 ? (p[1] == 1 ? 2 : 0) : 1]; });
    Minimiser m(&target, 2);
    m.initialize();
    m.calHeights();
    EXPECT_EQ(m.isItGoodEnough(), c.good);
  }
  Recorder target(&Quadratic);
  Minimiser m(&target, 2);
  EXPECT_FALSE(m.isItGoodEnough());  // no simplex yet
}

TEST(SimplexDownhill, NegativeHeightsAreNotAcceptedAtTheStart) {
  // Minimum -10 at (3, -1): the starting heights -5, 3, -2 (and -5, 3, -5 in
  // the second pass) have a negative mean; their spread must not pass as
  // converged, which stopped both passes after 6 calls at -7/3. The moves
  // still treat 0 as a floor for the next-worst height, so on negative
  // heights the search is poor and runs to the iteration limit, but it goes
  // below every starting height.
  Recorder target([](const Point& p) { return Quadratic(p) - 11; });
  Minimiser m(&target, 2);
  const double value = m.GetMinimum();
  EXPECT_GT(target.calls, 6);
  EXPECT_LT(value, -5);
  EXPECT_GE(value, -10);
}

TEST(SimplexDownhill, HeightsOfOneSignGiveTheBitsOfTheSignedMeanTest) {
  // Calls, best point and mean height recorded with the signed-mean test by
  // tools/simplex_positive_heights.cc: on heights >= 0, as in the tail fit,
  // dividing by |mean| changes nothing. The targets are the quadratic and
  // least-squares lines through 2.5 - 3t, exact (minimum 0) and wiggled.
  struct Case {
    int kind;
    long calls;
    Point x;
    double mean;
  };
  const Case cases[] = {
      {0, 754, {0x1.8000001976f3p+1, -0x1.ffffff2f2ea16p-1}, 0x1.0000000000003p+0},
      {1, 99979, {0x1.4p+1, 0x1.8p+1}, 0x0p+0},
      {2, 50654, {0x1.41df51fbc78f4p+1, 0x1.81bd4b08758c2p+1}, 0x1.6d1f438028264p-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Recorder target([&c](const Point& p) {
      if (c.kind == 0) return Quadratic(p);
      const double wiggle = c.kind == 1 ? 0.0 : 0.05;
      double s = 0.0;
      for (int i = 0; i < 20; ++i) {
        const double t = 0.1 * i;
        const double r = 2.5 - 3.0 * t + wiggle * std::sin(7.0 * t) - (p[0] - p[1] * t);
        s += r * r;
      }
      return s;
    });
    Minimiser m(&target, 2);
    const double mean = m.GetMinimum();
    EXPECT_EQ(m.GetMinimumPoint(), c.x) << kxtest::Show(m.GetMinimumPoint());
    EXPECT_EQ(mean, c.mean);
    EXPECT_EQ(target.calls, c.calls);
  }
}

TEST(SimplexDownhill, FirstTwoIterationsOnTheQuadratic) {
  Recorder target(&Quadratic);
  Minimiser m(&target, 2);
  m.GetMinimum();
  // Iteration 1: worst vertex 1, centroid (1, 0.5), reflection accepted and
  // expanded (5.25 <= best 6 although above the reflection's 1.25).
  // Iteration 2: worst vertex 2, reflection 441/16 above the worst 9,
  // contraction towards the old worst vertex accepted.
  const std::vector<std::pair<Point, double>> expected = {{{1, 0}, 6},
                                                          {{0, 1}, 14},
                                                          {{1, 1}, 9},
                                                          {{3, -0.5}, 1.25},
                                                          {{5, -1.5}, 5.25},
                                                          {{1, 0}, 6},
                                                          {{5, -1.5}, 5.25},
                                                          {{1, 1}, 9},
                                                          {{7, -4.25}, 441.0 / 16},
                                                          {{2, 0.125}, 209.0 / 64},
                                                          {{1, 0}, 6},
                                                          {{5, -1.5}, 5.25},
                                                          {{2, 0.125}, 209.0 / 64}};
  ASSERT_GE(target.points.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(target.points[i], expected[i].first) << kxtest::Show(target.points[i]);
    EXPECT_EQ(target.values[i], expected[i].second);
  }
}

TEST(SimplexDownhill, EachMoveOfOneIteration) {
  // Scripted heights at the starting vertices and the trial points (100
  // elsewhere); the calls of the first iteration and the next heights show
  // which move was taken.
  struct Case {
    const char* name;
    std::vector<std::pair<Point, double>> values;
    std::vector<Point> calls;
  };
  const Case cases[] = {
      {"expansion above the best: the reflection is kept",
       {{{1, 0}, 6}, {{0, 1}, 14}, {{1, 1}, 9}, {{3, -0.5}, 1.25}, {{5, -1.5}, 7}},
       {{1, 0}, {0, 1}, {1, 1}, {3, -0.5}, {5, -1.5}, {1, 0}, {3, -0.5}, {1, 1}}},
      {"next is a running maximum from 0, so it is never below 0",
       {{{1, 0}, -2}, {{0, 1}, -1}, {{1, 1}, 9}, {{-0.5, -0.5}, -0.5}},
       {{1, 0}, {0, 1}, {1, 1}, {-0.5, -0.5}, {1, 0}, {0, 1}, {-0.5, -0.5}}},
      {"reflection above next but not the worst: contracted from it, equal to worst accepted",
       {{{1, 0}, 1}, {{0, 1}, 2}, {{1, 1}, 5}, {{-0.5, -0.5}, 4}, {{0, 0}, 5}},
       {{1, 0}, {0, 1}, {1, 1}, {-0.5, -0.5}, {0, 0}, {1, 0}, {0, 1}, {0, 0}}},
      {"contraction above the worst: shrink towards the best",
       {{{1, 0}, 1}, {{0, 1}, 2}, {{1, 1}, 5}, {{-0.5, -0.5}, 6}, {{0.75, 0.75}, 7}},
       {{1, 0}, {0, 1}, {1, 1}, {-0.5, -0.5}, {0.75, 0.75}, {1, 0}, {0.5, 0.5}, {1, 0.5}}},
      {"ties for the worst go to the lower index",
       {{{1, 0}, 5}, {{0, 1}, 5}, {{1, 1}, 1}, {{-0.5, 3}, 3}},
       {{1, 0}, {0, 1}, {1, 1}, {-0.5, 3}, {-0.5, 3}, {0, 1}, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder target([&c](const Point& p) {
      for (const auto& v : c.values)
        if (v.first == p) return v.second;
      return 100.0;
    });
    Minimiser m(&target, 2);
    m.GetMinimum();
    ASSERT_GE(target.points.size(), c.calls.size());
    for (size_t i = 0; i < c.calls.size(); ++i)
      EXPECT_EQ(target.points[i], c.calls[i])
          << "call " << i << ": " << kxtest::Show(target.points[i]) << " expected "
          << kxtest::Show(c.calls[i]);
  }
}

TEST(SimplexDownhill, FindsTheMinimumOfTheQuadraticInTwoPasses) {
  Recorder target(&Quadratic);
  Minimiser m(&target, 2);
  const Point point = m.GetMinimumPoint();
  EXPECT_LE(kxtest::Distance(point, {3, -1}), 1e-6) << kxtest::Show(point);
  const long calls = target.calls;
  EXPECT_LT(calls, 2 * 10000 * 5);  // converged, not stopped by the limit

  // The second pass starts from (1, 0), (0, 1) and the first pass's best
  // vertex: the best of the last heights computed before the restart.
  std::vector<Point> all;
  std::vector<double> heights;
  Recorder full([&all, &heights](const Point& p) {
    all.push_back(p);
    heights.push_back(Quadratic(p));
    return heights.back();
  });
  KxSimplexDownhill<Recorder> traced(&full, 2);
  EXPECT_NEAR(traced.GetMinimum(), 1.0, 1e-9);
  size_t restart = 0;
  for (size_t i = 3; i + 2 < all.size(); ++i)
    if (all[i] == Point({1, 0}) && all[i + 1] == Point({0, 1})) {
      EXPECT_EQ(restart, 0u) << "second restart at call " << i;
      restart = i;
    }
  ASSERT_GT(restart, 0u);
  size_t best = restart - 3;
  for (size_t i = restart - 2; i < restart; ++i)
    if (heights[i] < heights[best]) best = i;
  EXPECT_EQ(all[restart + 2], all[best])
      << kxtest::Show(all[restart + 2]) << " vs " << kxtest::Show(all[best]);
  EXPECT_LE(kxtest::Distance(all[best], {3, -1}), 1e-6) << kxtest::Show(all[best]);
}

TEST(SimplexDownhill, FlatTargetPassesAtTheFirstCheckOfEachPass) {
  for (int n : {1, 2, 3, 5}) {
    SCOPED_TRACE(n);
    Recorder target([](const Point&) { return 1.0; });
    Minimiser m(&target, n);
    EXPECT_EQ(m.GetMinimum(), 1.0);
    EXPECT_EQ(target.calls, 2 * (n + 1));
    // Second pass: the unit vectors, then the first pass's best, vertex 0.
    Point first(n, 0.0);
    first[0] = 1.0;
    ASSERT_EQ(target.points.size(), static_cast<size_t>(2 * (n + 1)));
    EXPECT_EQ(target.points[2 * n + 1], first);
    EXPECT_EQ(m.GetMinimumPoint(), first);
    EXPECT_EQ(target.calls, 2 * (n + 1));
  }
}

TEST(SimplexDownhill, BestPointOfTheFirstPassSeedsTheSecond) {
  // Heights 1, 1 - u, 1 - u pass the test at once; the best is vertex 1.
  const double u = std::ldexp(1.0, -52);
  Recorder target([u](const Point& p) { return p[1] == 1 ? 1 - u : 1.0; });
  Minimiser m(&target, 2);
  EXPECT_EQ(m.GetMinimumPoint(), Point({0, 1}));
  const std::vector<Point> expected = {{1, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 1}, {0, 1}};
  EXPECT_EQ(target.points, expected);
}

TEST(SimplexDownhill, UnconvergedTargetsRunBothPassesToTheLimit) {
  // Each iteration: 3 heights, the reflection, and an expansion (0 and
  // infinities compare equal to the best) or a contraction (NaN compares
  // false everywhere and shrinks). 10000 iterations per pass.
  struct Case {
    const char* name;
    double value;
  };
  const Case cases[] = {{"zero", 0.0}, {"NaN", kNaN}, {"+inf", kInf}, {"-inf", -kInf}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder target([&c](const Point&) { return c.value; });
    Minimiser m(&target, 2);
    const double mean = m.GetMinimum();
    EXPECT_EQ(target.calls, 2 * 10000 * 5);
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(mean)) << mean;
    } else {
      EXPECT_EQ(mean, c.value);
    }
    EXPECT_EQ(m.GetMinimumPoint().size(), 2u);
    EXPECT_EQ(target.calls, 2 * 10000 * 5);
  }
}

TEST(SimplexDownhill, NaNPatchesAndPenaltiesOnlySteerTheSearch) {
  // NaN wherever p0 > 4 and a huge penalty below p1 = -3: the minimum of the
  // quadratic lies inside the region where it is priced normally.
  Recorder target([](const Point& p) {
    if (p[0] > 4) return kNaN;
    if (p[1] < -3) return 3.402823466e+38;
    return Quadratic(p);
  });
  Minimiser m(&target, 2);
  const Point point = m.GetMinimumPoint();
  EXPECT_LE(kxtest::Distance(point, {3, -1}), 1e-6) << kxtest::Show(point);
  EXPECT_LE(target.calls, 2 * 10000 * 5);
}

TEST(SimplexDownhill, SearchesAgainOnlyAfterInitOrOnGetMinimum) {
  Recorder target(&Quadratic);
  Minimiser m(&target, 2);
  const Point first = m.GetMinimumPoint();
  const long search = target.calls;
  EXPECT_EQ(m.GetMinimumPoint(), first);
  EXPECT_EQ(target.calls, search);
  m.init();
  EXPECT_EQ(m.GetMinimumPoint(), first);
  EXPECT_EQ(target.calls, 2 * search);
  EXPECT_NEAR(m.GetMinimum(), 1.0, 1e-9);
  EXPECT_EQ(target.calls, 3 * search);
  EXPECT_EQ(m.GetMinimumPoint(), first);
  EXPECT_EQ(target.calls, 3 * search);
}

TEST(SimplexDownhill, NoParametersMeansNoSimplex) {
  for (int n : {0, -1, -5}) {
    SCOPED_TRACE(n);
    Recorder target(&Quadratic);
    Minimiser m(&target, n);
    EXPECT_TRUE(std::isnan(m.GetMinimum()));
    EXPECT_TRUE(m.GetMinimumPoint().empty());
    m.calHeights();
    m.doDownhill();
    EXPECT_FALSE(m.isItGoodEnough());
    EXPECT_TRUE(m.calCentroid(0).empty());
    EXPECT_EQ(target.calls, 0);
  }
}

namespace {

// A target that owns the minimiser of its own fit, as the convergence tester
// does: private objective reached by friendship, a fresh minimiser per fit
// with itself as target and two parameters, the previous one released.
// Fits y = a + k x by least squares.
class LineFit {
 public:
  void Fit(std::vector<double> x, std::vector<double> y) {
    fX = std::move(x);
    fY = std::move(y);
    fMinimizer.reset();
    fMinimizer = std::make_unique<KxSimplexDownhill<LineFit>>(this, 2);
    fParameters = fMinimizer->GetMinimumPoint();
  }
  const Point& Parameters() const { return fParameters; }
  long Calls() const { return fCalls; }

 private:
  friend class KxSimplexDownhill<LineFit>;
  double slope_fitting_function(std::vector<double> q) {
    ++fCalls;
    double sum = 0.0;
    for (size_t i = 0; i < fX.size(); ++i) {
      const double r = fY[i] - (q[0] + q[1] * fX[i]);
      sum += r * r;
    }
    return sum;
  }

  std::vector<double> fX;
  std::vector<double> fY;
  std::unique_ptr<KxSimplexDownhill<LineFit>> fMinimizer;
  Point fParameters;
  long fCalls = 0;
};

}  // namespace

TEST(SimplexDownhill, OwnedByItsTargetAcrossRepeatedFits) {
  // Closed forms: both data sets have slope 3/2 and residual sum 1/6, with
  // intercepts 7/6 and -1/6. The residual floor lets the test converge.
  struct Case {
    std::vector<double> y;
    Point fit;
  };
  const Case cases[] = {{{1, 3, 4}, {7.0 / 6, 1.5}}, {{0, 1, 3}, {-1.0 / 6, 1.5}}};
  LineFit fit;
  for (const Case& c : cases) {
    const long before = fit.Calls();
    fit.Fit({0, 1, 2}, c.y);
    EXPECT_LE(kxtest::Distance(fit.Parameters(), c.fit), 1e-6)
        << kxtest::Show(fit.Parameters()) << " vs " << kxtest::Show(c.fit);
    EXPECT_GT(fit.Calls(), before);
    EXPECT_LT(fit.Calls() - before, 2 * 10000 * 5);
  }
}
