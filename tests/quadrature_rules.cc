// Gauss–Chebyshev, Gauss–Hermite, Gauss–Laguerre and Gauss–Jacobi rules:
// closed forms, moment identities, exactness on polynomials, high-precision
// reference nodes and weights, and the reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "KxGaussChebyshevQ.hh"
#include "KxGaussHermiteQ.hh"
#include "KxGaussJacobiQ.hh"
#include "KxGaussLaguerreQ.hh"
#include "KxSampledRules.hh"
#include "KxTestSupport.hh"

using kxtest::eps;

namespace {

const double kPi = 3.141592653589793;
const double kSqrtPi = std::sqrt(kPi);

const char* const kHermiteOrigin = "KxGaussHermiteQ::KxGaussHermiteQ()";
const char* const kLaguerreOrigin = "KxGaussLaguerreQ::KxGaussLaguerreQ()";
const char* const kJacobiOrigin = "KxGaussJacobiQ::KxGaussJacobiQ()";
const char* const kTooLarge = "Order too large: at most 1048576 nodes";

double One(double) {
  return 1.0;
}

// x^gPower, and (1 + x)^gPower for the Jacobi moments.
int gPower = 0;
double Power(double x) {
  return std::pow(x, gPower);
}
double PowerOfOnePlus(double x) {
  return std::pow(1.0 + x, gPower);
}

// Records the arguments of every call.
std::vector<double> gCalls;
double Recorded(double x) {
  gCalls.push_back(x);
  return 1.0;
}

double InverseChebyshevWeight(double x) {
  return 1.0 / std::sqrt(1.0 - x * x);
}
double SquareOverChebyshevWeight(double x) {
  return x * x / std::sqrt(1.0 - x * x);
}
// 1/sqrt(1 - t^2) for t = x - 2, so its integral over [1, 3] is pi.
double ShiftedInverseChebyshevWeight(double x) {
  return InverseChebyshevWeight(x - 2.0);
}
double OddCubicPlusSine(double x) {
  return x * x * x + std::sin(x);
}

// Sum of all weights of a rule.
double WeightSum(const KxVGaussianQuadrature& rule) {
  double sum = 0.0;
  for (int i = 0; i < rule.GetNumber(); ++i) sum += rule.GetWeight(i);
  return sum;
}

// Nodes strictly ordered (descending when `descending`) inside (lo, hi).
::testing::AssertionResult StrictlyOrderedIn(const KxVGaussianQuadrature& rule, bool descending,
                                             double lo, double hi) {
  for (int i = 0; i < rule.GetNumber(); ++i) {
    const double x = rule.GetAbscissa(i);
    if (!(x > lo && x < hi))
      return ::testing::AssertionFailure()
             << "node " << i << " = " << x << " outside (" << lo << ", " << hi << ")";
    if (i == 0) continue;
    const double prev = rule.GetAbscissa(i - 1);
    if (descending ? !(x < prev) : !(x > prev))
      return ::testing::AssertionFailure()
             << "nodes " << i - 1 << ", " << i << " = " << prev << ", " << x << " out of order";
  }
  return ::testing::AssertionSuccess();
}

std::vector<double> Nodes(const KxVGaussianQuadrature& rule) {
  std::vector<double> x;
  for (int i = 0; i < rule.GetNumber(); ++i) x.push_back(rule.GetAbscissa(i));
  return x;
}

double JacobiMoment(double alpha, double beta) {
  return std::pow(2.0, alpha + beta + 1.0) * std::tgamma(alpha + 1.0) * std::tgamma(beta + 1.0) /
         std::tgamma(alpha + beta + 2.0);
}

}  // namespace

// ---------------------------------------------------------------- Chebyshev

TEST(GaussChebyshev, SmallOrdersMatchClosedForms) {
  KxGaussChebyshevQ one(&Recorded, 1);
  ASSERT_EQ(one.GetNumber(), 1);
  EXPECT_NEAR(one.GetAbscissa(0), 0.0, eps);
  EXPECT_NEAR(one.GetWeight(0), kPi, 2 * eps * kPi);
  gCalls.clear();
  // pi * half * f(mid), f = 1, half = 1.5, mid = 0.5
  EXPECT_NEAR(one.Integral(-1.0, 2.0), kPi * 1.5, 4 * eps * kPi);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_NEAR(gCalls[0], 0.5, 2 * eps);

  KxGaussChebyshevQ three(&One, 3);
  ASSERT_EQ(three.GetNumber(), 3);
  const double x[3] = {0.8660254037844387, 0.0, -0.8660254037844385};
  const double w[3] = {kPi / 6, kPi / 3, kPi / 6};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(three.GetAbscissa(i), x[i], eps) << "node " << i;
    // The weight's own two roundings, plus the node's 2 ulps amplified by
    // |x| / (1 - x^2) in sqrt(1 - x^2).
    const double amplification = std::fabs(x[i]) / (1 - x[i] * x[i]);
    EXPECT_NEAR(three.GetWeight(i), w[i], (2 + 2 * amplification) * eps * w[i]) << "weight " << i;
  }
}

