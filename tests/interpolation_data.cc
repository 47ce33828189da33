// Data interpolation: Neville and rational interpolation, polynomial
// coefficients, cubic splines and the two table searches, with their reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include "KxDataInterpolation.hh"
#include "KxTestSupport.hh"

using kxtest::eps;

namespace {

const char* const kConstructor = "KxDataInterpolation::KxDataInterpolation()";
const char* const kPolynom = "KxDataInterpolation::PolynomInterpolation()";
const char* const kCoefficient = "KxDataInterpolation::PolIntCoefficient()";
const char* const kRational = "KxDataInterpolation::RationalPolInterpolation()";
const char* const kCubic = "KxDataInterpolation::CubicSplineInterpolation()";
const char* const kFast = "KxDataInterpolation::FastCubicSpline()";
const char* const kLocate = "KxDataInterpolation::LocateArgument()";
const char* const kCorrelated = "KxDataInterpolation::CorrelatedSearch()";
const char* const kCoincident = "Coincident nodes !";
const char* const kBadArgument = "Bad fArgument input !";

// A natural spline end.
const double kFree = 1e30;

// Table built from vectors, which the object copies.
struct Table {
  std::vector<double> x, y;
  int n() const { return static_cast<int>(x.size()); }
};

Table Sample(const std::vector<double>& x, double (*f)(double)) {
  Table t{x, {}};
  for (double xi : x) t.y.push_back(f(xi));
  return t;
}

double Cube(double t) {
  return t * t * t;
}

// p(x) = sum c[k] x^k by Horner, and sum |c[k] x^k| for its rounding scale.
double Horner(const std::vector<double>& c, double x) {
  double p = 0.0;
  for (size_t k = c.size(); k-- > 0;) p = p * x + c[k];
  return p;
}

double HornerScale(const std::vector<double>& c, double x) {
  double p = 0.0;
  for (size_t k = c.size(); k-- > 0;) p = p * std::fabs(x) + std::fabs(c[k]);
  return p;
}

// Rounding scale of the coefficient of x^k when the basis polynomials are
// taken from the node polynomial by synthetic division: with A_m the
// coefficients of prod_i (t + |x_i|), sum_j |y_j / phi_j| sum_(m > k) A_m |x_j|^(m-k-1),
// phi_j = prod_(i != j)(x_j - x_i).
double CoefficientScale(const Table& t, int k) {
  const int n = t.n();
  std::vector<double> A = {1.0};
  for (int i = 0; i < n; ++i) {
    A.push_back(0.0);
    for (size_t m = A.size() - 1; m > 0; --m) A[m] = A[m] * std::fabs(t.x[i]) + A[m - 1];
    A[0] *= std::fabs(t.x[i]);
  }
  // A holds prod (t + |x_i|) with A[m] multiplying t^m, m = 0 .. n.
  double s = 0.0;
  for (int j = 0; j < n; ++j) {
    double phi = 1.0;
    for (int i = 0; i < n; ++i)
      if (i != j) phi *= t.x[j] - t.x[i];
    double b = 0.0;
    for (int m = n; m > k; --m) b = b * std::fabs(t.x[j]) + A[m];
    s += std::fabs(t.y[j] / phi) * b;
  }
  return s;
}

// sum |l_i(x) y_i|: the condition of interpolating the table at x, which
// bounds the rounding error of Neville's algorithm to a multiple of n eps.
double LagrangeScale(const Table& t, double x) {
  double s = 0.0;
  for (int i = 0; i < t.n(); ++i) {
    double l = 1.0;
    for (int j = 0; j < t.n(); ++j)
      if (j != i) l *= (x - t.x[j]) / (t.x[i] - t.x[j]);
    s += std::fabs(l * t.y[i]);
  }
  return s;
}

// Interval index of x by the definition, scanning the whole table.
int IndexByDefinition(const std::vector<double>& X, double x) {
  const int n = static_cast<int>(X.size());
  if (x == X[0]) return 0;
  if (x == X[n - 1]) return n - 2;
  if (X[n - 1] >= X[0]) {
    if (x < X[0]) return -1;
    if (x >= X[n - 1]) return n - 1;
    for (int j = 0; j + 1 < n; ++j)
      if (X[j] <= x && x < X[j + 1]) return j;
  } else {
    if (x > X[0]) return -1;
    if (x <= X[n - 1]) return n - 1;
    for (int j = 0; j + 1 < n; ++j)
      if (X[j] > x && x >= X[j + 1]) return j;
  }
  return -2;  // not reached for a monotone table
}

}  // namespace

// ---- polynomial interpolation and coefficients -------------------------------

