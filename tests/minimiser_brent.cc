// Brent's one-dimensional minimiser: minima with closed forms (smooth, flat,
// kinked, at an end, far from 0), the order of the ends, bad input,
// non-finite values and the call limit.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "KxBrentMinimum.hh"
#include "KxTestSupport.hh"

using kxtest::eps;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const char* const kOrigin = "KxBrentMinimum::Minimize()";

struct Recorder {
  explicit Recorder(std::function<double(double)> f) : fFunction(std::move(f)) {}
  double operator()(double x) {
    xs.push_back(x);
    return fFunction(x);
  }
  int calls() const { return static_cast<int>(xs.size()); }
  std::vector<double> xs;

 private:
  std::function<double(double)> fFunction;
};

double Parabola(double x) {
  return (x - 1) * (x - 1) + 2;
}

}  // namespace

TEST(BrentMinimum, LocatesMinimaWithinTheTolerance) {
  // For a function unimodal on [a, b] the minimiser lies within
  // tolerance (|x| + 1) of x; the value is checked where it is not flat.
  struct Case {
    const char* name;
    std::function<double(double)> f;
    double a, b, xmin, fmin;
  };
  const Case cases[] = {
      {"cos", [](double x) { return std::cos(x); }, 2, 5, M_PI, -1},
      {"exp(x) - 2x", [](double x) { return std::exp(x) - 2 * x; }, -3, 4, M_LN2, 2 - 2 * M_LN2},
      {"quartic, flat", [](double x) { return std::pow(x - 2, 4); }, 0, 5, 2, 0},
      {"kink", [](double x) { return std::fabs(x - 0.3); }, -1, 1, 0.3, 0},
      {"minimum at the left end", [](double x) { return x; }, 1, 2, 1, 1},
      {"minimum at the right end", [](double x) { return -x; }, -3, -1, -1, 1},
      {"far from 0", [](double x) { return (x - 1e6) * (x - 1e6) / 1e12; }, 0, 3e6, 1e6, 0},
      {"near 0, tiny scale", [](double x) { return (x - 1e-12) * (x - 1e-12); }, -1, 1, 1e-12, 0},
  };
  for (double tol : {1e-4, 1e-8}) {
    const KxBrentMinimum brent(tol);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(tol));
      kxtest::ReportRecorder reports;
      Recorder f(c.f);
      const KxMinimum1D r = brent.Minimize(f, c.a, c.b);
      EXPECT_EQ(r.status, KxMinimumStatus::Converged);
      EXPECT_LE(std::fabs(r.x - c.xmin), tol * (std::fabs(r.x) + 1)) << r.x;
      EXPECT_LE(std::fabs(r.value - c.fmin), 2 * tol * (std::fabs(c.fmin) + 1)) << r.value;
      EXPECT_EQ(r.value, c.f(r.x));
      EXPECT_EQ(r.calls, f.calls());
      EXPECT_EQ(reports.size(), 0u);
      for (double x : f.xs) {
        EXPECT_GT(x, std::fmin(c.a, c.b));  // the ends are never evaluated
        EXPECT_LT(x, std::fmax(c.a, c.b));
      }
    }
  }
}

TEST(BrentMinimum, ParabolicStepsAndEnds) {
  const KxBrentMinimum brent(1e-6);
  // A parabola is minimised by its interpolating parabola: far fewer calls
  // than golden section, which needs about 32 for this bracket.
  const KxMinimum1D r = brent.Minimize(Parabola, -10, 10);
  EXPECT_EQ(r.status, KxMinimumStatus::Converged);
  EXPECT_LE(std::fabs(r.x - 1), 2e-6);
  EXPECT_LE(r.calls, 12) << "golden section only?";
  // Ends in either order give the same bits; equal ends give one call.
  const KxMinimum1D reversed = brent.Minimize(Parabola, 10, -10);
  EXPECT_EQ(reversed.x, r.x);
  EXPECT_EQ(reversed.calls, r.calls);
  Recorder f(Parabola);
  const KxMinimum1D point = brent.Minimize(f, 4, 4);
  EXPECT_EQ(point.status, KxMinimumStatus::Converged);
  EXPECT_EQ(point.x, 4);
  EXPECT_EQ(point.value, 11);
  EXPECT_EQ(f.calls(), 1);
  // Tolerance 0 is raised to 4 eps and still terminates.
  const KxMinimum1D tight = KxBrentMinimum(0).Minimize(Parabola, -10, 10);
  EXPECT_EQ(tight.status, KxMinimumStatus::Converged);
  EXPECT_LE(std::fabs(tight.x - 1), 1e-7);
  EXPECT_EQ(tight.value, 2);
}

