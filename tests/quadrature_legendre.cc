// Gauss–Legendre rule, the fixed 10- and 96-point tables, ln Gamma, and the
// host report function as the quadratures use it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "KxGaussLegendreQ.hh"
#include "KxSampledRules.hh"
#include "KxTestSupport.hh"

using kxtest::eps;

namespace {

// Together with the code and message this is the key passed to reports.count, so the constructor
// tests check who reported as well as how often.
const char* const kOrigin = "KxGaussLegendreQ::KxGaussLegendreQ()";
const char* const kInvalid = "Invalid nLegendre argument !";

// With an integrand of 1 an integral reduces to half the interval length times the sum of the
// weights, which tests the weights without the nodes.
double One(double) {
  return 1.0;
}
double Exp(double x) {
  return std::exp(x);
}
double CosTimesExp(double x) {
  return std::cos(3.0 * x) * std::exp(-x * x);
}

// x^power with a process-wide power, for the exactness tables.
int gPower = 0;
// Reads gPower at call time, so one rule built once can be run through many degrees. Degree 0
// works even at x = 0, because pow(0, 0) is 1.
double Power(double x) {
  return std::pow(x, gPower);
}

// Records the arguments of every call.
std::vector<double> gCalls;
// gCalls grows across calls and tests, so a test must clear it before the integral it wants to
// observe.
double Recorded(double x) {
  gCalls.push_back(x);
  return x * x;
}

// Complete half rules sampled in order: every node, index 0 upward. Nodes
// within 1 ulp of 1, weights within weightTol relative.
void ExpectHalfRule(const KxGaussLegendreQ& rule, const std::vector<kxtest::SampledNode>& reference,
                    double weightTol) {
  ASSERT_EQ(size_t(rule.GetNumber()), reference.size());
  for (int i = 0; i < rule.GetNumber(); ++i) {
    const kxtest::SampledNode& e = reference[size_t(i)];
    ASSERT_EQ(e.index, i);
    EXPECT_NEAR(rule.GetAbscissa(i), e.x, eps) << "node " << i;
    EXPECT_NEAR(rule.GetWeight(i), e.w, weightTol * e.w) << "weight " << i;
  }
}

}  // namespace