TEST(GaussChebyshev, IntegratesChebyshevWeightedPolynomialsToRounding) {
  // Each of the n terms carries a few roundings: n eps relative bounds the sum.
  for (int n = 1; n <= 40; ++n) {
    SCOPED_TRACE(n);
    const double tol = (n + 4) * eps;
    KxGaussChebyshevQ inv(&InverseChebyshevWeight, n);
    EXPECT_NEAR(inv.Integral(-1.0, 1.0), kPi, tol * kPi);
    KxGaussChebyshevQ shifted(&ShiftedInverseChebyshevWeight, n);
    EXPECT_NEAR(shifted.Integral(1.0, 3.0), kPi, 2 * tol * kPi);
    EXPECT_NEAR(shifted.Integral(3.0, 1.0), -kPi, 2 * tol * kPi);
    if (n >= 2) {
      KxGaussChebyshevQ sq(&SquareOverChebyshevWeight, n);
      EXPECT_NEAR(sq.Integral(-1.0, 1.0), kPi / 2, tol * kPi);
    }
    // A smooth integrand converges slowly: the rule gives (pi/n) / sin(pi/(2n)) for f = 1.
    KxGaussChebyshevQ ones(&One, n);
    const double expected = (kPi / n) / std::sin(kPi / (2 * n));
    EXPECT_NEAR(ones.Integral(-1.0, 1.0), expected, tol * expected);
  }
}

TEST(GaussChebyshev, NonPositiveOrdersGiveAnEmptyRule) {
  for (int n : {0, -1, -7}) {
    SCOPED_TRACE(n);
    kxtest::ReportRecorder reports;
    gCalls.clear();
    KxGaussChebyshevQ rule(&Recorded, n);
    EXPECT_EQ(rule.GetNumber(), 0);
    EXPECT_EQ(rule.Integral(0.0, 1.0), 0.0);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(reports.size(), 0u);
  }
}

// ---------------------------------------------------------------- Hermite

TEST(GaussHermite, SmallOrdersMatchClosedForms) {
  kxtest::ReportRecorder reports;
  KxGaussHermiteQ two(&One, 2);
  ASSERT_EQ(two.GetNumber(), 1);
  EXPECT_NEAR(two.GetAbscissa(0), 1.0 / std::sqrt(2.0), eps);
  EXPECT_NEAR(two.GetWeight(0), kSqrtPi / 2, 2 * eps);
  EXPECT_NEAR(two.Integral(), kSqrtPi, 4 * eps);

  const double r6 = std::sqrt(6.0);
  KxGaussHermiteQ four(&Power, 4);
  ASSERT_EQ(four.GetNumber(), 2);
  EXPECT_NEAR(four.GetAbscissa(0), std::sqrt((3 + r6) / 2), 4 * eps);
  EXPECT_NEAR(four.GetAbscissa(1), std::sqrt((3 - r6) / 2), 2 * eps);
  // w = 2 / p'^2 with p' from a 4-step recurrence: 2n ulps.
  EXPECT_NEAR(four.GetWeight(0), kSqrtPi / (4 * (3 + r6)), 8 * eps * four.GetWeight(0));
  EXPECT_NEAR(four.GetWeight(1), kSqrtPi / (4 * (3 - r6)), 8 * eps * four.GetWeight(1));
  gPower = 2;
  EXPECT_NEAR(four.Integral(), kSqrtPi / 2, 2e-15 * kSqrtPi / 2);
  gPower = 6;
  EXPECT_NEAR(four.Integral(), 15 * kSqrtPi / 8, 2e-15 * 15 * kSqrtPi / 8);
  KxGaussHermiteQ odd(&OddCubicPlusSine, 4);
  EXPECT_EQ(odd.Integral(), 0.0);

  // Odd orders: the middle root 0 is stored last and counted once.
  KxGaussHermiteQ one(&Recorded, 1);
  ASSERT_EQ(one.GetNumber(), 1);
  EXPECT_EQ(one.GetAbscissa(0), 0.0);
  EXPECT_NEAR(one.GetWeight(0), kSqrtPi, 2 * eps);
  KxGaussHermiteQ three(&Recorded, 3);
  ASSERT_EQ(three.GetNumber(), 2);
  EXPECT_NEAR(three.GetAbscissa(0), std::sqrt(1.5), 2 * eps);
  EXPECT_EQ(three.GetAbscissa(1), 0.0);
  EXPECT_NEAR(three.GetWeight(0), kSqrtPi / 6, 4 * eps);
  EXPECT_NEAR(three.GetWeight(1), 2 * kSqrtPi / 3, 4 * eps);
  gCalls.clear();
  EXPECT_NEAR(three.Integral(), kSqrtPi, 4 * eps);
  ASSERT_EQ(gCalls.size(), 3u);
  EXPECT_EQ(gCalls[0], three.GetAbscissa(0));
  EXPECT_EQ(gCalls[1], -three.GetAbscissa(0));
  EXPECT_EQ(gCalls[2], 0.0);
  EXPECT_EQ(reports.size(), 0u);
}