TEST(PolynomInterpolation, QuadraticTableGivesXSquaredPlusOne) {
  kxtest::ReportRecorder reports;
  Table t{{0, 1, 2}, {1, 2, 5}};
  KxDataInterpolation table(t.x.data(), t.y.data(), t.n());
  double error = 0.0;
  EXPECT_NEAR(table.PolynomInterpolation(1.5, error), 3.25, 4 * eps);
  // 1.5 ties between X[1] and X[2]; from X[1] the path drops X[0] last, so the
  // correction is (1.5 - 1)(1.5 - 2).
  EXPECT_NEAR(error, -0.25, 4 * eps);
  double cof[3] = {-1, -1, -1};
  table.PolIntCoefficient(cof);
  EXPECT_NEAR(cof[0], 1.0, 4 * eps);
  EXPECT_NEAR(cof[1], 0.0, 4 * eps);
  EXPECT_NEAR(cof[2], 1.0, 4 * eps);
  EXPECT_EQ(reports.size(), 0u);
}

TEST(PolynomInterpolation, ReproducesPolynomialsBelowDegreeN) {
  kxtest::ReportRecorder reports;
  // Degree n-1 on ascending irregular nodes, n = 1 .. 8. (Neville's rounding
  // is of order n eps times the condition on ordered nodes; a scrambled order
  // lets intermediate polynomials over wide node sets grow far beyond it.)
  const std::vector<double> all = {0.75, -1.25, 2.0, 0.5, -0.375, 0.125, 1.5, -0.0625};
  const std::vector<double> nodes = {-2.1, -1.3, -0.2, 0.4, 0.9, 1.1, 2.2, 3.0};
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    const std::vector<double> c(all.begin(), all.begin() + n);
    Table t{std::vector<double>(nodes.begin(), nodes.begin() + n), {}};
    for (double xi : t.x) t.y.push_back(Horner(c, xi));
    KxDataInterpolation table(t.x.data(), t.y.data(), n);
    for (double x : {-2.5, -1.3, -0.7, 0.0, 0.65, 1.9, 3.4}) {
      SCOPED_TRACE(x);
      double error = 0.0;
      const double tol = 4 * n * eps * (LagrangeScale(t, x) + HornerScale(c, x));
      EXPECT_NEAR(table.PolynomInterpolation(x, error), Horner(c, x), tol);
    }
    std::vector<double> cof(n, -99.0);
    table.PolIntCoefficient(cof.data());
    for (int k = 0; k < n; ++k) {
      EXPECT_NEAR(cof[k], c[k], 4 * n * eps * CoefficientScale(t, k)) << "power " << k;
    }
  }
  EXPECT_EQ(reports.size(), 0u);
}

TEST(PolynomInterpolation, ValueIndependentOfTableOrder) {
  Table t = Sample({0.1, 0.35, 0.5, 0.8, 1.2, 1.7, 2.0}, [](double x) { return std::exp(x); });
  KxDataInterpolation sorted(t.x.data(), t.y.data(), t.n());
  const std::vector<std::vector<int>> permutations = {
      {6, 5, 4, 3, 2, 1, 0}, {3, 0, 6, 1, 5, 2, 4}, {2, 4, 6, 0, 1, 3, 5}};
  for (const std::vector<int>& p : permutations) {
    Table q;
    for (int i : p) {
      q.x.push_back(t.x[i]);
      q.y.push_back(t.y[i]);
    }
    KxDataInterpolation shuffled(q.x.data(), q.y.data(), q.n());
    for (double x : {0.0, 0.42, 1.0, 1.95, 2.3}) {
      SCOPED_TRACE(x);
      double e1 = 0.0;
      double e2 = 0.0;
      const double tol = 8 * t.n() * eps * LagrangeScale(t, x);
      EXPECT_NEAR(shuffled.PolynomInterpolation(x, e2), sorted.PolynomInterpolation(x, e1), tol);
    }
  }
}

TEST(PolynomInterpolation, StartsFromNearestNodeLowerIndexOnTie) {
  // With two points the single correction is the value minus the starting
  // point's value, which tells which node started the tableau. Both functions
  // are reproduced exactly: a line by the polynomial, 1/(1 + x) by the (0, 1)
  // rational function.
  struct Case {
    const char* name;
    std::vector<double> x;
    double at;
    int start;
  };
  const Case cases[] = {
      {"tie, increasing", {0.0, 2.0}, 1.0, 0},
      {"tie, decreasing", {2.0, 0.0}, 1.0, 0},
      {"nearer X[1]", {0.0, 2.0}, 1.5, 1},
      {"nearer X[0]", {0.0, 2.0}, 0.75, 0},
  };
  double (*line)(double) = [](double x) { return 1.0 + 2.0 * x; };
  double (*hyperbola)(double) = [](double x) { return 1.0 / (1.0 + x); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table p = Sample(c.x, line);
    KxDataInterpolation polynomial(p.x.data(), p.y.data(), 2);
    double error = 0.0;
    EXPECT_DOUBLE_EQ(polynomial.PolynomInterpolation(c.at, error), line(c.at));
    EXPECT_DOUBLE_EQ(error, line(c.at) - p.y[c.start]);
    Table r = Sample(c.x, hyperbola);
    KxDataInterpolation rational(r.x.data(), r.y.data(), 2);
    EXPECT_NEAR(rational.RationalPolInterpolation(c.at, error), hyperbola(c.at), 4 * eps);
    EXPECT_NEAR(error, hyperbola(c.at) - r.y[c.start], 4 * eps);
  }
}

