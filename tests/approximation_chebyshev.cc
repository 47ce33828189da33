// Chebyshev approximation: the series of a function, of its derivatives and of
// its integral, their evaluation, and the reports for input they cannot serve.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KxChebyshevApproximation.hh"
#include "KxTestSupport.hh"

using kxtest::eps;

namespace {

const char* const kConstructor = "KxChebyshevApproximation::KxChebyshevApproximation()";
const char* const kEvaluation = "KxChebyshevApproximation::ChebyshevEvaluation()";
const char* const kGetCof = "KxChebyshevApproximation::GetChebyshevCof()";
const char* const kDerivative = "KxChebyshevApproximation::DerivativeChebyshevCof()";
const char* const kIntegral = "KxChebyshevApproximation::IntegralChebyshevCof()";

double Square(double x) {
  return x * x;
}
double Cube(double x) {
  return x * x * x;
}
double Exp(double x) {
  return std::exp(x);
}
double Quadratic(double x) {
  return 1.0 + x + x * x;
}

// Records the arguments of every call.
std::vector<double> gCalls;
double RecordedExp(double x) {
  gCalls.push_back(x);
  return std::exp(x);
}

// Bound of the rounding in a coefficient of the n-coefficient series of a
// function bounded by maxAbs: each cosine argument (k + 1/2) j pi / n < n pi
// carries two roundings, the sum n more; times 2/n for n terms.
double RoundingBound(double maxAbs, int n) {
  return 2.0 * maxAbs * (2.0 * M_PI * n + n + 1) * eps;
}

std::vector<double> Coefficients(const KxChebyshevApproximation& s) {
  std::vector<double> c;
  for (int i = 0; i < s.GetNumber(); ++i) c.push_back(s.GetChebyshevCof(i));
  return c;
}

void ExpectCoefficients(const KxChebyshevApproximation& s, const std::vector<double>& expected,
                        double tol) {
  ASSERT_EQ(s.GetNumber(), int(expected.size()));
  for (size_t j = 0; j < expected.size(); ++j)
    EXPECT_NEAR(s.GetChebyshevCof(int(j)), expected[j], tol) << "coefficient " << j;
}

// Reference coefficients of exp on [0, 1] (tools/chebyshev_exp_coefficients.py).
std::vector<double> ExpReference(int n) {
  std::ifstream in(std::string(KX_TEST_DATA_DIR) + "/chebyshev_exp_coefficients.txt");
  std::vector<double> c;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int size = 0;
    int j = 0;
    double value = 0.0;
    fields >> size >> j >> value;
    if (size == n && j == int(c.size())) c.push_back(value);
  }
  return c;
}

}  // namespace

TEST(ChebyshevApproximation, SquareOnUnitIntervalByAllThreeConstructors) {
  kxtest::ReportRecorder reports;
  KxChebyshevApproximation function(&Square, 3, -1.0, 1.0);
  ExpectCoefficients(function, {1.0, 0.0, 0.5}, 1e-15);
  EXPECT_NEAR(function.ChebyshevEvaluation(0.5), 0.25, 1e-15);

  KxChebyshevApproximation derivative(&Square, 3, 1, -1.0, 1.0);
  ExpectCoefficients(derivative, {0.0, 2.0}, 1e-14);
  EXPECT_NEAR(derivative.ChebyshevEvaluation(0.5), 1.0, 1e-14);

  // Three coefficients cannot hold the cubic integral: its T3 term is dropped.
  KxChebyshevApproximation integral(&Square, -1.0, 1.0, 3);
  ExpectCoefficients(integral, {0.5, 0.25, 0.0}, 1e-15);
  EXPECT_NEAR(integral.ChebyshevEvaluation(-1.0), 0.0, 1e-15);
  EXPECT_NEAR(integral.ChebyshevEvaluation(1.0), 0.5, 1e-15);
  EXPECT_EQ(reports.size(), 0u);
}