TEST(GaussHermite, OrdersUpTo150ConvergeAndWeightsSumToSqrtPi) {
  kxtest::ReportRecorder reports;
  for (int n = 1; n <= 150; ++n) {
    SCOPED_TRACE(n);
    KxGaussHermiteQ rule(&One, n);
    ASSERT_EQ(rule.GetNumber(), (n + 1) / 2);
    EXPECT_TRUE(rule.IsSound());
    // Every stored entry is a +-x pair except the middle 0 of an odd order.
    // n positive terms within a few eps each, n roundings of the sum.
    const double sum =
        2 * WeightSum(rule) - (n % 2 == 1 ? rule.GetWeight(rule.GetNumber() - 1) : 0);
    EXPECT_NEAR(sum, kSqrtPi, (n + 8) * eps * kSqrtPi);
    EXPECT_NEAR(rule.Integral(), kSqrtPi, (n + 8) * eps * kSqrtPi);
    const int positive = n / 2;
    for (int i = 1; i < positive; ++i) ASSERT_LT(rule.GetAbscissa(i), rule.GetAbscissa(i - 1));
    if (positive > 0) {
      EXPECT_GT(rule.GetAbscissa(positive - 1), 0.0);
    }
  }
  EXPECT_EQ(reports.size(), 0u);
}

TEST(GaussHermite, ExactForPolynomialsBelowDegreeTwoN) {
  // Integral of x^(2k) e^(-x^2) is Gamma(k + 1/2); odd powers vanish exactly.
  // Positive sums of n terms, each with the weight's few eps and pow's ulp.
  struct Case {
    int n;
    double tol;
  };
  for (const Case& c : {Case{10, 32 * eps}, Case{11, 32 * eps}, Case{40, 128 * eps}}) {
    KxGaussHermiteQ rule(&Power, c.n);
    for (gPower = 0; gPower < 2 * c.n; ++gPower) {
      SCOPED_TRACE(::testing::Message() << "n " << c.n << " power " << gPower);
      if (gPower % 2 == 1) {
        EXPECT_EQ(rule.Integral(), 0.0);
      } else {
        const double exact = std::tgamma(gPower / 2 + 0.5);
        EXPECT_NEAR(rule.Integral(), exact, c.tol * exact);
      }
    }
  }
}

TEST(GaussHermite, NonPositiveOrdersGiveAnEmptyRule) {
  for (int n : {0, -1, -2, -3, -100}) {
    SCOPED_TRACE(n);
    kxtest::ReportRecorder reports;
    gCalls.clear();
    KxGaussHermiteQ rule(&Recorded, n);
    EXPECT_EQ(rule.GetNumber(), 0);
    EXPECT_EQ(rule.Integral(), 0.0);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(reports.size(), 0u);
  }
}

TEST(GaussHermite, HighOrdersAreSound) {
  // Beyond order 188 the plain recurrence overflowed and the first guesses
  // failed (order 300 gave 1.289 for sqrt(pi)). x^2 integrates to sqrt(pi)/2.
  for (int n : {189, 199, 300, 501, 1000, 4000}) {
    SCOPED_TRACE(n);
    kxtest::ReportRecorder reports;
    KxGaussHermiteQ rule(&Power, n);
    EXPECT_EQ(reports.size(), 0u);
    EXPECT_TRUE(rule.IsSound());
    EXPECT_TRUE(StrictlyOrderedIn(rule, true, n % 2 == 1 ? -1.0 : 0.0, 1e300));
    gPower = 0;
    EXPECT_NEAR(rule.Integral(), kSqrtPi, (n + 8) * eps * kSqrtPi);
    gPower = 2;
    EXPECT_NEAR(rule.Integral(), kSqrtPi / 2, 2 * (n + 8) * eps * kSqrtPi);
  }
  // The largest roots' weights underflow to 0 at high orders.
  KxGaussHermiteQ rule(&One, 1000);
  EXPECT_EQ(rule.GetWeight(0), 0.0);
  EXPECT_GT(rule.GetWeight(rule.GetNumber() - 1), 0.05);
}

TEST(GaussHermite, LargeOrdersMatchSampledReference) {
  // Orders 4000 to 10^5 (built in O(n)), sampled by
  // tools/hermite_large_orders.py at 32 digits: the roots nearest 0, the
  // largest and a spread between. Nodes within 2 ulp of max(1, x); weights
  // in the normal double range within 1e-14, those below it 0 or subnormal.
  kxtest::SampledRules reference;
  ASSERT_NO_FATAL_FAILURE(kxtest::ReadSampledRules("hermite_large_orders.txt", 1, reference));
  ASSERT_EQ(reference.size(), 3u);
  for (const auto& order : reference) {
    const int n = int(order.first[0]);
    SCOPED_TRACE(n);
    kxtest::ReportRecorder reports;
    const KxGaussHermiteQ rule(&One, n);
    ASSERT_TRUE(rule.IsSound());
    EXPECT_EQ(reports.size(), 0u);
    ASSERT_EQ(rule.GetNumber(), (n + 1) / 2);
    kxtest::ExpectSampledNodes(rule, order.second);
  }
}

TEST(GaussHermite, OrdersAboveTheLimitAreRefusedWithoutOverflow) {
  // (n + 1)/2 would overflow at INT_MAX; such orders are refused at once.
  for (int n : {INT_MAX, (1 << 20) + 1}) {
    SCOPED_TRACE(n);
    kxtest::ReportRecorder reports;
    gCalls.clear();
    KxGaussHermiteQ rule(&Recorded, n);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.count(kHermiteOrigin, "InvalidCall", kTooLarge), 1u);
    EXPECT_EQ(rule.GetNumber(), 0);
    EXPECT_FALSE(rule.IsSound());
    EXPECT_EQ(rule.Integral(), 0.0);
    EXPECT_TRUE(gCalls.empty());
  }
}

