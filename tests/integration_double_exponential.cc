// Double-exponential integration: closed forms on the three maps, honesty of
// the error estimate, the distance argument, bad input and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "KxDoubleExponentialIntegration.hh"
#include "KxTestSupport.hh"

using kxtest::eps;

namespace {

const char* const kOrigin = "KxDoubleExponentialIntegration::Integrate()";
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kPi = 3.141592653589793;

struct Case {
  const char* name;
  std::function<double(double)> f;
  double a, b, exact;
};

// Closed forms: smooth, endpoint singularities of power and log kind, and the
// two kinds of infinite range.
const Case kCases[] = {
    {"e^x", [](double x) { return std::exp(x); }, 0, 1, std::exp(1.0) - 1.0},
    {"1/(1+x^2) on [-1, 2]", [](double x) { return 1.0 / (1.0 + x * x); }, -1, 2,
     std::atan(2.0) + kPi / 4.0},
    {"cos 10x", [](double x) { return std::cos(10.0 * x); }, 0, 1, std::sin(10.0) / 10.0},
    {"x^-1/2", [](double x) { return 1.0 / std::sqrt(x); }, 0, 1, 2.0},
    {"x^-0.9", [](double x) { return std::pow(x, -0.9); }, 0, 1, 10.0},
    {"ln x", [](double x) { return std::log(x); }, 0, 1, -1.0},
    {"x^-1/2 ln x", [](double x) { return std::log(x) / std::sqrt(x); }, 0, 1, -4.0},
    {"x^-0.9 ln(1/x)", [](double x) { return -std::pow(x, -0.9) * std::log(x); }, 0, 1, 100.0},
    {"sqrt(1-x^2)", [](double x) { return std::sqrt((1.0 - x) * (1.0 + x)); }, -1, 1, kPi / 2.0},
    {"e^-x on [0, inf)", [](double x) { return std::exp(-x); }, 0, kInf, 1.0},
    {"x^2 e^-x on [1, inf)", [](double x) { return x * x * std::exp(-x); }, 1, kInf,
     5.0 / std::exp(1.0)},
    {"1/x^2 on [1, inf)", [](double x) { return 1.0 / (x * x); }, 1, kInf, 1.0},
    {"1/(sqrt x (1+x)) on [0, inf)", [](double x) { return 1.0 / (std::sqrt(x) * (1.0 + x)); }, 0,
     kInf, kPi},
    {"ln x/(1+x^2) on [0, inf)", [](double x) { return std::log(x) / (1.0 + x * x); }, 0, kInf,
     0.0},
    {"e^x on (-inf, 0]", [](double x) { return std::exp(x); }, -kInf, 0, 1.0},
    {"e^-x^2 on (-inf, inf)", [](double x) { return std::exp(-x * x); }, -kInf, kInf,
     std::sqrt(kPi)},
    {"1/(1+x^2) on (-inf, inf)", [](double x) { return 1.0 / (1.0 + x * x); }, -kInf, kInf, kPi},
    {"1/cosh x on (-inf, inf)", [](double x) { return 1.0 / std::cosh(x); }, -kInf, kInf, kPi},
};

// Converged, within the cap, and honest: true error <= estimate <= tolerance.
void ExpectHonest(const KxIntegrationResult& r, double exact, double absTol, double relTol,
                  int maxCalls) {
  EXPECT_EQ(r.status, KxIntegrationStatus::Converged);
  EXPECT_LE(std::fabs(r.value - exact), r.error) << "value " << r.value << " exact " << exact;
  EXPECT_LE(r.error, std::max(absTol, relTol * std::fabs(r.value)));
  EXPECT_GT(r.calls, 0);
  EXPECT_LE(r.calls, maxCalls);
}

TEST(DoubleExponentialIntegration, ClosedFormsAreMetHonestlyAtEveryTolerance) {
  kxtest::ReportRecorder recorder;
  for (double tol : {1e-4, 1e-8, 1e-12})
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + " tol " + std::to_string(tol));
      KxDoubleExponentialIntegration integration(tol, tol);
      ExpectHonest(integration.Integrate(c.f, c.a, c.b), c.exact, tol, tol, 100000);
    }
  EXPECT_EQ(recorder.size(), 0u);
}