TEST(ChebyshevApproximation, ExpAndItsIntegralAndDerivativeForwardAndBackward) {
  struct Case {
    const char* name;
    double a;
    double b;
  };
  const Case cases[] = {{"[0, 1]", 0.0, 1.0}, {"[1, 0] backwards", 1.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kxtest::ReportRecorder reports;
    KxChebyshevApproximation function(&Exp, 12, c.a, c.b);
    KxChebyshevApproximation integral(&Exp, c.a, c.b, 12);
    KxChebyshevApproximation derivative(&Exp, 12, 1, c.a, c.b);
    EXPECT_EQ(derivative.GetNumber(), 11);
    for (int i = 0; i <= 100; ++i) {
      const double x = 0.01 * i;
      SCOPED_TRACE(x);
      EXPECT_NEAR(function.ChebyshevEvaluation(x), std::exp(x), 1e-14);
      EXPECT_NEAR(integral.ChebyshevEvaluation(x), std::exp(x) - std::exp(c.a), 1e-14);
      EXPECT_NEAR(derivative.ChebyshevEvaluation(x), std::exp(x), 1e-12);
    }
    EXPECT_EQ(reports.size(), 0u);
  }
}

TEST(ChebyshevApproximation, CoefficientsMatchHighPrecisionReference) {
  for (int n : {12, 50}) {
    SCOPED_TRACE(n);
    const std::vector<double> reference = ExpReference(n);
    ASSERT_EQ(reference.size(), size_t(n));
    const double tol = RoundingBound(std::exp(1.0), n);
    KxChebyshevApproximation forward(&Exp, n, 0.0, 1.0);
    ExpectCoefficients(forward, reference, tol);
    // Backwards the variable y changes sign: T_j(-y) = (-1)^j T_j(y).
    KxChebyshevApproximation backward(&Exp, n, 1.0, 0.0);
    std::vector<double> mirrored = reference;
    for (int j = 1; j < n; j += 2) mirrored[j] = -mirrored[j];
    ExpectCoefficients(backward, mirrored, tol);
  }
}

TEST(ChebyshevApproximation, FunctionIsCalledAtTheNodesOnlyDuringConstruction) {
  struct Case {
    const char* name;
    double a;
    double b;
  };
  const Case cases[] = {{"forward", -1.0, 3.0}, {"backward", 3.0, -1.0}};
  const int n = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double mid = 0.5 * (c.a + c.b);
    const double half = 0.5 * (c.b - c.a);
    gCalls.clear();
    KxChebyshevApproximation function(&RecordedExp, n, c.a, c.b);
    KxChebyshevApproximation derivative(&RecordedExp, n, 2, c.a, c.b);
    KxChebyshevApproximation integral(&RecordedExp, c.a, c.b, n);
    ASSERT_EQ(gCalls.size(), size_t(3 * n));
    for (size_t i = 0; i < gCalls.size(); ++i) {
      const int k = int(i) % n;
      EXPECT_NEAR(gCalls[i], mid + half * std::cos(M_PI * (k + 0.5) / n), 4 * eps * 3.0)
          << "call " << i;
    }
    // The first node lies nearest b.
    EXPECT_LT(std::fabs(gCalls[0] - c.b), std::fabs(gCalls[n - 1] - c.b));
    function.ChebyshevEvaluation(0.5);
    derivative.ChebyshevEvaluation(0.5);
    integral.ChebyshevEvaluation(0.5);
    std::vector<double> out(n);
    function.DerivativeChebyshevCof(out.data());
    function.IntegralChebyshevCof(out.data());
    EXPECT_EQ(gCalls.size(), size_t(3 * n));
  }
}