// ---------------------------------------------------------------- Laguerre

TEST(GaussLaguerre, SmallOrdersMatchClosedForms) {
  kxtest::ReportRecorder reports;
  const double r2 = std::sqrt(2.0);
  KxGaussLaguerreQ plain(&One, 0.0, 2);
  ASSERT_EQ(plain.GetNumber(), 2);
  EXPECT_NEAR(plain.GetAbscissa(0), 2 - r2, 2 * eps);
  EXPECT_NEAR(plain.GetAbscissa(1), 2 + r2, 8 * eps);
  EXPECT_NEAR(plain.GetWeight(0), (2 + r2) / 4, 1e-11 * (2 + r2) / 4);
  EXPECT_NEAR(plain.GetWeight(1), (2 - r2) / 4, 1e-11 * (2 - r2) / 4);

  KxGaussLaguerreQ two(&One, 2.0, 2);
  EXPECT_NEAR(two.GetAbscissa(0), 2.0, 1e-13);
  EXPECT_NEAR(two.GetAbscissa(1), 6.0, 1e-13);
  EXPECT_NEAR(two.GetWeight(0), 1.5, 1e-13);
  EXPECT_NEAR(two.GetWeight(1), 0.5, 1e-13);

  KxGaussLaguerreQ half(&One, 0.5, 1);
  ASSERT_EQ(half.GetNumber(), 1);
  EXPECT_NEAR(half.GetAbscissa(0), 1.5, 2 * eps);
  EXPECT_NEAR(half.GetWeight(0), kSqrtPi / 2, 1e-13);
  EXPECT_EQ(reports.size(), 0u);
}

TEST(GaussLaguerre, WeightsSumToGammaOverOrdersAndExponents) {
  kxtest::ReportRecorder reports;
  for (double alpha = -0.5; alpha <= 10.0; alpha += 0.5) {
    const double moment = std::tgamma(alpha + 1.0);
    for (int n = 1; n <= 100; ++n) {
      SCOPED_TRACE(::testing::Message() << "alpha " << alpha << " n " << n);
      KxGaussLaguerreQ rule(&One, alpha, n);
      ASSERT_EQ(rule.GetNumber(), n);
      EXPECT_TRUE(rule.IsSound());
      // n positive terms within a few eps each, n roundings of the sum.
      EXPECT_NEAR(WeightSum(rule), moment, (n + 8) * eps * moment);
      EXPECT_TRUE(StrictlyOrderedIn(rule, false, 0.0, 1e300));
    }
  }
  EXPECT_EQ(reports.size(), 0u);
}

TEST(GaussLaguerre, ExactForPolynomialsBelowDegreeTwoN) {
  // Integral of x^(alpha + k) e^(-x) is Gamma(alpha + k + 1): positive sums of
  // n terms, each with the weight's few eps and pow's k/2 ulps.
  for (double alpha : {0.0, 1.5}) {
    const int n = 10;
    KxGaussLaguerreQ rule(&Power, alpha, n);
    for (gPower = 0; gPower < 2 * n; ++gPower) {
      SCOPED_TRACE(::testing::Message() << "alpha " << alpha << " power " << gPower);
      const double exact = std::tgamma(alpha + gPower + 1.0);
      EXPECT_NEAR(rule.Integral(), exact, 64 * eps * exact);
    }
  }
}

TEST(GaussLaguerre, InvalidArgumentsGiveAnEmptyRule) {
  struct Case {
    double alpha;
    int n;
    size_t reports;
  };
  const Case cases[] = {{0.0, 0, 0},  {1.0, -1, 0}, {1.0, -50, 0},
                        {-1.0, 5, 1}, {-2.5, 5, 1}, {std::nan(""), 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "alpha " << c.alpha << " n " << c.n);
    kxtest::ReportRecorder reports;
    gCalls.clear();
    KxGaussLaguerreQ rule(&Recorded, c.alpha, c.n);
    EXPECT_EQ(rule.GetNumber(), 0);
    EXPECT_EQ(rule.Integral(), 0.0);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(rule.IsSound(), c.reports == 0);
    EXPECT_EQ(reports.size(), c.reports);
    EXPECT_EQ(reports.count(kLaguerreOrigin, "InvalidCall",
                            "Invalid alpha argument: alpha must exceed -1"),
              c.reports);
  }
}

TEST(GaussLaguerre, HighOrdersAndExponentsAreSound) {
  // From order 363 (alpha = 0.5) the plain recurrence overflowed and the
  // first guesses failed; alpha = 100 defeated them at order 5.
  struct Case {
    double alpha;
    int n;
  };
  for (const Case& c : {Case{0.5, 363}, Case{0.5, 1000}, Case{-0.5, 1000}, Case{10, 1000},
                        Case{100, 5}, Case{100, 300}}) {
    SCOPED_TRACE(::testing::Message() << "alpha " << c.alpha << " n " << c.n);
    kxtest::ReportRecorder reports;
    KxGaussLaguerreQ rule(&One, c.alpha, c.n);
    EXPECT_EQ(reports.size(), 0u);
    EXPECT_TRUE(rule.IsSound());
    EXPECT_TRUE(StrictlyOrderedIn(rule, false, 0.0, 1e300));
    const double moment = std::tgamma(c.alpha + 1.0);
    EXPECT_NEAR(WeightSum(rule), moment, (c.n + 8) * eps * moment);
  }
}