TEST(DoubleExponentialIntegration, ReversedLimitsNegateAndEqualLimitsGiveZeroWithoutCalls) {
  KxDoubleExponentialIntegration integration(0.0, 1e-10);
  int calls = 0;
  auto f = [&calls](double x) {
    ++calls;
    return std::exp(-x * x);
  };
  for (const auto& ab : {std::pair<double, double>{0.0, 1.0}, {0.0, kInf}, {-kInf, kInf}}) {
    const KxIntegrationResult forward = integration.Integrate(f, ab.first, ab.second);
    const KxIntegrationResult backward = integration.Integrate(f, ab.second, ab.first);
    EXPECT_EQ(backward.value, -forward.value);
    EXPECT_EQ(backward.calls, forward.calls);
  }
  calls = 0;
  const KxIntegrationResult zero = integration.Integrate(f, 2.0, 2.0);
  EXPECT_EQ(zero.value, 0.0);
  EXPECT_EQ(zero.calls, 0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(zero.status, KxIntegrationStatus::Converged);
}

// The limits are never sampled, on any map, with one argument; with two the
// distance is positive and matches x wherever x is not rounded onto the limit.
TEST(DoubleExponentialIntegration, LimitsAreNeverSampledAndTheDistanceIsExact) {
  KxDoubleExponentialIntegration integration(0.0, 1e-12);
  for (const auto& ab : {std::pair<double, double>{1.0, 3.0}, {1.0, kInf}, {-kInf, -2.0}}) {
    SCOPED_TRACE(ab.first);
    const double a = ab.first, b = ab.second;
    bool onLimit = false;
    integration.Integrate(
        [&](double x) {
          onLimit = onLimit || !(x > a && x < b);
          return std::exp(-std::fabs(x));
        },
        a, b);
    EXPECT_FALSE(onLimit);
    bool badDistance = false;
    integration.Integrate(
        [&](double x, double d) {
          const double nearer =
              std::min(std::isfinite(a) ? x - a : kInf, std::isfinite(b) ? b - x : kInf);
          badDistance = badDistance || !(d > 0.0) ||
                        (nearer > 0.0 &&
                         std::fabs(d - nearer) > 4.0 * eps * std::max(std::fabs(a), std::fabs(x)) &&
                         std::isfinite(nearer));
          return std::exp(-std::fabs(x));
        },
        a, b);
    EXPECT_FALSE(badDistance);
  }
}

// 1/sqrt(1 - x) near 1: with x alone the nodes stop where x rounds to 1, so
// about 2e-8 of the integral is out of reach, and the estimate must say so;
// with the distance the integral is met to rounding.
TEST(DoubleExponentialIntegration, DistanceArgumentReachesASingularUpperLimit) {
  kxtest::ReportRecorder recorder;
  KxDoubleExponentialIntegration integration(0.0, 1e-14);
  const KxIntegrationResult plain =
      integration.Integrate([](double x) { return 1.0 / std::sqrt(1.0 - x); }, 0.0, 1.0);
  EXPECT_NE(plain.status, KxIntegrationStatus::Converged);
  EXPECT_LE(std::fabs(plain.value - 2.0), plain.error);
  EXPECT_EQ(recorder.size(), 1u);
  recorder.clear();
  const KxIntegrationResult exact = integration.Integrate(
      [](double x, double d) { return 1.0 / std::sqrt(x > 0.5 ? d : 1.0 - x); }, 0.0, 1.0);
  ExpectHonest(exact, 2.0, 0.0, 1e-14, 100000);
  EXPECT_EQ(recorder.size(), 0u);
  // The same at a limit far from 0, and with the singularity at the lower limit.
  const KxIntegrationResult shifted = integration.Integrate(
      [](double x, double d) { return std::pow(x < 101.0 ? d : x - 100.0, -0.75); }, 100.0, 102.0);
  ExpectHonest(shifted, 4.0 * std::pow(2.0, 0.25), 0.0, 1e-14, 100000);
}

TEST(DoubleExponentialIntegration, BadInputIsRefusedWithoutCallsAndWithOneReport) {
  struct Bad {
    const char* name;
    double absTol, relTol;
    int maxCalls;
    double a, b;
    const char* message;
  };
  const char* tolerances = "Invalid tolerances: both must be >= 0 and not both 0";
  const Bad cases[] = {
      {"NaN tolerance", kNaN, 1e-8, 1000, 0, 1, tolerances},
      {"negative tolerance", 1e-8, -1.0, 1000, 0, 1, tolerances},
      {"both zero", 0.0, 0.0, 1000, 0, 1, tolerances},
      {"NaN limit", 0.0, 1e-8, 1000, kNaN, 1, "Invalid limits: NaN"},
      {"NaN upper limit", 0.0, 1e-8, 1000, 0, kNaN, "Invalid limits: NaN"},
      {"maxCalls 12", 0.0, 1e-8, 12, 0, 1, "Invalid maxCalls: below the 13 nodes of level 0"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    kxtest::ReportRecorder recorder;
    int calls = 0;
    KxDoubleExponentialIntegration integration(c.absTol, c.relTol, c.maxCalls);
    const KxIntegrationResult r = integration.Integrate(
        [&calls](double x) {
          ++calls;
          return x;
        },
        c.a, c.b);
    EXPECT_EQ(r.status, KxIntegrationStatus::BadInput);
    EXPECT_TRUE(std::isnan(r.value));
    EXPECT_EQ(r.calls, 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(recorder.size(), 1u);
    EXPECT_EQ(recorder.count(kOrigin, "InvalidCall", c.message), 1u);
  }
}

TEST(DoubleExponentialIntegration, FailuresReportOnceAndStayHonest) {
  kxtest::ReportRecorder recorder;
  // Too few calls for the tolerance: the last sum, its error, no more calls than allowed.
  {
    KxDoubleExponentialIntegration integration(0.0, 1e-12, 40);
    const KxIntegrationResult r =
        integration.Integrate([](double x) { return std::cos(30.0 * x); }, 0.0, 1.0);
    EXPECT_EQ(r.status, KxIntegrationStatus::CallLimit);
    EXPECT_LE(r.calls, 40);
    EXPECT_LE(std::fabs(r.value - std::sin(30.0) / 30.0), r.error);
    EXPECT_EQ(recorder.count(kOrigin, "Error", "Call limit reached before the tolerance was met"),
              1u);
  }
  recorder.clear();
  // A NaN sample.
  {
    KxDoubleExponentialIntegration integration(0.0, 1e-10);
    const KxIntegrationResult r =
        integration.Integrate([](double x) { return std::sqrt(x - 0.5); }, 0.0, 1.0);
    EXPECT_EQ(r.status, KxIntegrationStatus::NotFinite);
    EXPECT_TRUE(std::isnan(r.value));
    EXPECT_EQ(r.error, kInf);
    EXPECT_EQ(recorder.count(kOrigin, "Error", "Integrand is not finite at a node"), 1u);
  }
  recorder.clear();
  // An integral of 2.1e307 at a tolerance finer levels cannot reach before
  // their sums (about the integral over the step) overflow: never Converged
  // with an infinite value; the last level stands.
  {
    KxDoubleExponentialIntegration integration(0.0, 1e-300);
    const double exact = 2.9e101 * 1.2e103 * 0.6e103;
    const KxIntegrationResult r =
        integration.Integrate([](double x) { return 2.9e101 * x; }, 0.0, 1.2e103);
    EXPECT_EQ(r.status, KxIntegrationStatus::Roundoff);
    EXPECT_LE(std::fabs(r.value - exact), r.error);
    EXPECT_LE(r.error, 1e-9 * exact);
    EXPECT_EQ(recorder.count(kOrigin, "Error",
                             "Rounding error or an unbounded end tail prevents the tolerance"),
              1u);
  }
  recorder.clear();
  // Not integrable: 1/x on [0, 1] never converges, and never claims to.
  {
    KxDoubleExponentialIntegration integration(0.0, 1e-8);
    const KxIntegrationResult r = integration.Integrate([](double x) { return 1.0 / x; }, 0.0, 1.0);
    EXPECT_NE(r.status, KxIntegrationStatus::Converged);
    EXPECT_EQ(recorder.size(), 1u);
  }
}

// Integrands outside the rule's domain (an interior singularity or peak): the
// level sums wander, and two of them may agree by chance. Whatever the status,
// a Converged result must hold its error.
TEST(DoubleExponentialIntegration, ChanceAgreementOfWanderingLevelsIsNotConvergence) {
  kxtest::ReportRecorder recorder;
  const Case cases[] = {
      {"|x-1/3|^-1/2", [](double x) { return 1.0 / std::sqrt(std::fabs(x - 1.0 / 3.0)); }, 0, 1,
       2.0 * (std::sqrt(1.0 / 3.0) + std::sqrt(2.0 / 3.0))},
      {"sech^6 peak", [](double x) { return std::pow(1.0 / std::cosh(1000.0 * (x - 0.6)), 6); }, 0,
       1, 16.0 / 15.0 / 1000.0},
  };
  size_t failures = 0;
  for (const Case& c : cases)
    for (double tol : {3e-3, 1e-3, 1e-4, 1e-6, 1e-8}) {
      SCOPED_TRACE(std::string(c.name) + " tol " + std::to_string(tol));
      KxDoubleExponentialIntegration integration(0.0, tol);
      const KxIntegrationResult r = integration.Integrate(c.f, c.a, c.b);
      if (r.status == KxIntegrationStatus::Converged)
        EXPECT_LE(std::fabs(r.value - c.exact), r.error) << "value " << r.value;
      else
        ++failures;
    }
  EXPECT_EQ(recorder.size(), failures);
}

TEST(DoubleExponentialIntegration, MovedObjectKeepsItsSettingsAndTables) {
  KxDoubleExponentialIntegration first(1e-9, 1e-11, 5000);
  const KxIntegrationResult before =
      first.Integrate([](double x) { return std::log(x); }, 0.0, 1.0);
  KxDoubleExponentialIntegration second(std::move(first));
  EXPECT_EQ(second.GetAbsTolerance(), 1e-9);
  EXPECT_EQ(second.GetRelTolerance(), 1e-11);
  EXPECT_EQ(second.GetMaxCalls(), 5000);
  const KxIntegrationResult after =
      second.Integrate([](double x) { return std::log(x); }, 0.0, 1.0);
  EXPECT_EQ(after.value, before.value);
  EXPECT_EQ(after.calls, before.calls);
  static_assert(std::is_nothrow_move_constructible<KxDoubleExponentialIntegration>::value, "");
  static_assert(!std::is_copy_constructible<KxDoubleExponentialIntegration>::value, "");
}

// Every kind of callable reaches the same loop: a function named or by
// pointer, a stateful or mutable one (called exactly as often as reported),
// a temporary, a std::function and one returning float.
double Cube(double x) {
  return x * x * x;
}

struct CountingCube {
  int calls = 0;
  double operator()(double x) {
    ++calls;
    return x * x * x;
  }
};

TEST(DoubleExponentialIntegration, EveryKindOfCallableGivesTheSameResult) {
  const KxDoubleExponentialIntegration integration(0.0, 1e-12);
  const KxIntegrationResult reference =
      integration.Integrate([](double x) { return x * x * x; }, 0.0, 2.0);
  ASSERT_EQ(reference.status, KxIntegrationStatus::Converged);
  EXPECT_NEAR(reference.value, 4.0, 4.0 * 1e-12);

  CountingCube counting;
  int mutableCalls = 0;
  auto mutableCube = [mutableCalls](double x) mutable {
    ++mutableCalls;
    return x * x * x;
  };
  const std::function<double(double)> wrapped = Cube;
  double (*pointer)(double) = &Cube;
  const KxIntegrationResult results[] = {
      integration.Integrate(Cube, 0.0, 2.0),           integration.Integrate(pointer, 0.0, 2.0),
      integration.Integrate(counting, 0.0, 2.0),       integration.Integrate(mutableCube, 0.0, 2.0),
      integration.Integrate(CountingCube{}, 0.0, 2.0), integration.Integrate(wrapped, 0.0, 2.0),
  };
  for (const KxIntegrationResult& r : results) {
    EXPECT_EQ(r.value, reference.value);
    EXPECT_EQ(r.error, reference.error);
    EXPECT_EQ(r.calls, reference.calls);
  }
  EXPECT_EQ(counting.calls, reference.calls);

  // A float result is widened, not truncated to an integer or refused.
  const KxIntegrationResult single =
      integration.Integrate([](double x) { return static_cast<float>(x * x * x); }, 0.0, 2.0);
  EXPECT_NEAR(single.value, 4.0, 1e-5);
}

}  // namespace
