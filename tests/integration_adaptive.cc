// Globally adaptive Gauss-Kronrod integration: closed forms, honesty of the
// error estimate, limits and break points, bad input and non-finite values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "KxAdaptiveIntegration.hh"
#include "KxTestSupport.hh"

using kxtest::eps;

namespace {

// Origin expected on the reports of refused and failed integrations; it is compared as a whole
// string, so it must match the library's spelling exactly.
const char* const kOrigin = "KxAdaptiveIntegration::Integrate()";
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kPi = 3.141592653589793;

const KxKronrodRule kRules[] = {KxKronrodRule::GK15, KxKronrodRule::GK21, KxKronrodRule::GK31,
                                KxKronrodRule::GK41, KxKronrodRule::GK51, KxKronrodRule::GK61};
const int kPoints[] = {15, 21, 31, 41, 51, 61};

double Exp(double x) {
  return std::exp(x);
}

// Converged, within the cap, and honest: true error <= estimate <= tolerance.
void ExpectHonest(const KxIntegrationResult& r, double exact, double absTol, double relTol,
                  int maxCalls) {
  EXPECT_EQ(r.status, KxIntegrationStatus::Converged);
  // No slack is added for rounding: the estimate itself has to cover every error in the value.
  EXPECT_LE(std::fabs(r.value - exact), r.error) << "value " << r.value << " exact " << exact;
  // The larger tolerance governs. With absTol 0 and relTol 1e-6, a value of 2 allows an error of
  // 2e-6; with relTol 0 the bound is absTol alone.
  EXPECT_LE(r.error, std::max(absTol, relTol * std::fabs(r.value)));
  EXPECT_GT(r.calls, 0);
  EXPECT_LE(r.calls, maxCalls);
}

// One integral with a known answer. The std::function member lets plain functions and lambdas
// share a table, and either limit may be infinite.
struct Case {
  const char* name;
  std::function<double(double)> f;
  // The exact value is worked out by hand from the integrand. For the narrow peak, 1e-4 is 0.01
  // squared, which gives 100 (atan(0.7/0.01) + atan(0.3/0.01)), the table's atan(70) and atan(30).
  double a, b, exact;
};

// Closed forms: smooth, peaked, oscillatory, endpoint singularities, infinite ranges.
const Case kCases[] = {
    {"e^x", Exp, 0, 1, std::exp(1.0) - 1.0},
    {"narrow peak", [](double x) { return 1.0 / ((x - 0.3) * (x - 0.3) + 1e-4); }, 0, 1,
     100.0 * (std::atan(70.0) + std::atan(30.0))},
    {"cos 40x", [](double x) { return std::cos(40.0 * x); }, 0, 1, std::sin(40.0) / 40.0},
    {"sqrt x", [](double x) { return std::sqrt(x); }, 0, 1, 2.0 / 3.0},
    {"x^-1/2", [](double x) { return 1.0 / std::sqrt(x); }, 0, 1, 2.0},
    {"ln x", [](double x) { return std::log(x); }, 0, 1, -1.0},
    {"x^-0.9 ln(1/x)", [](double x) { return std::pow(x, -0.9) * std::log(1.0 / x); }, 0, 1, 100.0},
    {"sqrt50 e^(-50 pi x^2)",
     [](double x) { return std::sqrt(50.0) * std::exp(-50.0 * kPi * x * x); }, 0, 10, 0.5},
    {"e^-x on [0, inf)", [](double x) { return std::exp(-x); }, 0, kInf, 1.0},
    {"e^x on (-inf, 0]", Exp, -kInf, 0, 1.0},
    {"e^-x^2 on (-inf, inf)", [](double x) { return std::exp(-x * x); }, -kInf, kInf,
     std::sqrt(kPi)},
    {"1/(1+x^2) on (-inf, inf)", [](double x) { return 1.0 / (1.0 + x * x); }, -kInf, kInf, kPi},
    {"1/x^2 on [1, inf)", [](double x) { return 1.0 / (x * x); }, 1, kInf, 1.0},
    {"ln x/(1+100x^2) on [0, inf)", [](double x) { return std::log(x) / (1.0 + 100.0 * x * x); }, 0,
     kInf, -std::log(10.0) * kPi / 20.0},
};

TEST(AdaptiveIntegration, ClosedFormsAreMetHonestlyByEveryRuleAndTolerance) {
  kxtest::ReportRecorder recorder;
  for (int k = 0; k < 6; ++k)
    for (double tol : {1e-3, 1e-6, 1e-10})
      for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " rule " + std::to_string(kPoints[k]) + " tol " +
                     std::to_string(tol));
        KxAdaptiveIntegration integration(0.0, tol, 100000, kRules[k]);
        ExpectHonest(integration.Integrate(c.f, c.a, c.b), c.exact, 0.0, tol, 100000);
      }
  EXPECT_EQ(recorder.size(), 0u);
}

TEST(AdaptiveIntegration, AbsoluteToleranceAlone) {
  // With a relative tolerance of 0, the bound in ExpectHonest reduces to 1e-9 whatever the size of
  // the integral.
  KxAdaptiveIntegration integration(1e-9, 0.0);
  ExpectHonest(integration.Integrate([](double x) { return std::sin(x); }, 0.0, kPi), 2.0, 1e-9,
               0.0, 100000);
}