TEST(GaussLaguerre, LargeExponentsAreSoundWhileTheWeightsAreDoubles) {
  // Up to alpha = 171 the weights are doubles (at 171 only from order ~ 300,
  // the total Gamma(172) = 1.2e309 being beyond the range); the former first
  // guesses gave up above alpha = 100 at small orders.
  struct Case {
    double alpha;
    int n;
  };
  for (const Case& c :
       {Case{150, 5}, Case{150, 1000}, Case{170.5, 1}, Case{170.5, 300}, Case{171, 300}}) {
    SCOPED_TRACE(::testing::Message() << "alpha " << c.alpha << " n " << c.n);
    kxtest::ReportRecorder reports;
    KxGaussLaguerreQ rule(&One, c.alpha, c.n);
    EXPECT_EQ(reports.size(), 0u);
    EXPECT_TRUE(rule.IsSound());
    EXPECT_TRUE(StrictlyOrderedIn(rule, false, 0.0, 1e300));
    double scaled = 0.0;  // the sum times 1e-300, which does not overflow
    for (int i = 0; i < rule.GetNumber(); ++i) scaled += rule.GetWeight(i) * 1e-300;
    const double moment = std::exp(std::lgamma(c.alpha + 1.0) - 300.0 * std::log(10.0));
    EXPECT_NEAR(scaled, moment, 1e-12 * moment);
  }
  // Beyond, a weight exceeds the double range: refused with one report.
  for (const Case& c : {Case{171.5, 50}, Case{1000, 5}, Case{1000, 1000}, Case{1e4, 5}}) {
    SCOPED_TRACE(::testing::Message() << "alpha " << c.alpha << " n " << c.n);
    kxtest::ReportRecorder reports;
    KxGaussLaguerreQ rule(&Recorded, c.alpha, c.n);
    EXPECT_EQ(reports.count(kLaguerreOrigin, "OutOfRange",
                            "Rule refused: weights not representable in double"),
              1u);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_FALSE(rule.IsSound());
    EXPECT_EQ(rule.GetNumber(), 0);
    gCalls.clear();
    EXPECT_EQ(rule.Integral(), 0.0);
    EXPECT_TRUE(gCalls.empty());
  }
  kxtest::ReportRecorder reports;
  KxGaussLaguerreQ big(&One, 0.5, (1 << 20) + 1);
  EXPECT_EQ(reports.count(kLaguerreOrigin, "InvalidCall", kTooLarge), 1u);
  EXPECT_EQ(big.GetNumber(), 0);
  EXPECT_FALSE(big.IsSound());
}

TEST(GaussLaguerre, LargeOrdersMatchSampledReference) {
  // Orders 300 to 10^5 (built in O(n)) for alpha from 0.5 to 160, sampled by
  // tools/laguerre_large_orders.py at 40 digits: the smallest roots, the
  // largest and a spread between. Nodes within 2 ulp of max(1, x); weights
  // in the normal double range within 1e-14, those below it 0 or subnormal.
  kxtest::SampledRules reference;
  ASSERT_NO_FATAL_FAILURE(kxtest::ReadSampledRules("laguerre_large_orders.txt", 2, reference));
  ASSERT_EQ(reference.size(), 6u);
  for (const auto& rule : reference) {
    const double alpha = rule.first[0];
    const int n = int(rule.first[1]);
    SCOPED_TRACE(::testing::Message() << "alpha " << alpha << " n " << n);
    kxtest::ReportRecorder reports;
    const KxGaussLaguerreQ q(&One, alpha, n);
    ASSERT_TRUE(q.IsSound());
    EXPECT_EQ(reports.size(), 0u);
    ASSERT_EQ(q.GetNumber(), n);
    kxtest::ExpectSampledNodes(q, rule.second);
  }
}

// ---------------------------------------------------------------- Jacobi

TEST(GaussJacobi, SmallOrdersMatchClosedForms) {
  kxtest::ReportRecorder reports;
  struct Case {
    const char* name;
    double alpha, beta;
    std::vector<double> nodes, weights;
    double weightTol;
  };
  const double s6 = std::sqrt(0.6);
  const double h3 = std::sqrt(3.0) / 2;
  const double r2 = 1 / std::sqrt(2.0);
  const Case cases[] = {
      {"Legendre 2", 0, 0, {0.5773502691896257, -0.5773502691896257}, {1, 1}, 4 * eps},
      {"Legendre 3", 0, 0, {s6, 0, -s6}, {5.0 / 9, 8.0 / 9, 5.0 / 9}, 4 * eps},
      {"Chebyshev 3", -0.5, -0.5, {h3, 0, -h3}, {kPi / 3, kPi / 3, kPi / 3}, 8 * eps},
      {"second kind 3", 0.5, 0.5, {r2, 0, -r2}, {kPi / 8, kPi / 4, kPi / 8}, 8 * eps},
      {"alpha 1, n 1", 1, 0, {-1.0 / 3}, {2}, 4 * eps},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = int(c.nodes.size());
    KxGaussJacobiQ rule(&One, c.alpha, c.beta, n);
    ASSERT_EQ(rule.GetNumber(), n);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(rule.GetAbscissa(i), c.nodes[i], 2 * eps) << "node " << i;
      EXPECT_NEAR(rule.GetWeight(i), c.weights[i], c.weightTol) << "weight " << i;
    }
  }
  EXPECT_EQ(reports.size(), 0u);
}

