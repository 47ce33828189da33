// Composite rules and adaptive two-point Gauss integration.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "KxSimpleIntegration.hh"
#include "KxTestSupport.hh"

using kxtest::eps;

namespace {

const char* const kOrigin = "KxSimpleIntegration::AdaptGauss()";
const char* const kTooRapid = "Function varies too rapidly !";
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

double Square(double x) {
  return x * x;
}
double Cube(double x) {
  return x * x * x;
}
double Cubic(double x) {
  return ((2.0 * x - 0.5) * x - 1.0) * x + 3.0;
}
double Exp(double x) {
  return std::exp(x);
}
double Sin(double x) {
  return std::sin(x);
}
double One(double) {
  return 1.0;
}
double Reciprocal(double x) {
  return 1.0 / x;
}
double NotANumber(double) {
  return kNaN;
}
double InfiniteAbove07(double x) {
  return x > 0.7 ? kInf : 1.0;
}
double StepAtThird(double x) {
  return x < 1.0 / 3.0 ? 0.0 : 1.0;
}

// Counts and records the calls of an inner integrand. At the first call of
// every adaptive pass (passes make 6 calls each) it notes whether the running
// subdivision count already exceeds fMaxDepth, which is when a report is due.
KxFunction gInner = &One;
long gCalls = 0;
std::vector<double> gPoints;
const int* gCount = nullptr;
long gPassesPastDepth = 0;

double Observed(double x) {
  if (gCount != nullptr && gCalls % 6 == 0 && *gCount > KxSimpleIntegration::fMaxDepth)
    ++gPassesPastDepth;
  ++gCalls;
  gPoints.push_back(x);
  return gInner(x);
}

void Observe(KxFunction f) {
  gInner = f;
  gCalls = 0;
  gPoints.clear();
  gCount = nullptr;
  gPassesPastDepth = 0;
}

using Rule = double (KxSimpleIntegration::*)(double, double, int);
const Rule kTrapezoidal = &KxSimpleIntegration::Trapezoidal;
const Rule kMidPoint = &KxSimpleIntegration::MidPoint;
const Rule kSimpson = &KxSimpleIntegration::Simpson;
const Rule kGaussN = static_cast<Rule>(&KxSimpleIntegration::Gauss);

// x0 + h, x0 + h + h, ...: k points by repeated addition.
std::vector<double> Steps(double x0, double h, int k) {
  std::vector<double> x;
  for (int i = 0; i < k; ++i) x.push_back(x0 = x0 + h);
  return x;
}

struct Adaptive {
  double sum;
  int count;
  long calls;
  size_t reports;
};

// One adaptive integration through AdaptGauss, with the invariants every
// integration keeps: each pass either subdivides or accepts a piece, so S
// subdivisions take 2S + 1 passes of 6 calls; S never exceeds the bound; and
// exactly the passes that start past fMaxDepth subdivisions report.
Adaptive Integrate(KxFunction f, double tolerance, double a, double b) {
  kxtest::ReportRecorder recorder;
  KxSimpleIntegration integration(&Observed, tolerance);
  Observe(f);
  Adaptive r{0.0, 0, 0, 0};
  gCount = &r.count;
  integration.AdaptGauss(a, b, r.sum, r.count);
  gCount = nullptr;
  r.calls = gCalls;
  r.reports = recorder.size();
  EXPECT_EQ(r.calls, 6L * (2L * r.count + 1)) << "subdivisions " << r.count;
  EXPECT_LE(r.count, KxSimpleIntegration::fMaxSubdivisions);
  EXPECT_EQ(recorder.count(kOrigin, "Error", kTooRapid), r.reports);
  EXPECT_EQ(static_cast<long>(r.reports), gPassesPastDepth);
  return r;
}

}  // namespace