TEST(AdaptiveIntegration, EachRuleIsExactToDegree3nPlus1InOnePass) {
  // Largest even degree each rule integrates exactly (3n + 1 rounded down to
  // even), far beyond the n-point Gauss rule inside it (2n - 1).
  const int degree[] = {22, 30, 46, 60, 76, 90};
  kxtest::ReportRecorder recorder;  // a cap of one pass may end in CallLimit
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(kPoints[k]);
    const int d = degree[k];
    KxAdaptiveIntegration integration(0.0, 1e-12, kPoints[k], kRules[k]);
    const KxIntegrationResult r =
        integration.Integrate([d](double x) { return std::pow(x, d); }, -1.0, 1.0);
    EXPECT_EQ(r.calls, kPoints[k]);
    EXPECT_NEAR(r.value, 2.0 / (d + 1), 16 * eps);
  }
}

TEST(AdaptiveIntegration, LimitsReversedOrEqual) {
  kxtest::ReportRecorder recorder;
  KxAdaptiveIntegration integration(0.0, 1e-10);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const KxIntegrationResult forward = integration.Integrate(c.f, c.a, c.b);
    const KxIntegrationResult backward = integration.Integrate(c.f, c.b, c.a);
    // Compared exactly, not within a tolerance: swapping the limits may change the sign of the
    // value and nothing else, so error, calls and status have to agree as well.
    EXPECT_EQ(backward.value, -forward.value);
    EXPECT_EQ(backward.error, forward.error);
    EXPECT_EQ(backward.calls, forward.calls);
    EXPECT_EQ(backward.status, forward.status);
  }
  int calls = 0;
  auto counted = [&calls](double x) {
    ++calls;
    return x;
  };
  // Equal limits give 0 without touching the integrand, also when both are the same infinity,
  // where there is no range to map.
  for (double a : {0.5, kInf, -kInf}) {
    const KxIntegrationResult r = integration.Integrate(counted, a, a);
    EXPECT_EQ(r.value, 0.0);
    EXPECT_EQ(r.error, 0.0);
    EXPECT_EQ(r.calls, 0);
    EXPECT_EQ(r.status, KxIntegrationStatus::Converged);
  }
  // The integrand's own counter confirms the zero that the results reported.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(recorder.size(), 0u);
}

// The jump at 0.3 is the only place where this is not smooth, and the integral over [0, 1] is 0.7.
double Step(double x) {
  return x < 0.3 ? 0.0 : 1.0;
}

TEST(AdaptiveIntegration, BreakPointsSplitTheRangeWhereTheIntegrandIsNotSmooth) {
  KxAdaptiveIntegration integration(0.0, 1e-12);
  const double at = 0.3;
  const KxIntegrationResult plain = integration.Integrate(Step, 0.0, 1.0);
  const KxIntegrationResult split = integration.Integrate(Step, 0.0, 1.0, &at, 1);
  ExpectHonest(plain, 0.7, 0.0, 1e-12, 100000);
  ExpectHonest(split, 0.7, 0.0, 1e-12, 100000);
  // One pass on each side, and a probe of at most 20 samples towards the
  // break point from the side where every sample is 0.
  EXPECT_GE(split.calls, 30);
  EXPECT_LE(split.calls, 50);
  EXPECT_LE(std::fabs(split.value - 0.7), 4 * eps);

  // Kinks and a singularity inside, given in any order and repeated; the
  // vector form gives the same bits.
  auto f = [](double x) { return std::fabs(x - 0.25) + 1.0 / std::sqrt(std::fabs(x - 0.6)); };
  const double exact = (0.25 * 0.25 + 0.75 * 0.75) / 2.0 + 2.0 * (std::sqrt(0.6) + std::sqrt(0.4));
  const std::vector<double> points = {0.6, 0.25, 0.6};
  const KxIntegrationResult r = integration.Integrate(f, 0.0, 1.0, points.data(), 3);
  ExpectHonest(r, exact, 0.0, 1e-12, 100000);
  const KxIntegrationResult v = integration.Integrate(f, 0.0, 1.0, points);
  EXPECT_EQ(v.value, r.value);
  EXPECT_EQ(v.error, r.error);
  EXPECT_EQ(v.calls, r.calls);

  // On infinite ranges the break points are mapped with the range.
  auto g = [](double x) { return x < 1.0 ? 0.0 : std::exp(-x); };
  const double one = 1.0;
  ExpectHonest(integration.Integrate(g, 0.0, kInf, &one, 1), std::exp(-1.0), 0.0, 1e-12, 100000);
  ExpectHonest(integration.Integrate(g, kInf, 0.0, &one, 1), -std::exp(-1.0), 0.0, 1e-12, 100000);
  auto h = [](double x) { return std::fabs(x) < 1.0 ? 0.0 : 1.0 / (x * x); };
  const double two[] = {1.0, -1.0};
  ExpectHonest(integration.Integrate(h, -kInf, kInf, two, 2), 2.0, 0.0, 1e-12, 100000);
}

// A probe towards a break point from an all-zero first piece (the rise at
// 0.3 underflows at its outermost node) must leave the calls the later
// pieces' first passes need: at every cap from one pass per piece up, the
// call stays within it; with room it converges.
TEST(AdaptiveIntegration, ProbesLeaveCallsForTheLaterPieces) {
  auto f = [](double x) { return x < 0.3 ? std::exp((x - 0.3) * 1e6) : 1.0; };
  const double points[] = {0.3, 0.6};
  for (int maxCalls : {45, 48, 60, 75, 77, 90}) {
    SCOPED_TRACE(maxCalls);
    int calls = 0;
    kxtest::ReportRecorder recorder;
    KxAdaptiveIntegration integration(0.0, 1e-10, maxCalls);
    const KxIntegrationResult r = integration.Integrate(
        [&](double x) {
          ++calls;
          return f(x);
        },
        0.0, 1.0, points, 2);
    EXPECT_EQ(r.calls, calls);
    EXPECT_LE(r.calls, maxCalls);
    EXPECT_EQ(recorder.size(), r.status == KxIntegrationStatus::Converged ? 0u : 1u);
  }
  KxAdaptiveIntegration integration(0.0, 1e-10);
  ExpectHonest(integration.Integrate(f, 0.0, 1.0, points, 2), 0.7 + 1e-6, 0.0, 1e-10, 100000);
}