TEST(GaussJacobi, WeightsSumToMomentOverOrdersAndExponents) {
  kxtest::ReportRecorder reports;
  for (double alpha = -0.5; alpha <= 2.0; alpha += 0.5) {
    for (double beta = -0.5; beta <= 2.0; beta += 0.5) {
      const double moment = JacobiMoment(alpha, beta);
      for (int n = 1; n <= 100; ++n) {
        SCOPED_TRACE(::testing::Message() << "alpha " << alpha << " beta " << beta << " n " << n);
        KxGaussJacobiQ rule(&One, alpha, beta, n);
        ASSERT_EQ(rule.GetNumber(), n);
        EXPECT_TRUE(rule.IsSound());
        // n positive terms within a few eps each, n roundings of the sum.
        EXPECT_NEAR(rule.Integral(), moment, (n + 16) * eps * moment);
        EXPECT_TRUE(StrictlyOrderedIn(rule, true, -1.0, 1.0));
      }
    }
  }
  EXPECT_EQ(reports.size(), 0u);
}

TEST(GaussJacobi, ExactForPolynomialsBelowDegreeTwoN) {
  // Integral of (1 - x)^alpha (1 + x)^(beta + k) over [-1, 1] is
  // 2^(alpha + beta + k + 1) B(alpha + 1, beta + k + 1): positive sums of n
  // terms, each with the weight's few eps and pow's k/2 ulps.
  struct Case {
    double alpha, beta;
    int n;
  };
  for (const Case& c : {Case{1, 2, 4}, Case{-0.5, 1.5, 12}}) {
    KxGaussJacobiQ rule(&PowerOfOnePlus, c.alpha, c.beta, c.n);
    for (gPower = 0; gPower < 2 * c.n; ++gPower) {
      SCOPED_TRACE(::testing::Message()
                   << "alpha " << c.alpha << " beta " << c.beta << " power " << gPower);
      const double exact = JacobiMoment(c.alpha, c.beta + gPower);
      EXPECT_NEAR(rule.Integral(), exact, 64 * eps * exact);
    }
  }
}

TEST(GaussJacobi, InvalidArgumentsGiveAnEmptyRule) {
  struct Case {
    double alpha, beta;
    int n;
    size_t reports;
  };
  const Case cases[] = {
      {0, 0, 0, 0},  {0.5, 1, -1, 0}, {0.5, 1, -30, 0},        {-1, 0, 5, 1},
      {0, -1, 5, 1}, {-3, -2, 5, 1},  {std::nan(""), 0, 5, 1}, {0, std::nan(""), 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "alpha " << c.alpha << " beta " << c.beta << " n " << c.n);
    kxtest::ReportRecorder reports;
    gCalls.clear();
    KxGaussJacobiQ rule(&Recorded, c.alpha, c.beta, c.n);
    EXPECT_EQ(rule.GetNumber(), 0);
    EXPECT_EQ(rule.Integral(), 0.0);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(rule.IsSound(), c.reports == 0);
    EXPECT_EQ(reports.size(), c.reports);
    EXPECT_EQ(reports.count(kJacobiOrigin, "InvalidCall",
                            "Invalid alpha or beta argument: both must exceed -1"),
              c.reports);
  }
}

TEST(GaussJacobi, LargeAndUnequalExponentsGiveSoundRules) {
  // Each of these was refused as unusable by the former first guesses
  // ((20, 10) from order 33 only because three nodes came out of order).
  struct Case {
    double alpha, beta;
    int n;
  };
  const Case cases[] = {{200, -0.9, 4},  {50, 50, 100},      {20, 10, 2},    {20, 10, 33},
                        {20, 10, 500},   {300, 300, 1000},   {800, 20, 200}, {0.5, 900, 1000},
                        {60, -0.7, 700}, {-0.99, -0.99, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "alpha " << c.alpha << " beta " << c.beta << " n " << c.n);
    kxtest::ReportRecorder reports;
    KxGaussJacobiQ rule(&PowerOfOnePlus, c.alpha, c.beta, c.n);
    EXPECT_EQ(reports.size(), 0u);
    EXPECT_TRUE(rule.IsSound());
    ASSERT_EQ(rule.GetNumber(), c.n);
    EXPECT_TRUE(StrictlyOrderedIn(rule, true, -1.0, 1.0));
    // Moments of (1 + x)^k: 2^(s+k+1) B(alpha + 1, beta + k + 1), by lgamma.
    for (gPower = 0; gPower <= 3; ++gPower) {
      const double k = gPower;
      const double moment =
          std::exp((c.alpha + c.beta + k + 1) * std::log(2.0) + std::lgamma(c.alpha + 1) +
                   std::lgamma(c.beta + k + 1) - std::lgamma(c.alpha + c.beta + k + 2));
      EXPECT_NEAR(rule.Integral(), moment, 1e-11 * moment) << "k " << gPower;
    }
  }
}