TEST(PolynomInterpolation, ErrorIsTheLastCorrectionOfTheTableauPath) {
  // For p of degree n-1 with leading coefficient 1 the last correction is
  // p(x) minus the interpolant on the n-1 nodes the path kept, which is
  // prod (x - X[i]) over those nodes. The path starts at the nearest node and
  // moves towards the middle of the tableau; which end node it drops is given.
  struct Case {
    double x;
    int dropped;
  };
  const Case cases[] = {{-0.3, 3}, {1.2, 0}, {2.1, 0}, {2.9, 0}, {1.6, 0}, {0.4, 3}};
  Table t = Sample({0, 1, 2, 3}, Cube);
  KxDataInterpolation table(t.x.data(), t.y.data(), t.n());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    double expected = 1.0;
    for (int i = 0; i < 4; ++i)
      if (i != c.dropped) expected *= c.x - t.x[i];
    double error = 0.0;
    const double tol = 16 * eps * LagrangeScale(t, c.x);
    EXPECT_NEAR(table.PolynomInterpolation(c.x, error), Cube(c.x), tol);
    EXPECT_NEAR(error, expected, tol);
  }
}

TEST(PolynomInterpolation, SinglePointLeavesErrorAsSet) {
  kxtest::ReportRecorder reports;
  double x = 2.0;
  double y = -3.5;
  KxDataInterpolation table(&x, &y, 1);
  double error = 123.0;
  EXPECT_EQ(table.PolynomInterpolation(7.0, error), -3.5);
  EXPECT_EQ(error, 123.0);
  double cof = 0.0;
  table.PolIntCoefficient(&cof);
  EXPECT_EQ(cof, -3.5);
  EXPECT_EQ(table.RationalPolInterpolation(7.0, error), -3.5);
  EXPECT_EQ(error, 123.0);
  EXPECT_EQ(table.RationalPolInterpolation(2.0, error), -3.5);
  EXPECT_EQ(error, 0.0);
  EXPECT_EQ(reports.size(), 0u);
}

TEST(PolynomInterpolation, CoincidentNodesReportedPerZeroDifference) {
  struct Case {
    std::vector<double> x;
    size_t reports;
  };
  // Zero differences X[i] - X[i+m] over the tableau: {0,1,1,2} has one (m = 1),
  // {1,1,1} three (two at m = 1, one at m = 2), {3,0,3,0} two (m = 2).
  const Case cases[] = {{{0, 1, 1, 2}, 1}, {{1, 1, 1}, 3}, {{3, 0, 3, 0}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.x));
    Table t = Sample(c.x, [](double x) { return 1.0 + x; });
    KxDataInterpolation table(t.x.data(), t.y.data(), t.n());
    kxtest::ReportRecorder reports;
    double error = 0.0;
    EXPECT_FALSE(std::isfinite(table.PolynomInterpolation(0.5, error)));
    EXPECT_EQ(reports.size(), c.reports);
    EXPECT_EQ(reports.count(kPolynom, "Error", kCoincident), c.reports);
    // The coefficients are not checked for equal nodes; they come out non-finite.
    reports.clear();
    std::vector<double> cof(t.n());
    table.PolIntCoefficient(cof.data());
    EXPECT_FALSE(std::all_of(cof.begin(), cof.end(), [](double v) { return std::isfinite(v); }));
    EXPECT_EQ(reports.size(), 0u);
  }
}

// ---- rational interpolation -------------------------------------------------

TEST(RationalPolInterpolation, OneOverXAtTwoAndAHalf) {
  kxtest::ReportRecorder reports;
  Table t{{1, 2, 3, 4}, {1, 0.5, 1.0 / 3.0, 0.25}};
  KxDataInterpolation table(t.x.data(), t.y.data(), t.n());
  double error = 0.0;
  EXPECT_NEAR(table.RationalPolInterpolation(2.5, error), 0.4, 4 * eps);
  EXPECT_LT(std::fabs(error), 1e-14);
  EXPECT_EQ(reports.size(), 0u);
}

TEST(RationalPolInterpolation, ReproducesDiagonalRationalFunction) {
  // Five points fix a (2, 2) rational function; this one has no pole on the reals.
  auto f = [](double x) { return (1.0 + x + 2.0 * x * x) / (2.0 + x * x); };
  Table t = Sample({-2.0, -0.7, 0.3, 1.4, 2.9}, f);
  KxDataInterpolation table(t.x.data(), t.y.data(), t.n());
  for (double x : {-3.0, -1.5, -0.1, 0.8, 2.0, 4.5}) {
    SCOPED_TRACE(x);
    double error = 0.0;
    EXPECT_NEAR(table.RationalPolInterpolation(x, error), f(x), 64 * eps);
  }
}