TEST(ChebyshevApproximation, CoefficientOperationsOnPolynomials) {
  // On [-1, 2], x = 1/2 + 3y/2. With four coefficients x^3 and x^2 are exact;
  // 3x^2 = 4.125 + 4.5 T1 + 3.375 T2 and, T4 term 0, the integral of x^2 from -1
  // (x^3 + 1)/3 = 0.9375 + 1.21875 T1 + 0.5625 T2 + 0.28125 T3.
  kxtest::ReportRecorder reports;
  const int n = 4;
  const double a = -1.0;
  const double b = 2.0;
  const double half = 1.5;
  KxChebyshevApproximation cube(&Cube, n, a, b);
  std::vector<double> der(n);
  cube.DerivativeChebyshevCof(der.data());
  // der_j sums 2k c_k / half over k > j.
  const double derTol = n * (n - 1) / half * RoundingBound(8.0, n);
  const std::vector<double> derExact = {8.25, 4.5, 3.375, 0.0};
  for (int j = 0; j < n; ++j) EXPECT_NEAR(der[j], derExact[j], derTol) << "coefficient " << j;
  EXPECT_EQ(der[3], 0.0);

  KxChebyshevApproximation square(&Square, n, a, b);
  std::vector<double> integ(n);
  square.IntegralChebyshevCof(integ.data());
  // integ_j = half (c_(j-1) - c_(j+1)) / 2j; integ_0 sums n of them twice.
  const double integTol = 2 * n * half * RoundingBound(4.0, n);
  const std::vector<double> integExact = {1.875, 1.21875, 0.5625, 0.28125};
  for (int j = 0; j < n; ++j) EXPECT_NEAR(integ[j], integExact[j], integTol) << "coefficient " << j;

  // The derivative and integral constructors store exactly these series.
  KxChebyshevApproximation cubeDerivative(&Cube, n, 1, a, b);
  EXPECT_EQ(Coefficients(cubeDerivative), std::vector<double>(der.begin(), der.begin() + 3));
  KxChebyshevApproximation squareIntegral(&Square, a, b, n);
  EXPECT_EQ(Coefficients(squareIntegral), integ);
  EXPECT_NEAR(squareIntegral.ChebyshevEvaluation(a), 0.0, 2 * n * integTol);
  EXPECT_EQ(reports.size(), 0u);
}