TEST(GaussJacobi, HalfIntegerExponentsMatchClosedFormsOnBothPaths) {
  // With exponents +-1/2 the rule is known in closed form: in theta_j =
  // arccos x_j, (-1/2, -1/2) has (2j - 1) pi / 2n, weights pi/n; (1/2, 1/2)
  // j pi / (n + 1), weights pi/(n + 1) sin^2 theta_j; (1/2, -1/2)
  // 2j pi / (2n + 1), weights 4 pi/(2n + 1) sin^2(theta_j / 2), and
  // (-1/2, 1/2) its mirror. Orders below and above the O(n) crossover; every
  // node within 2 eps max(|x|, 1/2), every weight within 1e-14.
  using L = long double;
  const L pi = 3.141592653589793238462643383279502884L;
  struct Case {
    double alpha, beta;
  };
  const Case cases[] = {{-0.5, -0.5}, {0.5, 0.5}, {0.5, -0.5}, {-0.5, 0.5}};
  for (const Case& c : cases) {
    for (int n : {127, 128, 5001, 100000}) {
      SCOPED_TRACE(::testing::Message() << "alpha " << c.alpha << " beta " << c.beta << " n " << n);
      kxtest::ReportRecorder reports;
      const KxGaussJacobiQ rule(&One, c.alpha, c.beta, n);
      ASSERT_TRUE(rule.IsSound());
      EXPECT_EQ(reports.size(), 0u);
      ASSERT_EQ(rule.GetNumber(), n);
      int bad = 0;
      for (int i = 0; i < n; ++i) {
        const int j = i + 1;  // counted from +1
        L x, w;
        if (c.alpha == -0.5 && c.beta == -0.5) {
          x = std::cos((2 * j - 1) * pi / (2 * n));
          w = pi / n;
        } else if (c.alpha == 0.5 && c.beta == 0.5) {
          // sin and cos of angles beyond pi/2 from their supplements.
          const int k = std::min(j, n + 1 - j);
          x = (j == k ? 1 : -1) * std::cos(k * pi / (n + 1));
          w = pi / (n + 1) * std::sin(k * pi / (n + 1)) * std::sin(k * pi / (n + 1));
        } else {
          const int k = c.alpha > 0 ? j : n + 1 - j;
          const L half = k * pi / (2 * n + 1);
          x = (c.alpha > 0 ? 1 : -1) * std::cos(2 * half);
          w = 4 * pi / (2 * n + 1) * std::sin(half) * std::sin(half);
        }
        const double tol = 2 * eps * std::fmax(std::fabs(double(x)), 0.5);
        if (std::fabs(rule.GetAbscissa(i) - double(x)) > tol ||
            std::fabs(rule.GetWeight(i) - double(w)) > 1e-14 * double(w)) {
          if (++bad <= 3)
            ADD_FAILURE() << "entry " << i << ": " << rule.GetAbscissa(i) << " "
                          << rule.GetWeight(i) << " expected " << double(x) << " " << double(w);
        }
      }
      EXPECT_EQ(bad, 0);
    }
  }
}

TEST(GaussJacobi, LargeOrdersMatchSampledReference) {
  // Orders 128 to 10^5 (built in O(n)) for exponents from -0.99 to 1000,
  // sampled by tools/jacobi_large_orders.py at 32 digits: the roots nearest
  // each end and a spread between. Nodes within 2 eps max(|x|, 1/2); weights
  // in the normal double range within 1e-14, those below it 0 or subnormal.
  kxtest::SampledRules reference;
  ASSERT_NO_FATAL_FAILURE(kxtest::ReadSampledRules("jacobi_large_orders.txt", 3, reference));
  ASSERT_EQ(reference.size(), 12u);
  for (const auto& rule : reference) {
    const double alpha = rule.first[0], beta = rule.first[1];
    const int n = int(rule.first[2]);
    SCOPED_TRACE(::testing::Message() << "alpha " << alpha << " beta " << beta << " n " << n);
    kxtest::ReportRecorder reports;
    const KxGaussJacobiQ q(&One, alpha, beta, n);
    ASSERT_TRUE(q.IsSound());
    EXPECT_EQ(reports.size(), 0u);
    ASSERT_EQ(q.GetNumber(), n);
    for (const kxtest::SampledNode& e : rule.second) {
      EXPECT_NEAR(q.GetAbscissa(e.index), e.x, 2 * eps * std::fmax(std::fabs(e.x), 0.5))
          << "node " << e.index;
      if (e.w >= std::numeric_limits<double>::min())
        EXPECT_NEAR(q.GetWeight(e.index), e.w, 1e-14 * e.w) << "weight " << e.index;
      else
        EXPECT_LT(q.GetWeight(e.index), std::numeric_limits<double>::min()) << "weight " << e.index;
    }
  }
}

TEST(GaussJacobi, UnrepresentableWeightsAndLargeOrdersAreRefused) {
  // beta just above -1 with alpha = 1000: the weight near -1 exceeds the
  // double range (the moment is about 1e311). One report, no rule.
  {
    kxtest::ReportRecorder reports;
    KxGaussJacobiQ rule(&One, 1000.0, -1.0 + 1e-10, 3);
    EXPECT_EQ(reports.count(kJacobiOrigin, "OutOfRange",
                            "Rule refused: weights not representable in double"),
              1u);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_FALSE(rule.IsSound());
    EXPECT_EQ(rule.GetNumber(), 0);
    EXPECT_EQ(rule.Integral(), 0.0);
  }
  // Exponents far beyond 1000 at an order of the O(n) path: refused once,
  // without marching on ever smaller steps.
  for (const double alpha : {3.7933378131966452e19, 1e6}) {
    SCOPED_TRACE(alpha);
    kxtest::ReportRecorder reports;
    KxGaussJacobiQ rule(&One, alpha, 0.0, 263);
    EXPECT_EQ(reports.count(kJacobiOrigin, "OutOfRange",
                            "Rule refused: weights not representable in double"),
              1u);
    EXPECT_FALSE(rule.IsSound());
    EXPECT_EQ(rule.GetNumber(), 0);
  }
  kxtest::ReportRecorder reports;
  KxGaussJacobiQ big(&One, 0.5, 0.5, (1 << 20) + 1);
  EXPECT_EQ(reports.count(kJacobiOrigin, "InvalidCall", kTooLarge), 1u);
  EXPECT_FALSE(big.IsSound());
}