TEST(AdaptiveIntegration, AnyCallableIsTakenAndCalledOnlyDuringTheCall) {
  KxAdaptiveIntegration integration(0.0, 1e-12);
  const double exact = std::exp(1.0) - 1.0;
  const KxIntegrationResult byFunction = integration.Integrate(Exp, 0.0, 1.0);
  const KxIntegrationResult byPointer = integration.Integrate(&Exp, 0.0, 1.0);
  double scale = 2.0;
  int calls = 0;
  const KxIntegrationResult byLambda = integration.Integrate(
      [&](double x) {
        ++calls;
        return scale * std::exp(x);
      },
      0.0, 1.0);
  struct Functor {
    // The narrower return type checks that a callable need not return double itself, only
    // something that converts to it.
    float operator()(double x) const { return float(x); }  // result converted to double
  };
  const Functor functor;
  const KxIntegrationResult byFunctor = integration.Integrate(functor, 0.0, 1.0);
  ExpectHonest(byFunction, exact, 0.0, 1e-12, 100000);
  EXPECT_EQ(byPointer.value, byFunction.value);
  // Exact equality holds because doubling is exact in binary floating point. With a purely
  // relative tolerance, samples, sums and bounds all scale by 2, so the bisections are the same.
  EXPECT_EQ(byLambda.value, 2.0 * byFunction.value);
  EXPECT_EQ(byLambda.calls, calls);
  // Rounding each sample to float leaves relative errors of up to about 6e-8, so the result is
  // held to 1e-7 and not to the 1e-12 requested.
  EXPECT_NEAR(byFunctor.value, 0.5, 1e-7);
}

struct BadCase {
  const char* name;
  double absTol, relTol, a, b;
  int maxCalls;
  std::vector<double> points;
  // Kept apart from points.size() so that a row can pass a count that disagrees with the array,
  // such as -1 with one point.
  int nPoints;
};

TEST(AdaptiveIntegration, BadInputIsRefusedWithOneReportAndNoCall) {
  const BadCase cases[] = {
      {"NaN absolute tolerance", kNaN, 1e-6, 0, 1, 1000, {}, 0},
      {"NaN relative tolerance", 0, kNaN, 0, 1, 1000, {}, 0},
      {"negative absolute tolerance", -1e-6, 1e-6, 0, 1, 1000, {}, 0},
      {"negative relative tolerance", 1e-6, -1e-6, 0, 1, 1000, {}, 0},
      {"both tolerances zero", 0, 0, 0, 1, 1000, {}, 0},
      {"NaN lower limit", 0, 1e-6, kNaN, 1, 1000, {}, 0},
      {"NaN upper limit", 0, 1e-6, 0, kNaN, 1000, {}, 0},
      {"maxCalls below one pass", 0, 1e-6, 0, 1, 14, {}, 0},
      {"maxCalls below one pass per piece", 0, 1e-6, 0, 1, 29, {0.5}, 1},
      {"negative maxCalls", 0, 1e-6, 0, 1, -5, {}, 0},
      {"break point outside", 0, 1e-6, 0, 1, 1000, {1.5}, 1},
      {"break point on a limit", 0, 1e-6, 0, 1, 1000, {1.0}, 1},
      {"NaN break point", 0, 1e-6, 0, 1, 1000, {kNaN}, 1},
      {"infinite break point", 0, 1e-6, 0, kInf, 1000, {kInf}, 1},
      {"negative break point count", 0, 1e-6, 0, 1, 1000, {0.5}, -1},
  };
  {
    kxtest::ReportRecorder recorder;
    int calls = 0;
    KxAdaptiveIntegration unknown(0.0, 1e-6, 1000, KxKronrodRule(7));
    const KxIntegrationResult r = unknown.Integrate(
        [&calls](double x) {
          ++calls;
          return x;
        },
        0.0, 1.0);
    EXPECT_EQ(r.status, KxIntegrationStatus::BadInput);
    EXPECT_TRUE(std::isnan(r.value));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(recorder.size(), 1u);
  }
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    kxtest::ReportRecorder recorder;
    int calls = 0;
    KxAdaptiveIntegration integration(c.absTol, c.relTol, c.maxCalls);
    const KxIntegrationResult r = integration.Integrate(
        [&calls](double x) {
          ++calls;
          return x;
        },
        c.a, c.b, c.points.data(), c.nPoints);
    EXPECT_EQ(r.status, KxIntegrationStatus::BadInput);
    EXPECT_TRUE(std::isnan(r.value));
    EXPECT_EQ(r.calls, 0);
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(recorder.size(), 1u);
    EXPECT_EQ(recorder.reports()[0].origin, kOrigin);
    EXPECT_EQ(recorder.reports()[0].code, "InvalidCall");
    EXPECT_EQ(recorder.reports()[0].severity, 0);
  }
  kxtest::ReportRecorder recorder;
  KxAdaptiveIntegration fine(0, 1e-6);
  EXPECT_EQ(fine.Integrate(Exp, 0.0, 1.0, nullptr, 1).status, KxIntegrationStatus::BadInput);
  EXPECT_EQ(recorder.size(), 1u);
}