TEST(CompositeRules, PolynomialsMatchClosedForms) {
  struct Case {
    const char* name;
    Rule rule;
    KxFunction f;
    double a, b;
    int n;
    double exact;
  };
  const Case cases[] = {
      {"trapezoidal x^2 n=1", kTrapezoidal, &Square, 0, 1, 1, 0.5},
      {"trapezoidal x^2 n=2", kTrapezoidal, &Square, 0, 1, 2, 3.0 / 8.0},
      {"midpoint x^2 n=1", kMidPoint, &Square, 0, 1, 1, 0.25},
      {"simpson x^2 n=1", kSimpson, &Square, 0, 1, 1, 1.0 / 3.0},
      {"gauss x^2 n=1", kGaussN, &Square, 0, 1, 1, 1.0 / 3.0},
      {"gauss x^2 on [1,2] n=2", kGaussN, &Square, 1, 2, 2, 7.0 / 3.0},
      {"trapezoidal x^3 n=10", kTrapezoidal, &Cube, 0, 1, 10, 101.0 / 400.0},
      {"midpoint x^3 n=10", kMidPoint, &Cube, 0, 1, 10, 199.0 / 800.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KxSimpleIntegration integration(c.f);
    EXPECT_NEAR((integration.*c.rule)(c.a, c.b, c.n), c.exact, 4 * c.n * eps * c.exact);
  }
  // Simpson and two-point Gauss are exact for cubics, for every n.
  KxSimpleIntegration cube(&Cube);
  for (int n = 1; n <= 40; ++n) {
    SCOPED_TRACE(n);
    EXPECT_NEAR(cube.Simpson(0, 1, n), 0.25, 4 * n * eps);
    EXPECT_NEAR(cube.Gauss(0, 1, n), 0.25, 4 * n * eps);
  }
  EXPECT_NEAR(cube.Gauss(0, 1), 0.25, 4 * eps);
  KxSimpleIntegration square(&Square);
  EXPECT_NEAR(square.Gauss(0, 1), 1.0 / 3.0, 4 * eps);
}

TEST(CompositeRules, EvaluationPointsFollowTheDocumentedOrder) {
  // h = 0.1: repeated addition drifts from a + i h (0.1 + ... + 0.1 = 0.7999999999999999).
  const double a = 0.0, b = 1.0, h = 0.1;
  const int n = 10;
  const std::vector<double> x = Steps(a, h, n - 1);
  const std::vector<double> xm = Steps(0.5 * h + a, h, n - 1);
  ASSERT_NE(x[7], 8 * h) << "the step must expose repeated addition";

  std::vector<double> trapezoidal = {a, b};
  trapezoidal.insert(trapezoidal.end(), x.begin(), x.end());
  std::vector<double> midpoint = {0.5 * h + a};
  midpoint.insert(midpoint.end(), xm.begin(), xm.end());
  std::vector<double> simpson = {a, b, 0.5 * h + a};
  for (int i = 0; i < n - 1; ++i) {
    simpson.push_back(x[i]);
    simpson.push_back(xm[i]);
  }
  const double hh = (b - a) / 20.0;
  const double d = hh * 0.5773502691896258;
  std::vector<double> gauss;
  for (int i = 0; i < n; ++i) {
    const double c = a + (2 * i + 1) * hh;
    gauss.push_back(d + c);
    gauss.push_back(c - d);
  }
  struct Case {
    const char* name;
    Rule rule;
    const std::vector<double>& points;
  };
  const Case cases[] = {{"trapezoidal", kTrapezoidal, trapezoidal},
                        {"midpoint", kMidPoint, midpoint},
                        {"simpson", kSimpson, simpson},
                        {"gauss", kGaussN, gauss}};
  KxSimpleIntegration integration(&Observed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Observe(&Square);
    (integration.*c.rule)(a, b, n);
    EXPECT_EQ(gPoints, c.points);
  }
  Observe(&Square);
  integration.Gauss(1.0, 3.0);
  const std::vector<double> two = {2.0 + 0.5773502691896258, 2.0 - 0.5773502691896258};
  EXPECT_EQ(gPoints, two);
}

TEST(CompositeRules, SwappedLimitsNegate) {
  const Rule rules[] = {kTrapezoidal, kMidPoint, kSimpson, kGaussN};
  KxSimpleIntegration integration(&Exp);
  const double a = -0.3, b = 1.7;
  for (int r = 0; r < 4; ++r) {
    for (int n : {1, 7, 100}) {
      SCOPED_TRACE(testing::Message() << "rule " << r << " n " << n);
      const double forward = (integration.*rules[r])(a, b, n);
      EXPECT_NEAR((integration.*rules[r])(b, a, n), -forward, 8 * n * eps * forward);
    }
  }
  EXPECT_EQ(integration.Gauss(b, a), -integration.Gauss(a, b));
}

TEST(CompositeRules, NonPositiveCountsGiveZeroWithoutCalls) {
  const Rule rules[] = {kTrapezoidal, kMidPoint, kSimpson, kGaussN};
  KxSimpleIntegration integration(&Observed);
  for (int r = 0; r < 4; ++r) {
    for (int n : {0, -1, INT_MIN}) {
      SCOPED_TRACE(testing::Message() << "rule " << r << " n " << n);
      Observe(&One);
      EXPECT_EQ((integration.*rules[r])(0.0, 1.0, n), 0.0);
      EXPECT_EQ((integration.*rules[r])(2.0, 2.0, n), 0.0);
      EXPECT_EQ(gCalls, 0);
    }
  }
}

TEST(AdaptGauss, CubicIsAcceptedInTheFirstPass) {
  const Adaptive r = Integrate(&Cubic, 0.0001, -1.0, 2.0);
  EXPECT_EQ(r.calls, 6);
  EXPECT_EQ(r.count, 0);
  KxSimpleIntegration cubic(&Cubic);
  EXPECT_EQ(r.sum, cubic.Gauss(-1.0, 2.0));
  EXPECT_EQ(cubic.AdaptGaussIntegration(-1.0, 2.0), cubic.Gauss(-1.0, 2.0));
  // x^4/2 - x^3/6 - x^2/2 + 3x from -1 to 2.
  EXPECT_NEAR(r.sum, 13.5, 16 * eps * 13.5);
}

TEST(AdaptGauss, ExponentialCallsAndAccuracy) {
  const double exact = std::exp(1.0) - 1.0;
  {
    // The one-argument constructor's tolerance is 1e-4: one subdivision.
    KxSimpleIntegration integration(&Observed);
    Observe(&Exp);
    const double sum = integration.AdaptGaussIntegration(0.0, 1.0);
    EXPECT_EQ(gCalls, 18);
    EXPECT_NEAR(sum, exact, 3e-5);
  }
  const Adaptive r = Integrate(&Exp, 1e-8, 0.0, 1.0);
  EXPECT_EQ(r.count, 12);
  EXPECT_EQ(r.calls, 150);
  EXPECT_EQ(r.reports, 0u);
  // The error of each of the 13 accepted pieces is about 16/15 of its
  // |left + right - whole| < 1e-8.
  EXPECT_NEAR(r.sum, exact, 13 * (16.0 / 15.0) * 1e-8);
  KxSimpleIntegration integration(&Exp, 1e-8);
  EXPECT_EQ(integration.AdaptGaussIntegration(0.0, 1.0), r.sum);
}

TEST(AdaptGauss, ReportsOnEveryPassPastMaxDepthAndGoesOn) {
  const Adaptive r = Integrate(&Sin, 1e-12, 0.0, M_PI);
  EXPECT_GT(r.count, KxSimpleIntegration::fMaxDepth);
  EXPECT_LT(r.count, 300);
  // Reported on each pass once more than 100 subdivisions are made, not before.
  EXPECT_GT(r.reports, 0u);
  EXPECT_LT(r.reports, static_cast<size_t>(r.calls / 6));
  EXPECT_NEAR(r.sum, 2.0, 1e-10);
}

TEST(AdaptGauss, SwappedLimitsNegate) {
  for (KxFunction f : {&Exp, &Sin}) {
    const Adaptive forward = Integrate(f, 1e-10, -0.5, 2.5);
    const Adaptive backward = Integrate(f, 1e-10, 2.5, -0.5);
    // The same pieces, added in the opposite order.
    EXPECT_EQ(backward.count, forward.count);
    EXPECT_NEAR(backward.sum, -forward.sum, (forward.count + 1) * eps * std::fabs(forward.sum));
  }
}

TEST(AdaptGauss, EndsOnAnyToleranceAndIntegrand) {
  const int bound = KxSimpleIntegration::fMaxSubdivisions;
  struct Case {
    const char* name;
    KxFunction f;
    double tolerance, a, b;
    int count;      // subdivisions made, -1 for any up to the bound
    double result;  // expected sum (NaN: a NaN sum)
    double within;
  };
  // The step's error lies in the piece holding the jump, accepted once its
  // estimates agree to 1e-12; 1e-10 leaves a hundredfold margin for it.
  // With the subdivisions exhausted the pending right halves are accepted
  // whole, [0.5, 1] the largest: its two-point error for e^x is below
  // e/(32 * 4320) = 2e-5, the smaller ones add a thirtieth of that.
  const double e1 = std::exp(1.0) - 1.0;
  const Case cases[] = {
      {"zero tolerance", &Exp, 0.0, 0, 1, bound, e1, 2.1e-5},
      {"negative tolerance", &Exp, -1.0, 0, 1, bound, e1, 2.1e-5},
      {"NaN tolerance", &Exp, kNaN, 0, 1, bound, e1, 2.1e-5},
      {"zero tolerance, widest halving", &One, 0.0, 0, 1e300, bound, 1e300,
       4 * bound * eps * 1e300},
      {"zero width", &One, 0.0, 2, 2, 0, 0.0, 0.0},
      {"NaN integrand", &NotANumber, 1e-4, 0, 1, 0, kNaN, 0.0},
      {"infinite on (0.7, 1]", &InfiniteAbove07, 1e-4, 0, 1, 0, kInf, 0.0},
      {"1/x overflows near 0", &Reciprocal, 1e-4, 0, 1, -1, kInf, 0.0},
      {"infinite limit", &One, 1e-4, 0, kInf, 0, kInf, 0.0},
      {"NaN limit", &One, 1e-4, kNaN, 1, 0, kNaN, 0.0},
      {"step at 1/3", &StepAtThird, 1e-12, 0, 1, -1, 2.0 / 3.0, 1e-10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Adaptive r = Integrate(c.f, c.tolerance, c.a, c.b);
    if (c.count >= 0) {
      EXPECT_EQ(r.count, c.count);
    }
    if (std::isnan(c.result)) {
      EXPECT_TRUE(std::isnan(r.sum)) << r.sum;
    } else if (std::isinf(c.result)) {
      EXPECT_EQ(r.sum, c.result);
    } else {
      EXPECT_NEAR(r.sum, c.result, c.within);
    }
  }
  // Every tolerance that never accepts gives the same pieces.
  EXPECT_EQ(Integrate(&Exp, kNaN, 0, 1).sum, Integrate(&Exp, 0.0, 0, 1).sum);
}

TEST(AdaptGauss, AddsToTheRunningSumAndBoundsEachCall) {
  KxSimpleIntegration integration(&Exp, 0.0);
  kxtest::ReportRecorder quiet;
  struct Case {
    int start;
    int end;
  };
  // Whatever count it starts from, one call makes at most the bound, and a
  // count near INT_MAX stops there instead of overflowing.
  const Case cases[] = {{-1000000000, -1000000000 + KxSimpleIntegration::fMaxSubdivisions},
                        {INT_MAX - 3, INT_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    double sum = 1.0;
    int count = c.start;
    integration.AdaptGauss(0.0, 1.0, sum, count);
    EXPECT_EQ(count, c.end);
    EXPECT_NEAR(sum, std::exp(1.0), 2.1e-5);
  }
}