TEST(RationalPolInterpolation, MatchesHighPrecisionReferenceAndItsLastCorrection) {
  std::ifstream in(std::string(KX_TEST_DATA_DIR) + "/rational_reference.txt");
  ASSERT_TRUE(in) << "missing rational_reference.txt";
  std::string line;
  while (in.peek() == '#') std::getline(in, line);
  int n = 0;
  in >> n;
  Table t;
  t.x.resize(n);
  t.y.resize(n);
  for (int i = 0; i < n; ++i) in >> t.x[i] >> t.y[i];
  int m = 0;
  in >> m;
  ASSERT_TRUE(in);
  KxDataInterpolation table(t.x.data(), t.y.data(), n);
  for (int q = 0; q < m; ++q) {
    double x = 0.0;
    double full = 0.0;
    double withoutLast = 0.0;
    double withoutFirst = 0.0;
    in >> x >> full >> withoutLast >> withoutFirst;
    ASSERT_TRUE(in);
    SCOPED_TRACE(x);
    // On four points the path from node 0 keeps climbing and drops the last
    // node; from any other start its final step drops the first node.
    int start = 0;
    for (int i = 1; i < n; ++i)
      if (std::fabs(x - t.x[i]) < std::fabs(x - t.x[start])) start = i;
    const double kept = (start == 0) ? withoutLast : withoutFirst;
    double error = 0.0;
    const double tol = 16 * n * eps * std::max(std::fabs(full), std::fabs(kept));
    EXPECT_NEAR(table.RationalPolInterpolation(x, error), full, tol);
    EXPECT_NEAR(error, full - kept, tol) << "start " << start;
  }
}

TEST(RationalPolInterpolation, NodeHitReturnsStoredValueExactly) {
  Table t{{1, 2, 2, 3}, {0.1, 0.7, 0.9, 0.3}};
  KxDataInterpolation table(t.x.data(), t.y.data(), t.n());
  kxtest::ReportRecorder reports;
  for (int i : {0, 1, 3}) {
    double error = 5.0;
    EXPECT_EQ(table.RationalPolInterpolation(t.x[i], error), t.y[i]) << "node " << i;
    EXPECT_EQ(error, 0.0);
  }
  EXPECT_EQ(reports.size(), 0u);
}

TEST(RationalPolInterpolation, ZeroValuesDoNotDivideZeroByZero) {
  // Without the small offset of d, equal zero neighbours would give 0/0.
  Table t{{0, 1, 2, 3}, {0, 0, 0, 0}};
  KxDataInterpolation table(t.x.data(), t.y.data(), t.n());
  kxtest::ReportRecorder reports;
  double error = 0.0;
  const double y = table.RationalPolInterpolation(1.5, error);
  EXPECT_TRUE(std::isfinite(y));
  EXPECT_LT(std::fabs(y), 1e-20);
  EXPECT_EQ(reports.size(), 0u);
}

TEST(RationalPolInterpolation, ZeroDenominatorReportedAndPropagated) {
  // A repeated point (1, 3) makes t - c[i+1] = d[i] - c[i+1] exactly 0 at m = 1.
  Table t{{0, 1, 1, 2}, {1, 3, 3, 2}};
  KxDataInterpolation table(t.x.data(), t.y.data(), t.n());
  kxtest::ReportRecorder reports;
  double error = 0.0;
  EXPECT_FALSE(std::isfinite(table.RationalPolInterpolation(0.5, error)));
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports.count(kRational, "Error", kCoincident), 1u);
}

// ---- cubic spline ------------------------------------------------------------

TEST(CubicSpline, TwoPointNaturalSplineIsTheLine) {
  kxtest::ReportRecorder reports;
  Table t{{0, 1}, {1, 3}};
  KxDataInterpolation spline(t.x.data(), t.y.data(), 2, kFree, kFree);
  for (double x : {-1.0, 0.0, 0.25, 0.6, 1.0, 2.0}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(spline.CubicSplineInterpolation(x), 1.0 + 2.0 * x, 4 * eps);
    EXPECT_NEAR(spline.FastCubicSpline(x, 0), 1.0 + 2.0 * x, 4 * eps);
  }
  EXPECT_EQ(spline.CubicSplineInterpolation(0.25), 1.5);
  EXPECT_EQ(reports.size(), 0u);
}