TEST(AdaptiveIntegration, SingularityOnANodeIsStepped) {
  // 1/sqrt|x - c| with c on the centre node of the first pass, and on another
  // Kronrod node of it: the infinite sample is bisected away.
  const double nodes[] = {0.5, 0.5 - 0.5 * 0.9491079123427585};
  // On [0, 1] the centre node is 0.5 and the other one about 0.0254. The integrand divides by zero
  // there, so the first pass meets an infinite sample.
  for (double c : nodes) {
    SCOPED_TRACE(c);
    kxtest::ReportRecorder recorder;
    KxAdaptiveIntegration integration(0.0, 1e-6);
    const KxIntegrationResult r = integration.Integrate(
        [c](double x) { return 1.0 / std::sqrt(std::fabs(x - c)); }, 0.0, 1.0);
    // Integrating 1/sqrt|x - c| on both sides of c gives 2 (sqrt(c) + sqrt(1 - c)), about 2.828
    // for c = 0.5.
    ExpectHonest(r, 2.0 * (std::sqrt(c) + std::sqrt(1.0 - c)), 0.0, 1e-6, 100000);
    EXPECT_EQ(recorder.size(), 0u);
  }
}

TEST(AdaptiveIntegration, SingleBadSamplesAreSteppedButANaNRegionIsNotFinite) {
  {
    kxtest::ReportRecorder recorder;
    int calls = 0;
    KxAdaptiveIntegration integration(0.0, 1e-10);
    const KxIntegrationResult r = integration.Integrate(
        [&calls](double x) { return ++calls == 4 ? kNaN : std::exp(x); }, 0.0, 1.0);
    // Only the fourth call returns NaN. The counter has moved on when the halves are sampled, so
    // the fresh samples are good and full accuracy is still due.
    ExpectHonest(r, std::exp(1.0) - 1.0, 0.0, 1e-10, 100000);
    EXPECT_EQ(recorder.size(), 0u);
  }
  {
    // One huge finite sample: its piece is bisected away, and the running sums
    // that added and removed 1e270 must not decide convergence.
    kxtest::ReportRecorder recorder;
    int calls = 0;
    KxAdaptiveIntegration integration(0.0, 1e-10);
    const KxIntegrationResult r = integration.Integrate(
        [&calls](double x) { return ++calls == 4 ? 1e270 : std::exp(x); }, 0.0, 1.0);
    // If 1e270 stayed in a running sum, subtracting it later would leave rounding residue far
    // larger than the integral, or wipe out the other pieces' share. The result has to be as
    // honest as without it.
    ExpectHonest(r, std::exp(1.0) - 1.0, 0.0, 1e-10, 100000);
    EXPECT_EQ(recorder.size(), 0u);
  }
  {
    // A divergent integrand with one sample of 8e269: removing that piece
    // cancels the running sums, which must not then pass for convergence.
    kxtest::ReportRecorder recorder;
    long calls = 0;
    // The break point gives two starting pieces of 31 samples each. The integrand's counter starts
    // at 0, so the odd sample is the 178th call, in the sixth pass (calls 156 to 186), when
    // bisection is already under way.
    KxAdaptiveIntegration integration(0.0, 1e-6, 10032, KxKronrodRule::GK31);
    const double half = 0.5;
    const KxIntegrationResult r = integration.Integrate(
        [&calls](double x) { return calls++ == 177 ? 7.924417967034979e269 : x + x * x; }, 0.0,
        kInf, &half, 1);
    // x + x^2 has no finite integral on [0, inf), so any failure status will do; only a claim of
    // convergence is wrong.
    EXPECT_NE(r.status, KxIntegrationStatus::Converged);
    EXPECT_LE(r.calls, 10032);
    EXPECT_EQ(recorder.size(), 1u);
  }
  const std::function<double(double)> bad[] = {
      [](double x) { return x < 0.5 ? 1.0 : kNaN; }, [](double) { return kNaN; },
      [](double) { return -kInf; },
      [](double x) { return 1e308 * (1.0 + x); },  // finite samples, overflowing sums
  };
  for (const auto& f : bad) {
    kxtest::ReportRecorder recorder;
    KxAdaptiveIntegration integration(0.0, 1e-10, 5000);
    const KxIntegrationResult r = integration.Integrate(f, 0.0, 1.0);
    // Bisection can narrow a region of bad samples but not remove it, so the outcome has to be
    // NotFinite and not merely a spent call cap.
    EXPECT_EQ(r.status, KxIntegrationStatus::NotFinite);
    EXPECT_TRUE(std::isnan(r.value));
    EXPECT_LE(r.calls, 5000);
    ASSERT_EQ(recorder.size(), 1u);
    EXPECT_EQ(recorder.reports()[0].origin, kOrigin);
    // Failures met while integrating carry the code Error, whereas refused arguments carry
    // InvalidCall.
    EXPECT_EQ(recorder.reports()[0].code, "Error");
  }
}