TEST(GaussLegendre, SmallOrdersMatchClosedForms) {
  kxtest::ReportRecorder reports;
  KxGaussLegendreQ two(&One, 2);
  // Only the non-negative half of the symmetric nodes is stored: order 2 has nodes at -0.577 and
  // 0.577 and keeps one entry.
  ASSERT_EQ(two.GetNumber(), 1);
  EXPECT_NEAR(two.GetAbscissa(0), 1.0 / std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(two.GetWeight(0), 1.0, 1e-15);

  KxGaussLegendreQ four(&One, 4);
  ASSERT_EQ(four.GetNumber(), 2);
  // The order-4 roots satisfy x^2 = (3 -+ r)/7 with r about 2.191, giving 0.340 and 0.861. The
  // inner node carries the larger weight, 0.652 against 0.348.
  const double r = 2.0 * std::sqrt(6.0 / 5.0);
  EXPECT_NEAR(four.GetAbscissa(0), std::sqrt((3.0 - r) / 7.0), 4 * eps);
  EXPECT_NEAR(four.GetAbscissa(1), std::sqrt((3.0 + r) / 7.0), 4 * eps);
  // The closed forms themselves carry a few roundings.
  EXPECT_NEAR(four.GetWeight(0), (18.0 + std::sqrt(30.0)) / 36.0, 4 * eps);
  EXPECT_NEAR(four.GetWeight(1), (18.0 - std::sqrt(30.0)) / 36.0, 4 * eps);
  EXPECT_TRUE(two.IsSound());
  EXPECT_TRUE(four.IsSound());
  EXPECT_EQ(reports.size(), 0u);
}

TEST(GaussLegendre, OrderTenAgreesWithFixedTable) {
  KxGaussLegendreQ rule(&CosTimesExp, 10);
  ASSERT_EQ(rule.GetNumber(), 5);
  const double quick[5] = {0.148874338981631, 0.433395394129247, 0.679409568299024,
                           0.865063366688985, 0.973906528517172};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(rule.GetAbscissa(i), quick[i], 1e-15) << "node " << i;
  const double a = rule.Integral(-1.0, 2.0);
  const double q = rule.QuickIntegral(-1.0, 2.0);
  // The fixed table has 15 decimals: 5e-16 on each of its entries.
  EXPECT_NEAR(a, q, 1e-14 * std::fabs(q));

  KxGaussLegendreQ ones(&One, 10);
  EXPECT_NEAR(ones.Integral(-1.0, 1.0), 2.0, 8 * eps);
}

TEST(GaussLegendre, WeightsSumToTwo) {
  // n/2 positive weights, each within a few eps, summed with n/2 roundings.
  // 256 and 258 sit on either side of the switch from long double to double.
  for (int n : {4, 10, 32, 64, 200, 256, 258, 1000, 2000}) {
    SCOPED_TRACE(n);
    kxtest::ReportRecorder reports;
    KxGaussLegendreQ rule(&One, n);
    EXPECT_TRUE(rule.IsSound());
    EXPECT_EQ(reports.size(), 0u);
    ASSERT_EQ(rule.GetNumber(), n / 2);
    double sum = 0.0;
    for (int i = 0; i < rule.GetNumber(); ++i) {
      // Each stored weight stands for the pair at x and -x, hence the factor 2.
      sum += 2.0 * rule.GetWeight(i);
      if (i > 0) {
        EXPECT_LT(rule.GetAbscissa(i - 1), rule.GetAbscissa(i));
      }
    }
    // The allowance grows with the number of additions: 20 eps at n = 4, 2016 eps at n = 2000.
    EXPECT_NEAR(sum, 2.0, 2.0 * (n / 2 + 8) * eps);
    // An even order has no root at 0, so the smallest stored node must be strictly positive.
    EXPECT_GT(rule.GetAbscissa(0), 0.0);
    EXPECT_LT(rule.GetAbscissa(rule.GetNumber() - 1), 1.0);
  }
}

TEST(GaussLegendre, ExactForPolynomialsBelowDegreeTwoN) {
  const int n = 20;
  KxGaussLegendreQ rule(&Power, n);
  // The global itself is the loop variable, since Power is a plain function and cannot capture.
  // With n = 20 this covers degrees 0 to 39.
  for (gPower = 0; gPower < 2 * n; ++gPower) {
    SCOPED_TRACE(gPower);
    // Integral of x^k over [0, 1] is 1/(k + 1): a sum of 2n positive terms,
    // each with the weight's few eps and pow's ulp.
    EXPECT_NEAR(rule.Integral(0.0, 1.0), 1.0 / (gPower + 1), 2 * n * eps / (gPower + 1));
  }
}

TEST(GaussLegendre, OddAndNegativeOrdersAreReportedOnce) {
  struct Case {
    int n;
    int number;
  };
  const Case cases[] = {{3, 2}, {7, 4}, {-1, 0}, {-2, 0}, {-3, 0}, {-1000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    kxtest::ReportRecorder reports;
    KxGaussLegendreQ rule(&One, c.n);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.count(kOrigin, "InvalidCall", kInvalid), 1u);
    EXPECT_EQ(rule.GetNumber(), c.number);
    EXPECT_FALSE(rule.IsSound());
    if (c.number == 0) {
      EXPECT_EQ(rule.Integral(-1.0, 1.0), 0.0);
    }
  }
  kxtest::ReportRecorder reports;
  KxGaussLegendreQ three(&One, 3);
  EXPECT_EQ(three.GetAbscissa(0), 0.0);
  EXPECT_NEAR(three.GetAbscissa(1), std::sqrt(0.6), eps);
  EXPECT_NEAR(three.Integral(-1.0, 1.0), 2.0, 8 * eps);
}

TEST(GaussLegendre, OddOrdersCountTheMiddleNodeOnce) {
  // After the report an odd rule is still exact for degree < 2n: the root 0
  // is called and counted once (x over [0, 1] at order 7 was 0.604).
  for (int n : {1, 3, 7, 51, 1001, 4001}) {
    SCOPED_TRACE(n);
    kxtest::ReportRecorder reports;
    KxGaussLegendreQ rule(&Power, n);
    for (gPower = 0; gPower < std::min(2 * n, 40); ++gPower)
      EXPECT_NEAR(rule.Integral(0.0, 1.0), 1.0 / (gPower + 1), 16 * eps) << "x^" << gPower;
    KxGaussLegendreQ recorded(&Recorded, n);
    gCalls.clear();
    recorded.Integral(1.0, 3.0);
    ASSERT_EQ(gCalls.size(), size_t(n));
    EXPECT_EQ(gCalls[0], 2.0);
  }
}

TEST(GaussLegendre, OrderZeroAndOneArgumentObjectHoldNoRule) {
  kxtest::ReportRecorder reports;
  KxGaussLegendreQ zero(&Exp, 0);
  KxGaussLegendreQ plain(&Exp);
  EXPECT_EQ(reports.size(), 0u);
  EXPECT_EQ(zero.GetNumber(), 0);
  EXPECT_EQ(plain.GetNumber(), 0);
  EXPECT_EQ(zero.Integral(0.0, 3.0), 0.0);
  // Holding no rule is a valid state here, unlike a negative order, which also has no nodes but is
  // marked unsound.
  EXPECT_TRUE(zero.IsSound());
  EXPECT_TRUE(plain.IsSound());
  EXPECT_EQ(plain.Integral(0.0, 3.0), 0.0);
  // The fixed tables serve an object without a computed rule.
  EXPECT_NEAR(plain.AccurateIntegral(0.0, 3.0), std::exp(3.0) - 1.0, 8 * eps * std::exp(3.0));
}

TEST(GaussLegendre, FixedTablesIntegrateToTheirDegree) {
  KxGaussLegendreQ rule(&Power);
  gPower = 19;
  // Ten Gauss points are exact up to degree 2 * 10 - 1 = 19, the last degree before a truncation
  // error appears.
  EXPECT_NEAR(rule.QuickIntegral(0.0, 1.0), 1.0 / 20.0, 1e-15);
  gPower = 20;
  // For x^20 on [0, 1] the theoretical error is 1/(21 * C(20, 10)^2), about 1.4e-12. The two
  // bounds bracket it, so a table that is too inaccurate fails, and so does one with the wrong
  // number of points.
  const double shortfall = 1.0 / 21.0 - rule.QuickIntegral(0.0, 1.0);
  EXPECT_GT(shortfall, 1.0e-12);
  EXPECT_LT(shortfall, 1.8e-12);
  gPower = 0;
  EXPECT_NEAR(rule.QuickIntegral(-1.0, 1.0), 2.0, 2e-15);
  EXPECT_NEAR(rule.AccurateIntegral(-1.0, 1.0), 2.0, 2e-15);
  // The 96-point table is exact to rounding up to degree 191.
  for (gPower = 0; gPower <= 191; ++gPower) {
    SCOPED_TRACE(gPower);
    const double exact = 1.0 / (gPower + 1);
    EXPECT_NEAR(rule.AccurateIntegral(0.0, 1.0), exact, 16 * eps * exact);
  }
  // Odd powers on [-1, 1] cancel pairwise to exactly 0.
  gPower = 191;
  // The loop above ends with gPower at 192, an even power that would not cancel, so it has to be
  // set back to 191 before this check.
  EXPECT_EQ(rule.AccurateIntegral(-1.0, 1.0), 0.0);
}

TEST(GaussLegendre, SwappedLimitsNegateAndEqualLimitsGiveZero) {
  KxGaussLegendreQ rule(&CosTimesExp, 16);
  const double a = -0.3;
  const double b = 1.7;
  // Compared exactly, not within a tolerance: swapping the limits may change the sign but not a
  // single bit of the magnitude.
  EXPECT_EQ(rule.Integral(b, a), -rule.Integral(a, b));
  EXPECT_EQ(rule.QuickIntegral(b, a), -rule.QuickIntegral(a, b));
  EXPECT_EQ(rule.AccurateIntegral(b, a), -rule.AccurateIntegral(a, b));
  EXPECT_EQ(rule.Integral(a, a), 0.0);
  EXPECT_EQ(rule.QuickIntegral(a, a), 0.0);
  EXPECT_EQ(rule.AccurateIntegral(a, a), 0.0);
}

TEST(GaussLegendre, CallsAlternateOutwardFromTheMidpoint) {
  KxGaussLegendreQ rule(&Recorded, 6);
  struct Case {
    const char* name;
    size_t calls;
    // The three integration methods share this signature, so one loop can drive them all through a
    // member pointer.
    double (KxGaussLegendreQ::*op)(double, double) const;
  };
  const Case cases[] = {{"Integral", 6, &KxGaussLegendreQ::Integral},
                        {"QuickIntegral", 10, &KxGaussLegendreQ::QuickIntegral},
                        {"AccurateIntegral", 96, &KxGaussLegendreQ::AccurateIntegral}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gCalls.clear();
    (rule.*c.op)(1.0, 3.0);  // mid 2, half 1
    ASSERT_EQ(gCalls.size(), c.calls);
    double previous = 0.0;
    // Calls come in pairs, first above the midpoint and then its mirror image. For order 6 on [1,
    // 3] they begin near 2.239, 1.761, 2.661, 1.339. Starting previous at 0 also requires the
    // first offset to be positive.
    for (size_t k = 0; k < gCalls.size(); k += 2) {
      const double d = gCalls[k] - 2.0;
      EXPECT_GT(d, previous) << "call " << k;
      EXPECT_NEAR(gCalls[k + 1], 2.0 - d, 4 * eps) << "call " << k + 1;
      previous = d;
    }
  }
}

TEST(GaussLegendre, MatchesHighPrecisionReference) {
  // Orders 10, 100 and 1000 from tools/legendre_reference.py (40 digits,
  // each value the nearest double). Weights within 4 eps up to order 100
  // and 1e-13 at 1000; nodes within 1 ulp of max(1, |x|) = 1.
  kxtest::SampledRules reference;
  ASSERT_NO_FATAL_FAILURE(kxtest::ReadSampledRules("legendre_reference.txt", 1, reference));
  ASSERT_EQ(reference.size(), 3u);
  for (const auto& entry : reference) {
    const int n = int(entry.first[0]);
    SCOPED_TRACE(n);
    ExpectHalfRule(KxGaussLegendreQ(&One, n), entry.second, n <= 100 ? 4 * eps : 1e-13);
  }
}

TEST(GaussLegendre, WeightsWithinTwoEpsAtEveryEvenOrderTo100) {
  // Every even order 2 .. 100 from tools/legendre_all_orders.py (40 digits):
  // one rounding in the rule and one in the reference, nothing more.
  kxtest::SampledRules reference;
  ASSERT_NO_FATAL_FAILURE(kxtest::ReadSampledRules("legendre_all_orders.txt", 1, reference));
  ASSERT_EQ(reference.size(), 50u);
  for (const auto& entry : reference) {
    const int n = int(entry.first[0]);
    SCOPED_TRACE(n);
    ExpectHalfRule(KxGaussLegendreQ(&One, n), entry.second, 2 * eps);
  }
}

TEST(GaussLegendre, LargeOrdersMatchSampledReference) {
  // Orders 1000 to 10^6 (the O(n) path), sampled by
  // tools/legendre_large_orders.py at 32 digits: the roots nearest 1 and 0
  // and a spread between. Nodes within 2 ulp, weights within 1e-14.
  kxtest::SampledRules reference;
  ASSERT_NO_FATAL_FAILURE(kxtest::ReadSampledRules("legendre_large_orders.txt", 1, reference));
  ASSERT_EQ(reference.size(), 4u);
  for (const auto& order : reference) {
    const int n = int(order.first[0]);
    SCOPED_TRACE(n);
    const KxGaussLegendreQ rule(&One, n);
    ASSERT_TRUE(rule.IsSound());
    ASSERT_EQ(rule.GetNumber(), n / 2);
    for (const kxtest::SampledNode& e : order.second) {
      const double ulp = std::nextafter(e.x, 2.0) - e.x;
      EXPECT_NEAR(rule.GetAbscissa(e.index), e.x, 2 * ulp) << "node " << e.index;
      EXPECT_NEAR(rule.GetWeight(e.index), e.w, 1e-14 * e.w) << "weight " << e.index;
    }
  }
}

TEST(GaussLegendre, OrdersAboveTheLimitAreRefusedWithoutOverflow) {
  // (n + 1)/2 would overflow at INT_MAX; such orders are refused at once.
  const char* const tooLarge = "Order too large: at most 16777216 nodes";
  struct Case {
    int n;
    size_t invalid;
  };
  for (const Case& c : {Case{INT_MAX, 1}, Case{INT_MAX - 1, 0}, Case{(1 << 24) + 2, 0}}) {
    SCOPED_TRACE(c.n);
    kxtest::ReportRecorder reports;
    KxGaussLegendreQ rule(&One, c.n);
    EXPECT_EQ(reports.count(kOrigin, "InvalidCall", kInvalid), c.invalid);
    EXPECT_EQ(reports.count(kOrigin, "InvalidCall", tooLarge), 1u);
    EXPECT_EQ(reports.size(), c.invalid + 1);
    EXPECT_EQ(rule.GetNumber(), 0);
    EXPECT_FALSE(rule.IsSound());
    EXPECT_EQ(rule.Integral(-1.0, 1.0), 0.0);
    // The fixed tables still serve.
    EXPECT_NEAR(rule.QuickIntegral(-1.0, 1.0), 2.0, 2e-15);
  }
}

TEST(GammaLogarithm, ExactPointsAndAgreementWithLgamma) {
  // No order is needed, as GammaLogarithm is used here without a computed rule.
  KxGaussLegendreQ rule(&One);
  EXPECT_EQ(rule.GammaLogarithm(1.0), 0.0);
  EXPECT_EQ(rule.GammaLogarithm(2.0), 0.0);
  EXPECT_NEAR(rule.GammaLogarithm(3.0), std::log(2.0), 1e-15);
  EXPECT_NEAR(rule.GammaLogarithm(0.5), std::log(std::sqrt(M_PI)), 2e-12);
  // Geometric steps of 1.1 place many points near 0, where ln Gamma changes fastest, and stop just
  // before Gamma itself overflows a double.
  for (double x = 0.001; x <= 171.0; x *= 1.1) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(rule.GammaLogarithm(x), std::lgamma(x), 2e-10);
  }
}

TEST(HostReports, HandlerIsReplacedAndRestored) {
  int outer = 0;
  // The handler holds a reference to the local outer, so the previous one must be put back before
  // this test returns.
  KxExceptionHandler previous = KxSetExceptionHandler(
      [&outer](const char*, const char*, KxExceptionSeverity, const char*) { ++outer; });
  {
    // While inner lives it receives the reports in place of the lambda; the end of its scope
    // reinstates the lambda.
    kxtest::ReportRecorder inner;
    KxGaussLegendreQ rule(&One, 5);
    EXPECT_EQ(inner.size(), 1u);
  }
  KxGaussLegendreQ rule(&One, 5);
  // The odd order 5 is reported once per construction. A count of 1 shows that the first report
  // stayed with inner and the second reached the restored handler.
  EXPECT_EQ(outer, 1);
  KxSetExceptionHandler(previous);
}