TEST(CubicSpline, ReproducesCubicsWhoseEndsMatch) {
  // A clamped end with the true slope, or a natural end where the cubic has
  // f'' = 0, makes the spline the cubic itself, on either table direction.
  struct Case {
    const char* name;
    std::vector<double> x;
    double (*f)(double);
    double d1, dn;
  };
  auto mirrored = [](double t) { return Cube(3.0 - t); };
  const Case cases[] = {
      {"t^3 clamped, increasing", {0, 1, 2, 3}, Cube, 0.0, 27.0},
      {"t^3 clamped, decreasing", {3, 2, 1, 0}, Cube, 27.0, 0.0},
      {"t^3 natural at 0", {0, 1, 2, 3}, Cube, kFree, 27.0},
      {"t^3 natural at 0, decreasing", {3, 2, 1, 0}, Cube, 27.0, kFree},
      {"(3-t)^3 natural at 3", {0, 0.5, 2, 3}, mirrored, -27.0, kFree},
      {"t^3 irregular clamped", {-1.5, -0.2, 0.1, 1.7, 2.0}, Cube, 6.75, 12.0},
  };
  kxtest::ReportRecorder reports;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table t = Sample(c.x, c.f);
    KxDataInterpolation spline(t.x.data(), t.y.data(), t.n(), c.d1, c.dn);
    double scale = 0.0;
    for (double yi : t.y) scale = std::max(scale, std::fabs(yi));
    const double lo = std::min(c.x.front(), c.x.back());
    const double hi = std::max(c.x.front(), c.x.back());
    for (int i = 0; i <= 24; ++i) {
      const double x = lo - 0.5 + (hi - lo + 1.0) * i / 24.0;
      SCOPED_TRACE(x);
      const double tol = 16 * eps * (scale + std::fabs(c.f(x)));
      const int k = spline.LocateArgument(x);
      EXPECT_NEAR(spline.FastCubicSpline(x, k), c.f(x), tol);
      if (c.x.back() > c.x.front()) {
        EXPECT_NEAR(spline.CubicSplineInterpolation(x), c.f(x), tol);
      }
    }
  }
  Table inc = Sample({0, 1, 2, 3}, Cube);
  KxDataInterpolation up(inc.x.data(), inc.y.data(), 4, 0.0, 27.0);
  EXPECT_NEAR(up.CubicSplineInterpolation(1.5), 27.0 / 8.0, 8 * eps);
  Table dec = Sample({3, 2, 1, 0}, Cube);
  KxDataInterpolation down(dec.x.data(), dec.y.data(), 4, 27.0, 0.0);
  EXPECT_NEAR(down.FastCubicSpline(1.5, 1), 27.0 / 8.0, 8 * eps);
  EXPECT_EQ(reports.size(), 0u);
}

TEST(CubicSpline, MatchesHighPrecisionReference) {
  std::ifstream in(std::string(KX_TEST_DATA_DIR) + "/spline_reference.txt");
  ASSERT_TRUE(in) << "missing spline_reference.txt";
  std::string line;
  while (in.peek() == '#') std::getline(in, line);
  int n = 0;
  in >> n;
  Table t;
  t.x.resize(n);
  t.y.resize(n);
  for (int i = 0; i < n; ++i) in >> t.x[i] >> t.y[i];
  double d1 = 0.0;
  double dn = 0.0;
  int m = 0;
  in >> d1 >> dn >> m;
  ASSERT_TRUE(in);
  Table r{{t.x.rbegin(), t.x.rend()}, {t.y.rbegin(), t.y.rend()}};
  KxDataInterpolation natural(t.x.data(), t.y.data(), n, kFree, kFree);
  KxDataInterpolation clamped(t.x.data(), t.y.data(), n, d1, dn);
  KxDataInterpolation reversed(r.x.data(), r.y.data(), n, dn, d1);
  // The system is diagonally dominant (condition below 3), so the values carry
  // a few n eps of the table's scale (|Y| <= 1.6 here).
  const double tol = 4 * n * eps * 1.6;
  for (int q = 0; q < m; ++q) {
    double x = 0.0;
    double yn = 0.0;
    double yc = 0.0;
    in >> x >> yn >> yc;
    ASSERT_TRUE(in);
    SCOPED_TRACE(x);
    EXPECT_NEAR(natural.CubicSplineInterpolation(x), yn, tol);
    EXPECT_NEAR(clamped.CubicSplineInterpolation(x), yc, tol);
    EXPECT_NEAR(clamped.FastCubicSpline(x, clamped.LocateArgument(x)), yc, tol);
    EXPECT_NEAR(reversed.FastCubicSpline(x, reversed.LocateArgument(x)), yc, tol);
    EXPECT_NEAR(reversed.CubicSplineInterpolation(x), yc, tol);
  }
}