TEST(AdaptiveIntegration, FailuresStopWithinTheCapAndReportOnce) {
  struct Failure {
    const char* name;
    std::function<double(double)> f;
    double relTol;
    int maxCalls;
    KxIntegrationStatus status;
  };
  // Each row is meant to stop for its own reason. cos(1e4 x) has about 1590 periods on [0, 1], too
  // many for 500 samples; 1e-18 lies below double precision; and 1/x diverges at 0.
  const Failure failures[] = {
      {"fast oscillation, few calls", [](double x) { return std::cos(1e4 * x); }, 1e-10, 500,
       KxIntegrationStatus::CallLimit},
      {"tolerance below rounding", Exp, 1e-18, 100000, KxIntegrationStatus::Roundoff},
      {"non-integrable 1/x", [](double x) { return 1.0 / x; }, 1e-10, 100000,
       KxIntegrationStatus::Roundoff},
  };
  for (const Failure& c : failures) {
    SCOPED_TRACE(c.name);
    kxtest::ReportRecorder recorder;
    int calls = 0;
    KxAdaptiveIntegration integration(0.0, c.relTol, c.maxCalls);
    const KxIntegrationResult r = integration.Integrate(
        [&](double x) {
          ++calls;
          return c.f(x);
        },
        0.0, 1.0);
    EXPECT_EQ(r.status, c.status);
    // The reported count has to match the integrand's own counter on failure as well, since
    // callers may use it to account for cost.
    EXPECT_EQ(r.calls, calls);
    EXPECT_LE(r.calls, c.maxCalls);
    // A failed run must still show an error above the tolerance, so the estimate agrees with the
    // status.
    EXPECT_GT(r.error, c.relTol * std::fabs(r.value));
    ASSERT_EQ(recorder.size(), 1u);
    EXPECT_EQ(recorder.reports()[0].origin, kOrigin);
    EXPECT_EQ(recorder.reports()[0].code, "Error");
  }
}

// Out of calls before any sum was accepted, the best value still carries an
// error that covers it: the pieces are screened as for an accepted sum (a
// kink inside a piece, where K and G agree by accident).
TEST(AdaptiveIntegration, TheErrorOfAFailedCallCoversItsValue) {
  kxtest::ReportRecorder recorder;
  const double c = 0.17129954232325334, p = 1.3343283056175892;
  const double exact = (std::pow(c, p + 1) + std::pow(1 - c, p + 1)) / (p + 1);
  for (int maxCalls : {45, 75, 105}) {
    SCOPED_TRACE(maxCalls);
    KxAdaptiveIntegration integration(0.0, 1e-12, maxCalls);
    const KxIntegrationResult r =
        integration.Integrate([&](double x) { return std::pow(std::fabs(x - c), p); }, 0.0, 1.0);
    EXPECT_EQ(r.status, KxIntegrationStatus::CallLimit);
    EXPECT_LE(std::fabs(r.value - exact), r.error);
  }
  // A narrow peak at a break point, asked for below the rounding of its
  // nodes: the first pass sees only its far tails on both sides, yet the
  // value must hold all of it or the error say so (exact 1, the tails
  // beyond [0, 1] below 1e-300).
  for (double c : {0.73, 0.5, 0.91}) {
    SCOPED_TRACE(c);
    const double w = 1e-4;
    KxAdaptiveIntegration integration(0.0, 1e-14, 100000);
    const KxIntegrationResult r = integration.Integrate(
        [&](double x) {
          const double z = (x - c) / w;
          return std::exp(-0.5 * z * z) / (w * std::sqrt(2.0 * M_PI));
        },
        0.0, 1.0, std::vector<double>{c});
    EXPECT_LE(std::fabs(r.value - 1.0), r.error)
        << "value " << r.value << " status " << int(r.status);
  }
}

TEST(AdaptiveIntegration, NestedAndConcurrentCallsKeepTheirOwnPieces) {
  // A double integral: the inner integration runs inside the outer one's
  // integrand, on the same thread and with the same object.
  KxAdaptiveIntegration integration(0.0, 1e-12);
  int innerFailures = 0;
  auto outer = [&](double y) {
    const KxIntegrationResult inner = integration.Integrate(
        [y](double x) { return (1.0 + y) * std::exp(x) * std::sqrt(x); }, 0.0, 1.0);
    // Counted here and checked once after the outer call, as the outer integration runs this
    // lambda many times.
    innerFailures += inner.status != KxIntegrationStatus::Converged;
    // This divisor makes a peak about 0.03 wide at y = 0.3. The outer call must therefore bisect
    // while inner calls come and go, and would go wrong if both shared one list of pieces.
    return inner.value / ((y - 0.3) * (y - 0.3) + 1e-3);  // the outer one bisects too
  };
  const KxIntegrationResult whole = integration.Integrate(outer, 0.0, 1.0);
  // The factor (1 + y) comes out of the inner integral, so the double integral is this value times
  // the integral over y alone.
  const KxIntegrationResult alone =
      integration.Integrate([](double x) { return std::exp(x) * std::sqrt(x); }, 0.0, 1.0);
  EXPECT_EQ(innerFailures, 0);
  EXPECT_EQ(whole.status, KxIntegrationStatus::Converged);
  // Integral of (1 + y)/((y - 0.3)^2 + d) over [0, 1].
  const double d = 1e-3, r = std::sqrt(d);
  // Writing 1 + y as 1.3 + (y - 0.3) splits the integral into the arctangent and the logarithm,
  // with 0.49 and 0.09 the squared distances from 0.3 to the limits. The result is about 123.8.
  const double peak =
      1.3 * (std::atan(0.7 / r) + std::atan(0.3 / r)) / r + 0.5 * std::log((0.49 + d) / (0.09 + d));
  // Ten times looser than the tolerance requested, because the errors of the inner and outer
  // integrations add up.
  EXPECT_NEAR(whole.value, alone.value * peak, 1e-11 * whole.value);

  // One object on four threads gives every thread the single-thread bits.
  std::vector<KxIntegrationResult> results(4);
  std::vector<std::thread> threads;
  // Each thread writes only its own element, and the vector is sized beforehand and never grows,
  // so the captured references stay valid.
  for (KxIntegrationResult& r : results)
    threads.emplace_back([&integration, &r] {
      // Repeated so that the threads are likely to overlap inside Integrate.
      for (int i = 0; i < 50; ++i)
        r = integration.Integrate([](double x) { return std::log(x) * std::cos(x); }, 0.0, 1.0);
    });
  // All threads must have finished before results is read below.
  for (std::thread& t : threads) t.join();
  const KxIntegrationResult reference =
      integration.Integrate([](double x) { return std::log(x) * std::cos(x); }, 0.0, 1.0);
  for (const KxIntegrationResult& r : results) {
    // Exact equality: with shared working state, another thread's pieces could change the sum or
    // the number of passes.
    EXPECT_EQ(r.value, reference.value);
    EXPECT_EQ(r.calls, reference.calls);
  }
}