TEST(ChebyshevApproximation, EvaluationOutsideTheIntervalIsReportedAndContinued) {
  // x^3 with three coefficients on [-1, 1] is the interpolant 3x/4 (T3 vanishes
  // at the nodes), so beyond the interval the series and the function differ.
  KxChebyshevApproximation cube(&Cube, 3, -1.0, 1.0);
  KxChebyshevApproximation backward(&Cube, 3, 1.0, -1.0);
  struct Case {
    double x;
    size_t reports;
  };
  const Case cases[] = {{1.0, 0}, {-1.0, 0}, {0.0, 0}, {1.5, 1}, {-1.5, 1}, {1.0 + 2 * eps, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    for (const KxChebyshevApproximation* s : {&cube, &backward}) {
      kxtest::ReportRecorder reports;
      const double value = s->ChebyshevEvaluation(c.x);
      // The series at y = x / half, T2(y) = 2y^2 - 1, from its own coefficients.
      const double y = s == &cube ? c.x : -c.x;
      const double t2 = 2.0 * y * y - 1.0;
      const std::vector<double> cof = Coefficients(*s);
      EXPECT_NEAR(value, 0.5 * cof[0] + cof[1] * y + cof[2] * t2, 8 * eps);
      // The coefficients are within RoundingBound of 0, 3/4, 0 (times |T_j(y)|).
      const double tol = (0.5 + std::fabs(y) + std::fabs(t2)) * RoundingBound(1.0, 3);
      EXPECT_NEAR(value, 0.75 * c.x, tol);
      EXPECT_EQ(reports.size(), c.reports);
      EXPECT_EQ(reports.count(kEvaluation, "InvalidCall", "Invalid argument !"), c.reports);
    }
  }
}

TEST(ChebyshevApproximation, CoefficientIndexOutOfRangeIsReportedAndYieldsZero) {
  KxChebyshevApproximation square(&Square, 3, -1.0, 1.0);
  for (int i : {-1, 3, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(i);
    kxtest::ReportRecorder reports;
    EXPECT_EQ(square.GetChebyshevCof(i), 0.0);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.count(kGetCof, "InvalidCall", "Argument out of range !"), 1u);
  }
}

TEST(ChebyshevApproximation, DerivativeOrderNotBelowTheNumberOfCoefficients) {
  // 1 + x + x^2 on [-1, 1]: the second derivative is 2 (coefficient 4); with two
  // coefficients the series is the line 1.5 + x through the two nodes.
  struct Case {
    int n;
    int m;
    size_t reports;
    std::vector<double> cof;
  };
  const Case cases[] = {
      {3, 0, 0, {3.0, 1.0, 0.5}},
      {3, -2, 0, {3.0, 1.0, 0.5}},
      {3, 2, 0, {4.0}},
      {3, 3, 1, {4.0}},
      {3, 100, 1, {4.0}},
      {2, 2, 1, {2.0}},
      {1, 1, 1, {2.0}},
      {1, INT_MAX, 1, {2.0}},
      {0, 0, 1, {}},
      {0, -1, 1, {}},
      {-3, 1, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n " << c.n << " m " << c.m);
    kxtest::ReportRecorder reports;
    KxChebyshevApproximation s(&Quadratic, c.n, c.m, -1.0, 1.0);
    EXPECT_EQ(reports.size(), c.reports);
    EXPECT_EQ(reports.count(kConstructor, "InvalidCall", "Invalid arguments !"), c.reports);
    ExpectCoefficients(s, c.cof, 16 * eps);
  }
}

TEST(ChebyshevApproximation, TooFewCoefficientsNeverReachOutsideTheArrays) {
  const double sentinel = -123.0;
  struct Case {
    const char* name;
    bool integral;  // which constructor
    int n;
    int number;  // coefficients the operations see
    int calls;   // calls of the function
  };
  const Case cases[] = {
      {"function n = 1", false, 1, 1, 1},   {"function n = 0", false, 0, 0, 0},
      {"function n = -4", false, -4, 0, 0}, {"integral n = 1", true, 1, 0, 1},
      {"integral n = 0", true, 0, 0, 0},    {"integral n = -2", true, -2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kxtest::ReportRecorder reports;
    gCalls.clear();
    const auto s = c.integral
                       ? std::make_unique<KxChebyshevApproximation>(&RecordedExp, 0.0, 1.0, c.n)
                       : std::make_unique<KxChebyshevApproximation>(&RecordedExp, c.n, 0.0, 1.0);
    EXPECT_EQ(gCalls.size(), size_t(c.calls));
    // The function constructor with n = 1 is valid; all others are reported.
    const size_t constructorReports = c.number == 1 ? 0 : 1;
    EXPECT_EQ(reports.count(kConstructor, "InvalidCall", "Invalid arguments !"),
              constructorReports);
    ASSERT_EQ(s->GetNumber(), c.number);
    // One coefficient: 2 f(1/2); none: the empty sum.
    EXPECT_NEAR(s->ChebyshevEvaluation(0.25), c.number == 1 ? std::exp(0.5) : 0.0, 4 * eps);

    double der[2] = {sentinel, sentinel};
    double integ[2] = {sentinel, sentinel};
    s->DerivativeChebyshevCof(der);
    s->IntegralChebyshevCof(integ);
    EXPECT_EQ(reports.count(kDerivative, "InvalidCall", "Too few coefficients !"), 1u);
    EXPECT_EQ(reports.count(kIntegral, "InvalidCall", "Too few coefficients !"), 1u);
    EXPECT_EQ(reports.size(), constructorReports + 2);
    EXPECT_EQ(der[0], c.number == 1 ? 0.0 : sentinel);
    EXPECT_EQ(integ[0], c.number == 1 ? 0.0 : sentinel);
    EXPECT_EQ(der[1], sentinel);
    EXPECT_EQ(integ[1], sentinel);
  }
}

TEST(ChebyshevApproximation, EmptyIntervalGivesNonFiniteValues) {
  kxtest::ReportRecorder reports;
  KxChebyshevApproximation function(&Exp, 5, 2.0, 2.0);
  KxChebyshevApproximation derivative(&Exp, 5, 1, 2.0, 2.0);
  KxChebyshevApproximation integral(&Exp, 2.0, 2.0, 5);
  EXPECT_EQ(reports.size(), 0u);
  // Every node is a: the constant term is 2 f(a).
  EXPECT_NEAR(function.GetChebyshevCof(0), 2.0 * std::exp(2.0), 8 * eps * std::exp(2.0));
  for (const KxChebyshevApproximation* s : {&function, &derivative, &integral}) {
    EXPECT_TRUE(std::isnan(s->ChebyshevEvaluation(2.0)));
    EXPECT_FALSE(std::isfinite(s->ChebyshevEvaluation(3.0)));
  }
  EXPECT_EQ(reports.count(kEvaluation, "InvalidCall", "Invalid argument !"), 3u);
  std::vector<double> der(5);
  function.DerivativeChebyshevCof(der.data());
  EXPECT_FALSE(std::isfinite(der[0])) << der[0];
  EXPECT_FALSE(std::isfinite(derivative.GetChebyshevCof(0)));
  // The integral over no width is 0.
  for (int j = 0; j < 5; ++j) EXPECT_EQ(integral.GetChebyshevCof(j), 0.0) << j;
  EXPECT_EQ(reports.size(), 3u);
}