TEST(CubicSpline, NaturalEndOnlyStrictlyAbove9Point9e29) {
  Table t{{0, 1}, {1, 3}};
  const double above = std::nextafter(9.9e29, 1e31);
  KxDataInterpolation natural(t.x.data(), t.y.data(), 2, above, above);
  EXPECT_EQ(natural.CubicSplineInterpolation(0.25), 1.5);
  // Clamped to slope 9.9e29 at either end: the bulge is of that order.
  KxDataInterpolation givenFirst(t.x.data(), t.y.data(), 2, 9.9e29, above);
  KxDataInterpolation givenLast(t.x.data(), t.y.data(), 2, above, 9.9e29);
  EXPECT_GT(std::fabs(givenFirst.CubicSplineInterpolation(0.25)), 1e28);
  EXPECT_GT(std::fabs(givenLast.CubicSplineInterpolation(0.25)), 1e28);
  // One end natural and the other given: only the given end is bent.
  KxDataInterpolation mixed(t.x.data(), t.y.data(), 2, above, 2.0);
  EXPECT_NEAR(mixed.CubicSplineInterpolation(0.25), 1.5, 4 * eps);
}

TEST(CubicSpline, ZeroWidthIntervalReportedAsBadArgument) {
  Table t{{0, 0, 1, 2}, {1, 2, 3, 4}};
  KxDataInterpolation spline(t.x.data(), t.y.data(), t.n(), kFree, kFree);
  kxtest::ReportRecorder reports;
  EXPECT_TRUE(std::isnan(spline.CubicSplineInterpolation(-0.5)));
  EXPECT_EQ(reports.count(kCubic, "Error", kBadArgument), 1u);
  EXPECT_TRUE(std::isnan(spline.FastCubicSpline(-0.5, 0)));
  EXPECT_EQ(reports.count(kFast, "Error", kBadArgument), 1u);
  EXPECT_EQ(reports.size(), 2u);
}

TEST(CubicSpline, CopiesTheCallersTables) {
  Table t = Sample({0, 1, 2, 3}, Cube);
  KxDataInterpolation spline(t.x.data(), t.y.data(), 4, 0.0, 27.0);
  KxDataInterpolation plain(t.x.data(), t.y.data(), 4);
  std::fill(t.x.begin(), t.x.end(), 0.0);
  std::fill(t.y.begin(), t.y.end(), 0.0);
  double error = 0.0;
  EXPECT_NEAR(spline.CubicSplineInterpolation(1.5), 3.375, 8 * eps);
  EXPECT_NEAR(plain.PolynomInterpolation(1.5, error), 3.375, 8 * eps);
}

// ---- table searches ------------------------------------------------------------

TEST(TableSearch, LocateArgumentOnBothDirections) {
  struct Case {
    std::vector<double> table;
    double x;
    int j;
  };
  const std::vector<double> inc = {10, 20, 30, 40};
  const std::vector<double> dec = {40, 30, 20, 10};
  const Case cases[] = {
      {inc, 5, -1}, {inc, 10, 0}, {inc, 15, 0},  {inc, 20, 1}, {inc, 39.9, 2},
      {inc, 40, 2}, {inc, 45, 3}, {dec, 45, -1}, {dec, 40, 0}, {dec, 35, 0},
      {dec, 20, 1}, {dec, 10, 2}, {dec, 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.table) + " x = " + std::to_string(c.x));
    Table t{c.table, c.table};
    KxDataInterpolation table(t.x.data(), t.y.data(), t.n());
    EXPECT_EQ(table.LocateArgument(c.x), c.j);
  }
}