// Each case was Converged with a true error far above its estimate, or
// NotFinite with value NaN. Now: never Converged dishonestly, and Converged
// where a split by hand converges.
struct Finding {
  const char* name;
  std::function<double(double)> f;
  double a, b;
  std::vector<double> points;
  double exact;
  bool mustConverge;
};

double Normal(double x, double sigma) {
  const double z = (x - 0.3) / sigma;
  return std::exp(-0.5 * z * z) / (sigma * std::sqrt(2.0 * kPi));
}

TEST(AdaptiveIntegration, NoConvergedClaimIsWrongOnCommonTraps) {
  std::vector<Finding> cases;
  for (int k = 2; k <= 3; ++k)
    for (double d : {1e-10, 1e-6}) {
      const double exact = (std::pow(d, 1 - k) - std::pow(1 + d, 1 - k)) / (k - 1);
      cases.push_back(
          {"(x+d)^-k", [k, d](double x) { return std::pow(x + d, -k); }, 0, 1, {}, exact, false});
    }
  cases.push_back({"x^-2 on [1e-10, 1]",
                   [](double x) { return 1.0 / (x * x); },
                   1e-10,
                   1,
                   {},
                   1e10 - 1.0,
                   false});
  for (double sigma : {1e-3, 1e-4}) {
    auto g = [sigma](double x) { return Normal(x, sigma); };
    cases.push_back({"peak at a break point, (-inf, inf)", g, -kInf, kInf, {0.3}, 1.0, true});
    cases.push_back({"peak at a break point, [0, 1]", g, 0, 1, {0.3}, 1.0, true});
    cases.push_back({"peak at a break point, [-10, 10]", g, -10, 10, {0.3}, 1.0, true});
  }
  for (double c : {0.15, 0.3, 0.55, 0.6})
    cases.push_back({"1/sqrt|x - c|",
                     [c](double x) { return 1.0 / std::sqrt(std::fabs(x - c)); },
                     0,
                     1,
                     {},
                     2.0 * (std::sqrt(c) + std::sqrt(1.0 - c)),
                     false});
  cases.push_back({"x on [-DBL_MAX, DBL_MAX]",
                   [](double x) { return x; },
                   -std::numeric_limits<double>::max(),
                   std::numeric_limits<double>::max(),
                   {},
                   0.0,
                   true});
  kxtest::ReportRecorder recorder;
  for (double tol : {1e-4, 1e-8, 1e-10})
    for (const Finding& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " tol " + std::to_string(tol));
      KxAdaptiveIntegration integration(0.0, tol);
      const KxIntegrationResult r = integration.Integrate(c.f, c.a, c.b, c.points);
      EXPECT_GE(r.error, 0.0);
      EXPECT_FALSE(std::isnan(r.value));  // the best value found is kept
      if (r.status == KxIntegrationStatus::Converged) {
        // Rounding of the summed pieces is allowed beyond the estimate.
        EXPECT_LE(std::fabs(r.value - c.exact), r.error + 64 * eps * std::fabs(c.exact))
            << "value " << r.value << " exact " << c.exact << " error " << r.error;
      } else {
        EXPECT_FALSE(c.mustConverge) << "status " << int(r.status);
      }
    }
}