TEST(BrentMinimum, BadInputMakesNoCallAndOneReport) {
  struct Case {
    const char* name;
    double tolerance;
    int maxCalls;
    double a, b;
    const char* message;
  };
  const Case cases[] = {
      {"NaN end", 1e-8, 100, kNaN, 1, "interval end NaN or infinite"},
      {"infinite end", 1e-8, 100, 0, kInf, "interval end NaN or infinite"},
      {"NaN tolerance", kNaN, 100, 0, 1, "tolerance NaN or negative"},
      {"negative tolerance", -1e-8, 100, 0, 1, "tolerance NaN or negative"},
      {"no calls", 1e-8, 0, 0, 1, "maxCalls below 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kxtest::ReportRecorder reports;
    Recorder f(Parabola);
    const KxMinimum1D r = KxBrentMinimum(c.tolerance, c.maxCalls).Minimize(f, c.a, c.b);
    EXPECT_EQ(r.status, KxMinimumStatus::BadInput);
    EXPECT_EQ(r.calls, 0);
    EXPECT_EQ(f.calls(), 0);
    EXPECT_TRUE(std::isnan(r.x));
    EXPECT_TRUE(std::isnan(r.value));
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.count(kOrigin, "InvalidCall", c.message), 1u);
  }
}

TEST(BrentMinimum, NonFiniteValuesAndTheCallLimit) {
  const KxBrentMinimum brent(1e-8);
  // Undefined below 0.5 (NaN, +inf or -inf there): the search moves away.
  for (double bad : {kNaN, kInf, -kInf}) {
    SCOPED_TRACE(bad);
    kxtest::ReportRecorder reports;
    const KxMinimum1D r =
        brent.Minimize([bad](double x) { return x < 0.5 ? bad : (x - 0.7) * (x - 0.7); }, 0, 1);
    EXPECT_EQ(r.status, KxMinimumStatus::Converged);
    EXPECT_LE(std::fabs(r.x - 0.7), 2e-8);
    EXPECT_EQ(reports.size(), 0u);
  }
  // Never finite: NotFinite with the value as returned.
  {
    kxtest::ReportRecorder reports;
    Recorder f([](double) { return kNaN; });
    const KxMinimum1D r = KxBrentMinimum(1e-8, 200).Minimize(f, 0, 1);
    EXPECT_EQ(r.status, KxMinimumStatus::NotFinite);
    EXPECT_TRUE(std::isnan(r.value));
    EXPECT_LE(r.calls, 200);
    EXPECT_EQ(reports.count(kOrigin, "Error", "no finite value on the interval"), 1u);
    EXPECT_EQ(reports.size(), 1u);
  }
  // The call limit: the best point of the calls made.
  for (int limit : {1, 2, 5}) {
    SCOPED_TRACE(limit);
    kxtest::ReportRecorder reports;
    Recorder f([](double x) { return std::fabs(x - 0.3); });
    const KxMinimum1D r = KxBrentMinimum(1e-12, limit).Minimize(f, -1, 1);
    EXPECT_EQ(r.status, KxMinimumStatus::CallLimit);
    EXPECT_EQ(r.calls, limit);
    EXPECT_EQ(f.calls(), limit);
    double best = kInf;
    for (double x : f.xs) best = std::fmin(best, std::fabs(x - 0.3));
    EXPECT_EQ(r.value, best);
    EXPECT_EQ(
        reports.count(kOrigin, "Error", "call limit of " + std::to_string(limit) + " reached"), 1u);
    EXPECT_EQ(reports.size(), 1u);
  }
}