TEST(TableSearch, CorrelatedSearchFromEveryStart) {
  struct Case {
    const char* name;
    std::vector<double> table;
    double x;
    std::vector<int> expected;  // for starts -1 .. 4
  };
  const std::vector<double> inc = {10, 20, 30, 40};
  const std::vector<double> dec = {40, 30, 20, 10};
  const Case cases[] = {
      {"inside, increasing", inc, 25, {1, 1, 1, 1, 1, 1}},
      {"last node, increasing", inc, 40, {2, 2, 2, 2, 3, 2}},
      {"first node, decreasing", dec, 40, {0, -1, 0, 0, 0, 0}},
      {"before, increasing", inc, 5, {-1, -1, -1, -1, -1, -1}},
      {"beyond, decreasing", dec, 5, {3, 3, 3, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table t{c.table, c.table};
    KxDataInterpolation table(t.x.data(), t.y.data(), t.n());
    for (int start = -1; start <= 4; ++start) {
      int index = start;
      table.CorrelatedSearch(c.x, index);
      EXPECT_EQ(index, c.expected[start + 1]) << "from start " << start;
    }
  }
}

TEST(TableSearch, BothSearchesFollowTheDefinitionOnLongTables) {
  // Irregular monotone tables of 53 nodes; every query is searched from every
  // start, near and far, so the hunt runs in both directions and overshoots.
  kxtest::ReportRecorder reports;
  std::vector<double> inc;
  for (int i = 0; i < 53; ++i) inc.push_back(i + 0.3 * std::sin(1.7 * i));
  std::vector<double> dec(inc.rbegin(), inc.rend());
  for (const std::vector<double>* X : {&inc, &dec}) {
    Table t{*X, *X};
    const int n = t.n();
    KxDataInterpolation table(t.x.data(), t.y.data(), n);
    std::vector<double> queries = {-5.0, 100.0};
    for (int i = 0; i < n; ++i) {
      queries.push_back(t.x[i]);
      queries.push_back(t.x[i] + 0.25);
    }
    for (double x : queries) {
      SCOPED_TRACE(x);
      const int j = IndexByDefinition(t.x, x);
      ASSERT_EQ(table.LocateArgument(x), j);
      for (int start = -3; start <= n + 2; ++start) {
        int index = start;
        table.CorrelatedSearch(x, index);
        // The two immediate stops: at the last node looking forward, at the
        // first node looking back.
        const bool asc = t.x[n - 1] >= t.x[0];
        int expected = j;
        if (start == n - 1 && (x >= t.x[n - 1]) == asc) expected = n - 1;
        if (start == 0 && (x >= t.x[0]) != asc) expected = -1;
        EXPECT_EQ(index, expected) << "from start " << start;
      }
    }
  }
  EXPECT_EQ(reports.size(), 0u);
}

// ---- calls outside the tables' domain --------------------------------------------

TEST(InvalidCalls, EmptyTableIsReportedAndNeverRead) {
  for (int n : {0, -3}) {
    SCOPED_TRACE(n);
    kxtest::ReportRecorder reports;
    KxDataInterpolation plain(nullptr, nullptr, n);
    KxDataInterpolation spline(nullptr, nullptr, n, 0.0, 0.0);
    EXPECT_EQ(reports.count(kConstructor, "InvalidCall", "Too few points !"), 2u);
    EXPECT_EQ(reports.size(), 2u);
    reports.clear();

    double error = 11.0;
    EXPECT_TRUE(std::isnan(plain.PolynomInterpolation(1.0, error)));
    EXPECT_TRUE(std::isnan(plain.RationalPolInterpolation(1.0, error)));
    EXPECT_EQ(error, 11.0);
    double cof[2] = {4.0, 4.0};
    plain.PolIntCoefficient(cof);
    EXPECT_EQ(cof[0], 4.0);
    EXPECT_EQ(plain.LocateArgument(1.0), -1);
    int index = 2;
    plain.CorrelatedSearch(1.0, index);
    EXPECT_EQ(index, -1);
    for (const char* origin : {kPolynom, kRational, kCoefficient, kLocate, kCorrelated})
      EXPECT_EQ(reports.count(origin, "InvalidCall", "Empty table !"), 1u) << origin;
    EXPECT_EQ(reports.size(), 5u);
    reports.clear();

    EXPECT_TRUE(std::isnan(spline.CubicSplineInterpolation(1.0)));
    EXPECT_TRUE(std::isnan(spline.FastCubicSpline(1.0, 0)));
    EXPECT_EQ(reports.count(kCubic, "InvalidCall", "No spline data !"), 1u);
    EXPECT_EQ(reports.count(kFast, "InvalidCall", "No spline data !"), 1u);
    EXPECT_EQ(reports.size(), 2u);
  }
}

TEST(InvalidCalls, SplineOperationsWithoutSplineData) {
  Table t{{0, 1, 2}, {1, 2, 5}};
  KxDataInterpolation plain(t.x.data(), t.y.data(), t.n());
  kxtest::ReportRecorder reports;
  EXPECT_TRUE(std::isnan(plain.CubicSplineInterpolation(0.5)));
  EXPECT_TRUE(std::isnan(plain.FastCubicSpline(0.5, 0)));
  EXPECT_EQ(reports.count(kCubic, "InvalidCall", "No spline data !"), 1u);
  EXPECT_EQ(reports.count(kFast, "InvalidCall", "No spline data !"), 1u);
  EXPECT_EQ(reports.size(), 2u);
}

TEST(InvalidCalls, FastCubicSplineIndexOutsideTheIntervals) {
  Table t = Sample({0, 1, 2, 3}, Cube);
  KxDataInterpolation spline(t.x.data(), t.y.data(), 4, 0.0, 27.0);
  kxtest::ReportRecorder reports;
  // The searches' outside indices extend the end pieces like the bisection does.
  for (double x : {-1.0, -0.25, 3.0, 4.5}) {
    SCOPED_TRACE(x);
    const int k = spline.LocateArgument(x);
    EXPECT_EQ(spline.FastCubicSpline(x, k), spline.CubicSplineInterpolation(x)) << "k = " << k;
  }
  EXPECT_EQ(spline.FastCubicSpline(-1.0, -1), spline.FastCubicSpline(-1.0, 0));
  EXPECT_EQ(spline.FastCubicSpline(4.5, 3), spline.FastCubicSpline(4.5, 2));
  EXPECT_EQ(reports.size(), 0u);
  for (int k : {-2, 4, 1000, -1000}) {
    SCOPED_TRACE(k);
    reports.clear();
    EXPECT_TRUE(std::isnan(spline.FastCubicSpline(1.5, k)));
    EXPECT_EQ(reports.count(kFast, "InvalidCall", "Index out of range !"), 1u);
    EXPECT_EQ(reports.size(), 1u);
  }
}

TEST(InvalidCalls, SplineConstructorWithOnePoint) {
  kxtest::ReportRecorder reports;
  double x = 1.0;
  double y = 2.0;
  KxDataInterpolation spline(&x, &y, 1, 0.0, 0.0);
  EXPECT_EQ(reports.count(kConstructor, "InvalidCall", "Too few points !"), 1u);
  EXPECT_EQ(reports.size(), 1u);
  reports.clear();
  // The table itself stays usable.
  double error = 0.0;
  EXPECT_EQ(spline.PolynomInterpolation(3.0, error), 2.0);
  EXPECT_EQ(spline.LocateArgument(1.0), 0);
  EXPECT_EQ(reports.size(), 0u);
  // A one-point table has a zero-width interval; no index names an interval.
  EXPECT_TRUE(std::isnan(spline.CubicSplineInterpolation(1.0)));
  EXPECT_EQ(reports.count(kCubic, "Error", kBadArgument), 1u);
  for (int k : {-1, 0}) {
    reports.clear();
    EXPECT_TRUE(std::isnan(spline.FastCubicSpline(1.0, k)));
    EXPECT_EQ(reports.count(kFast, "InvalidCall", "Index out of range !"), 1u) << "k = " << k;
    EXPECT_EQ(reports.size(), 1u);
  }
}

// Equal values, NaN equal to NaN.
static bool Same(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

TEST(TableForms, SizeAndArrayFormsMatchTheIntForm) {
  static_assert(std::is_nothrow_move_constructible<KxDataInterpolation>::value, "");
  static_assert(std::is_nothrow_move_assignable<KxDataInterpolation>::value, "");
  const std::array<double, 6> x = {0.0, 0.7, 1.1, 2.0, 2.4, 3.3};
  const std::array<double, 6> y = {1.0, -0.5, 0.25, 2.0, 1.5, 0.0};
  const std::size_t n = x.size();
  const KxDataInterpolation raw(x.data(), y.data(), 6, 0.3, 1e30);
  const KxDataInterpolation sized(x.data(), y.data(), n, 0.3, 1e30);
  const KxDataInterpolation array(x, y, 0.3, 1e30);
  const KxDataInterpolation rawTable(x.data(), y.data(), 6);
  const KxDataInterpolation sizedTable(x.data(), y.data(), n);
  const KxDataInterpolation arrayTable(x, y);
  for (double t : {-0.2, 0.0, 0.9, 1.1, 2.2, 3.3, 3.5}) {
    SCOPED_TRACE(t);
    const double s = raw.CubicSplineInterpolation(t);
    EXPECT_TRUE(Same(s, sized.CubicSplineInterpolation(t)));
    EXPECT_TRUE(Same(s, array.CubicSplineInterpolation(t)));
    int h1 = 2, h2 = 2;
    EXPECT_TRUE(Same(raw.CubicSplineInterpolation(t, h1), array.CubicSplineInterpolation(t, h2)));
    EXPECT_EQ(h1, h2);
    double e1 = 0.0, e2 = 0.0, e3 = 0.0;
    const double p = rawTable.PolynomInterpolation(t, e1);
    EXPECT_TRUE(Same(p, sizedTable.PolynomInterpolation(t, e2)));
    EXPECT_TRUE(Same(p, arrayTable.PolynomInterpolation(t, e3)));
    EXPECT_TRUE(Same(e1, e2) && Same(e1, e3));
  }
  // Other integer types keep choosing the int form.
  const long count = 6;
  const KxDataInterpolation fromLong(x.data(), y.data(), count, 0.3, 1e30);
  EXPECT_EQ(fromLong.CubicSplineInterpolation(1.7), raw.CubicSplineInterpolation(1.7));
}

TEST(TableForms, SizeAboveIntMaxIsReportedOnce) {
  kxtest::ReportRecorder reports;
  const std::size_t huge = static_cast<std::size_t>(INT_MAX) + 1;
  // Rejected before any entry is read.
  KxDataInterpolation table(nullptr, nullptr, huge);
  KxDataInterpolation spline(nullptr, nullptr, huge, 0.0, 0.0);
  EXPECT_EQ(reports.count(kConstructor, "InvalidCall", "Too many points !"), 2u);
  EXPECT_EQ(reports.size(), 2u);
  reports.clear();
  double error = 0.0;
  EXPECT_TRUE(std::isnan(table.PolynomInterpolation(1.0, error)));
  EXPECT_TRUE(std::isnan(spline.CubicSplineInterpolation(1.0)));
  EXPECT_EQ(reports.size(), 2u);  // "Empty table !" and "No spline data !"
}