TEST(AdaptiveIntegration, ApplyIsOnePassOfTheRule) {
  kxtest::ReportRecorder recorder;
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(kPoints[k]);
    KxAdaptiveIntegration integration(0.0, 1e-10, 100000, kRules[k]);
    int calls = 0;
    auto f = [&calls](double x) {
      ++calls;
      return std::exp(x);
    };
    const KxKronrodEstimate e = integration.Apply(f, 0.0, 1.0);
    EXPECT_EQ(calls, kPoints[k]);
    EXPECT_NEAR(e.value, std::exp(1.0) - 1.0, 8 * eps);
    EXPECT_NEAR(e.absIntegral, std::exp(1.0) - 1.0, 8 * eps);  // f > 0
    // Integral of |e^x - (e - 1)| over [0, 1], split at its kink ln(e - 1).
    const double m = std::exp(1.0) - 1.0, xm = std::log(m);
    const double deviation = (m * xm - (m - 1.0)) + ((std::exp(1.0) - m) - m * (1.0 - xm));
    EXPECT_NEAR(e.absDeviation, deviation, 2e-3);  // the kink limits the rule
    EXPECT_GE(e.error, 0.0);
    EXPECT_LE(e.error, 1e-12);
    // Same bits as Integrate's first pass, reversed limits negate.
    KxAdaptiveIntegration onePass(0.0, 1e-10, kPoints[k], kRules[k]);
    EXPECT_EQ(onePass.Integrate(f, 0.0, 1.0).value, e.value);
    EXPECT_EQ(integration.Apply(f, 1.0, 0.0).value, -e.value);
  }
  KxAdaptiveIntegration integration(0.0, 1e-10);
  const KxKronrodEstimate tail =
      integration.Apply([](double x) { return std::exp(-x); }, 0.0, kInf);
  EXPECT_NEAR(tail.value, 1.0, std::max(tail.error, 1e-3));
  EXPECT_EQ(recorder.size(), 0u);

  const KxKronrodEstimate nan = integration.Apply(Exp, kNaN, 1.0);
  EXPECT_TRUE(std::isnan(nan.value) && std::isnan(nan.error));
  ASSERT_EQ(recorder.size(), 1u);
  EXPECT_EQ(recorder.reports()[0].code, "InvalidCall");
  const KxKronrodEstimate bad =
      integration.Apply([](double x) { return 1.0 / (x - 0.5); }, 0.0, 1.0);  // centre node
  EXPECT_TRUE(std::isnan(bad.value));
  ASSERT_EQ(recorder.size(), 2u);
  EXPECT_EQ(recorder.reports()[1].code, "Error");
}

TEST(AdaptiveIntegration, MovesAreNothrow) {
  EXPECT_TRUE(std::is_nothrow_move_constructible<KxAdaptiveIntegration>::value);
  EXPECT_TRUE(std::is_nothrow_move_assignable<KxAdaptiveIntegration>::value);
}

}  // namespace