// ---------------------------------------------------------------- all rules

TEST(GaussRules, IntegralsCallTheIntegrandOncePerNodeInIndexOrder) {
  KxGaussChebyshevQ chebyshev(&Recorded, 5);
  KxGaussHermiteQ hermite(&Recorded, 6);
  KxGaussLaguerreQ laguerre(&Recorded, 1.5, 5);
  KxGaussJacobiQ jacobi(&Recorded, 0.5, 1.0, 5);
  std::vector<double> expected;
  for (double x : Nodes(chebyshev)) expected.push_back(2.0 + 0.5 * x);
  gCalls.clear();
  chebyshev.Integral(1.5, 2.5);  // mid 2, half 0.5
  ASSERT_EQ(gCalls.size(), expected.size());
  for (size_t k = 0; k < gCalls.size(); ++k) EXPECT_NEAR(gCalls[k], expected[k], 2 * eps) << k;

  expected.clear();
  for (int i = 0; i < 3; ++i) {
    expected.push_back(hermite.GetAbscissa(i));
    expected.push_back(-hermite.GetAbscissa(i));
  }
  gCalls.clear();
  hermite.Integral();
  EXPECT_EQ(gCalls, expected);

  // Laguerre and Jacobi: each stored node once, in index order.
  gCalls.clear();
  laguerre.Integral();
  EXPECT_EQ(gCalls, Nodes(laguerre));
  gCalls.clear();
  jacobi.Integral();
  EXPECT_EQ(gCalls, Nodes(jacobi));
}

// ---------------------------------------------------------------- reference data

// Nodes and weights from tools/quadrature_rules.py (60-digit Golub–Welsch,
// orders up to 150) and tools/quadrature_high_orders.py (40-digit Newton and
// Christoffel numbers, Hermite 200 and 1000, Laguerre 500 and 1000).
// Nodes within 2 eps of max(1, |x|) (measured at most 0.96), weights within
// 64 eps relative (measured at most 34, Laguerre order 1000); weights below
// the double range are compared to their subnormal or zero reference.
TEST(GaussRules, MatchHighPrecisionReference) {
  struct Rule {
    std::string kind;
    double alpha, beta;
    int n;
    std::vector<double> nodes, weights;
  };
  std::vector<Rule> rules;
  for (const char* file : {"/quadrature_rules.txt", "/quadrature_high_orders.txt",
                           "/quadrature_jacobi_exponents.txt"}) {
    std::ifstream in(std::string(KX_TEST_DATA_DIR) + file);
    ASSERT_TRUE(in.good()) << file;
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      Rule r;
      int index;
      double x, w;
      fields >> r.kind >> r.alpha >> r.beta >> r.n >> index >> x >> w;
      ASSERT_FALSE(fields.fail()) << line;
      if (rules.empty() || rules.back().kind != r.kind || rules.back().alpha != r.alpha ||
          rules.back().beta != r.beta || rules.back().n != r.n)
        rules.push_back(r);
      ASSERT_EQ(size_t(index), rules.back().nodes.size()) << line;
      rules.back().nodes.push_back(x);
      rules.back().weights.push_back(w);
    }
  }
  ASSERT_FALSE(rules.empty());
  kxtest::ReportRecorder reports;
  for (const Rule& r : rules) {
    SCOPED_TRACE(::testing::Message()
                 << r.kind << " alpha " << r.alpha << " beta " << r.beta << " n " << r.n);
    std::unique_ptr<KxVGaussianQuadrature> rule;
    if (r.kind == "hermite") {
      rule.reset(new KxGaussHermiteQ(&One, r.n));
    } else if (r.kind == "laguerre") {
      rule.reset(new KxGaussLaguerreQ(&One, r.alpha, r.n));
    } else {
      rule.reset(new KxGaussJacobiQ(&One, r.alpha, r.beta, r.n));
    }
    EXPECT_TRUE(rule->IsSound());
    ASSERT_EQ(size_t(rule->GetNumber()), r.nodes.size());
    const double tiny = std::numeric_limits<double>::denorm_min();
    for (int i = 0; i < rule->GetNumber(); ++i) {
      const double x = r.nodes[i];
      const double w = r.weights[i];
      EXPECT_NEAR(rule->GetAbscissa(i), x, 2 * eps * std::fmax(1.0, std::fabs(x))) << "node " << i;
      EXPECT_NEAR(rule->GetWeight(i), w, 64 * eps * w + 2 * tiny) << "weight " << i;
    }
  }
  EXPECT_EQ(reports.size(), 0u);
}