namespace {

// Places where a jump, an interior cusp, a break-point singularity or a
// narrow peak was Converged with a true error above its estimate (1.5 times
// to 1e5 times), and the staircase floor(x^2) whose steps fall between nodes.
struct Trap {
  const char* name;
  std::function<double(double)> f;
  double a, b;
  std::vector<double> points;
  double exact;
  KxKronrodRule rule;
  double tol;
  bool mustConverge;  // as QAGS does; else an honest Roundoff is allowed
};

std::vector<Trap> Traps() {
  std::vector<Trap> t;
  double stairs = 0.0;
  for (int k = 1; k <= 20; ++k) stairs += 4.5 - std::sqrt(double(k));
  for (double tol : {1e-6, 1e-9, 1e-12})
    t.push_back({"floor(x^2) on [0, 4.5]",
                 [](double x) { return std::floor(x * x); },
                 0,
                 4.5,
                 {},
                 stairs,
                 KxKronrodRule::GK15,
                 tol,
                 true});
  const double steps[][2] = {{0.83198050352501185, 1e-10},
                             {0.92935831814355119, 1e-6},
                             {0.8450210644596915, 1e-8},
                             {0.63108178343454613, 1e-12}};
  for (const auto& s : steps) {
    const double c = s[0];
    t.push_back({"e^x from c on",
                 [c](double x) { return x >= c ? std::exp(x) : 0.0; },
                 0,
                 1,
                 {},
                 std::exp(1.0) - std::exp(c),
                 KxKronrodRule::GK15,
                 s[1],
                 true});
  }
  // Interior cusps between nodes that K and G both smoothed over.
  {
    const double c = 0.94406746082717374, p = -0.23797798835999884;
    t.push_back({"|x - c|^p",
                 [c, p](double x) { return std::pow(std::fabs(x - c), p); },
                 0,
                 1,
                 {},
                 (std::pow(c, p + 1) + std::pow(1 - c, p + 1)) / (p + 1),
                 KxKronrodRule::GK15,
                 1e-4,
                 true});
  }
  // Interior singularities and kinks that K and G both missed alike, with
  // no cusp between nodes to show them (1.5 to 29 times the estimate).
  const double powers[][3] = {{0.17129954232325334, 1.3343283056175892, 1e-4},
                              {0.50772157881879487, -0.04197805587264769, 1e-6},
                              {0.10754688839949612, 0.30502515719986911, 1e-12}};
  for (const auto& k : powers) {
    const double c = k[0], p = k[1];
    t.push_back({"|x - c|^p",
                 [c, p](double x) { return std::pow(std::fabs(x - c), p); },
                 0,
                 1,
                 {},
                 (std::pow(c, p + 1) + std::pow(1 - c, p + 1)) / (p + 1),
                 KxKronrodRule::GK15,
                 k[2],
                 true});
  }
  // Kinks with p near 1 under the larger pairs: the decay of their last
  // Legendre coefficients was read as smooth (up to 40 times the estimate).
  const struct {
    double c, p, tol;
    KxKronrodRule rule;
  } kinks[] = {{0.76547564168622861, 1.366153889339198, 1e-6, KxKronrodRule::GK21},
               {0.86097306006051699, -0.23387870643682596, 1e-10, KxKronrodRule::GK21},
               {0.036494195604387443, 1.2131308124436022, 1e-6, KxKronrodRule::GK61},
               {0.13666773513442051, 1.0560228539954655, 1e-10, KxKronrodRule::GK61},
               {0.36827709490901406, 1.3260782395081545, 1e-8, KxKronrodRule::GK61},
               {0.46969315199924067, 0.25837413758477645, 1e-4, KxKronrodRule::GK61},
               // Coefficient pairs that swing low with the place of c: a band
               // of degrees must be compared (up to 20 times the estimate).
               {0.23463511406452522, 0.88474434398894186, 1e-4, KxKronrodRule::GK31},
               {0.15741172757420097, 1.1070194434196687, 1e-6, KxKronrodRule::GK51},
               {0.2324662739092897, 1.3077704687876901, 1e-10, KxKronrodRule::GK51}};
  for (const auto& k : kinks) {
    const double c = k.c, p = k.p;
    t.push_back({"|x - c|^p, larger pairs",
                 [c, p](double x) { return std::pow(std::fabs(x - c), p); },
                 0,
                 1,
                 {},
                 (std::pow(c, p + 1) + std::pow(1 - c, p + 1)) / (p + 1),
                 k.rule,
                 k.tol,
                 true});
  }
  const struct {
    double c, tol;
    KxKronrodRule rule;
  } logs[] = {{0.11528858379274226, 1e-8, KxKronrodRule::GK15},
              {0.11074811491206844, 1e-6, KxKronrodRule::GK15},
              {0.67191044183804416, 1e-8, KxKronrodRule::GK15},
              {0.75097157679211912, 1e-6, KxKronrodRule::GK15},
              {0.50009394893929227, 1e-4, KxKronrodRule::GK51},
              {0.84227946150960487, 1e-6, KxKronrodRule::GK51},
              {0.48928882886857183, 1e-4, KxKronrodRule::GK61}};
  for (const auto& l : logs) {
    const double c = l.c;
    t.push_back({"log|x - c|",
                 [c](double x) { return std::log(std::fabs(x - c)); },
                 0,
                 1,
                 {},
                 c * std::log(c) + (1 - c) * std::log(1 - c) - 1,
                 l.rule,
                 l.tol,
                 true});
  }
  // Narrow normal peaks at a break point far from 0, near rounding: the
  // rounding of the nodes beside c (eps/2 c) moves the sum by more than the
  // piece errors.
  const double peaks[][2] = {{0.73027355661750426, 0.00012721567809069036},
                             {0.28278833164692257, 0.00023601919009113691},
                             {0.83594418283927208, 0.00013951898653766787},
                             {0.65922423514036088, 0.00092252232814235438}};
  for (const auto& k : peaks) {
    const double c = k[0], w = k[1];
    t.push_back({"normal peak, break point c",
                 [c, w](double x) {
                   const double z = (x - c) / w;
                   return std::exp(-0.5 * z * z) / (w * std::sqrt(2.0 * M_PI));
                 },
                 0,
                 1,
                 {c},
                 1.0,  // the tails beyond [0, 1] are below 1e-300
                 KxKronrodRule::GK15,
                 1e-12,
                 true});
  }
  // The same under the larger pairs, where the node rounding alone was just
  // below the true error (1.01 to 1.1 times it): the samples' own rounding
  // adds to it.
  const struct {
    double c, w, tol;
    KxKronrodRule rule;
  } roundedPeaks[] = {{0.28997776096773437, 0.00020037150018904429, 1e-8, KxKronrodRule::GK41},
                      {0.52029144236703784, 0.0002053843650285993, 1e-12, KxKronrodRule::GK51},
                      {0.54798339598520307, 0.0014108654453296933, 1e-10, KxKronrodRule::GK61},
                      {0.28278833164692257, 0.00023601919009113691, 1e-8, KxKronrodRule::GK31}};
  for (const auto& k : roundedPeaks) {
    const double c = k.c, w = k.w;
    t.push_back({"normal peak, break point c, larger pairs",
                 [c, w](double x) {
                   const double z = (x - c) / w;
                   return std::exp(-0.5 * z * z) / (w * std::sqrt(2.0 * M_PI));
                 },
                 0,
                 1,
                 {c},
                 1.0,
                 k.rule,
                 k.tol,
                 false});
  }
  for (double c : {0.037766666666666664, 0.1423, 0.5245, 0.8577, 0.94263333333333332}) {
    const double p = -0.886;
    t.push_back({"|x - c|^-0.886, break point c",
                 [c, p](double x) { return std::pow(std::fabs(x - c), p); },
                 0,
                 1,
                 {c},
                 (std::pow(c, p + 1) + std::pow(1 - c, p + 1)) / (p + 1),
                 KxKronrodRule::GK31,
                 1e-10,
                 false});
  }
  return t;
}

TEST(AdaptiveIntegration, JumpsAndSingularitiesAnywhereAreNeverConvergedWrongly) {
  kxtest::ReportRecorder recorder;
  for (const Trap& c : Traps()) {
    char tol[16];
    std::snprintf(tol, sizeof tol, "%.0e", c.tol);
    SCOPED_TRACE(std::string(c.name) + " tol " + tol);
    KxAdaptiveIntegration integration(0.0, c.tol, 100000, c.rule);
    const KxIntegrationResult r = integration.Integrate(c.f, c.a, c.b, c.points);
    EXPECT_TRUE(std::isfinite(r.value));
    if (r.status != KxIntegrationStatus::Converged) {
      EXPECT_FALSE(c.mustConverge) << "status " << int(r.status);
      EXPECT_LE(std::fabs(r.value - c.exact), r.error);  // the best value, its error
      continue;
    }
    EXPECT_LE(std::fabs(r.value - c.exact), r.error)
        << "value " << r.value << " exact " << c.exact << " calls " << r.calls;
  }
}

}  // namespace
