// Interpolation tables as C++17 users write them: const and vector tables,
// moves, splines on decreasing tables, the report for tables that cannot give
// a spline, and the one-call spline evaluation with a search hint.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "KxDataInterpolation.hh"
#include "KxTestSupport.hh"

namespace kxtest {
// Defined in namespace kxtest, not in the unnamed one below, because comparing two vectors of
// Report looks the operator up from inside std, where only argument-dependent lookup on Report can
// find it.
bool operator==(const Report& a, const Report& b) {
  return a.origin == b.origin && a.code == b.code && a.severity == b.severity &&
         a.description == b.description;
}
}  // namespace kxtest

namespace {

const char* const kConstructor = "KxDataInterpolation::KxDataInterpolation()";
// Passed as an end derivative to ask for a natural end at that side. Any other finite value, such
// as 0.5 or 6.0, clamps the slope there.
const double kFree = 1e30;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Exact comparison without a tolerance. NaN is unequal even to itself, so two NaN answers are
// matched explicitly; otherwise tables without spline data could not be compared.
bool SameBits(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

// Every operation of a table at x, in one list.
std::vector<double> Answers(const KxDataInterpolation& t, double x) {
  // The error estimates and the index get fixed start values, so a method that leaves its output
  // argument alone still gives a defined, comparable entry.
  double e1 = -1.0;
  double e2 = -1.0;
  int index = -1;
  t.CorrelatedSearch(x, index);
  const double p = t.PolynomInterpolation(x, e1);
  const double r = t.RationalPolInterpolation(x, e2);
  // A braced list is evaluated left to right, so the reports of these calls come in a fixed order
  // after those of the three calls above. Comparing report lists of two tables relies on that.
  return {p,
          e1,
          r,
          e2,
          t.CubicSplineInterpolation(x),
          t.FastCubicSpline(x, 0),
          static_cast<double>(t.LocateArgument(x)),
          static_cast<double>(index)};
}

// Returns a snapshot by value, so the recorder can be cleared for the next run while the earlier
// reports are kept.
std::vector<kxtest::Report> Reports(const kxtest::ReportRecorder& r) {
  return r.reports();
}

// The hinted evaluation from `start` against CorrelatedSearch followed by
// FastCubicSpline: the index left, the value bits and the reports. The
// spline's search must leave the index of the full hunt, which a table built
// without a spline (`plain`, the same abscissae) always runs.
void ExpectHintedAsTwoCalls(const KxDataInterpolation& spline, const KxDataInterpolation& plain,
                            double x, int start, kxtest::ReportRecorder& reports) {
  int k0 = start;
  plain.CorrelatedSearch(x, k0);
  reports.clear();
  int k1 = start;
  spline.CorrelatedSearch(x, k1);
  ASSERT_EQ(k1, k0) << "search: x = " << x << " from " << start;
  const double v1 = spline.FastCubicSpline(x, k1);
  const std::vector<kxtest::Report> r1 = Reports(reports);
  reports.clear();
  int k2 = start;
  const double v2 = spline.CubicSplineInterpolation(x, k2);
  ASSERT_EQ(k2, k1) << "x = " << x << " from " << start;
  ASSERT_TRUE(SameBits(v2, v1)) << "x = " << x << " from " << start;
  ASSERT_EQ(Reports(reports), r1) << "x = " << x << " from " << start;
}

// Same answers, bit for bit, and the same reports.
void ExpectSameAnswers(const KxDataInterpolation& a, const KxDataInterpolation& b) {
  // For tables over 0 to 3 these are a point beyond each end, two tabulated abscissae and two
  // points between neighbours.
  for (double x : {-0.5, 0.0, 0.7, 1.5, 2.0, 3.25}) {
    kxtest::ReportRecorder reports;
    const std::vector<double> u = Answers(a, x);
    const std::vector<kxtest::Report> seen = Reports(reports);
    reports.clear();
    const std::vector<double> v = Answers(b, x);
    EXPECT_EQ(Reports(reports), seen) << "x = " << x;
    for (size_t i = 0; i < u.size(); ++i)
      EXPECT_TRUE(SameBits(u[i], v[i]))
          << "x = " << x << ", answer " << i << ": " << u[i] << " vs " << v[i];
  }
}

}  // namespace

// The arrays are deliberately non-const: the reference tables take plain double pointers, while cx
// and cy view the same numbers as const. The last comparison has no end derivatives, so it also
// covers the spline calls on a table without spline data.
TEST(TableInputs, ConstAndVectorTablesGiveTheRawResults) {
  double x[4] = {0.0, 1.0, 2.0, 3.0};
  double y[4] = {1.0, 0.5, 2.0, -1.0};
  const double* cx = x;
  const double* cy = y;
  const std::vector<double> vx(x, x + 4);
  const std::vector<double> vy(y, y + 4);
  ExpectSameAnswers(KxDataInterpolation(cx, cy, 4, 0.5, kFree),
                    KxDataInterpolation(x, y, 4, 0.5, kFree));
  ExpectSameAnswers(KxDataInterpolation(vx, vy, 0.5, kFree),
                    KxDataInterpolation(x, y, 4, 0.5, kFree));
  ExpectSameAnswers(KxDataInterpolation(vx, vy), KxDataInterpolation(x, y, 4));
}

TEST(TableInputs, VectorsOfDifferentSizesGiveAnEmptyTable) {
  const std::vector<double> three = {0.0, 1.0, 2.0};
  const std::vector<double> two = {0.0, 1.0};
  kxtest::ReportRecorder reports;
  KxDataInterpolation plain(three, two);
  KxDataInterpolation spline(two, three, kFree, kFree);
  // One report from each constructor. The total of two shows that the size mismatch is not
  // followed by a second complaint about the resulting empty table.
  EXPECT_EQ(reports.count(kConstructor, "InvalidCall", "Tables differ in size !"), 2u);
  EXPECT_EQ(reports.size(), 2u);
  reports.clear();
  // Starts at 1 so that the -1 expected below must have been written by the search.
  int index = 1;
  plain.CorrelatedSearch(0.5, index);
  EXPECT_EQ(index, -1);
  EXPECT_TRUE(std::isnan(spline.CubicSplineInterpolation(0.5)));
  EXPECT_EQ(
      reports.count("KxDataInterpolation::CorrelatedSearch()", "InvalidCall", "Empty table !"), 1u);
  EXPECT_EQ(reports.count("KxDataInterpolation::CubicSplineInterpolation()", "InvalidCall",
                          "No spline data !"),
            1u);
  // Empty vectors are the raw n = 0: the usual report, once.
  reports.clear();
  KxDataInterpolation empty(std::vector<double>{}, std::vector<double>{}, kFree, kFree);
  EXPECT_EQ(reports.count(kConstructor, "InvalidCall", "Too few points !"), 1u);
  EXPECT_EQ(reports.size(), 1u);
}

TEST(TableMoves, MovedToTableAnswersAsTheOriginalAndMovedFromIsEmpty) {
  const std::vector<double> x = {0.0, 1.0, 2.0, 3.0};
  const std::vector<double> y = {1.0, 0.5, 2.0, -1.0};
  // Built separately from the same input, because `original` can no longer serve as the reference
  // once it has been moved from.
  const KxDataInterpolation twin(x, y, 0.5, kFree);
  KxDataInterpolation original(x, y, 0.5, kFree);
  KxDataInterpolation moved(std::move(original));
  ExpectSameAnswers(moved, twin);

  // The target starts with x and y swapped and without spline data, so the assignment has to
  // replace the tables and bring the spline data along to match the twin.
  KxDataInterpolation target(y, x);
  target = std::move(moved);
  ExpectSameAnswers(target, twin);

  // The moved-from objects are as an empty table without spline data.
  kxtest::ReportRecorder reports;
  KxDataInterpolation empty(nullptr, nullptr, 0);
  reports.clear();
  // `original` was emptied by move construction and `moved` by move assignment, so both paths are
  // checked against a table built with no points.
  for (const KxDataInterpolation* left : {&original, &moved}) {  // NOLINT: documented state
    reports.clear();
    const std::vector<double> a = Answers(*left, 0.7);
    const std::vector<kxtest::Report> seen = Reports(reports);
    reports.clear();
    const std::vector<double> b = Answers(empty, 0.7);
    EXPECT_EQ(seen, Reports(reports));
    for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(SameBits(a[i], b[i])) << i;
  }

  // One table per material in a vector, which moves them as it grows.
  std::vector<KxDataInterpolation> materials;
  // There is no reserve(), so the vector reallocates while earlier tables are already in it, and
  // their answers are checked only after the last insertion.
  for (int m = 1; m <= 5; ++m) {
    std::vector<double> ym;
    for (double xi : x) ym.push_back(m * xi * xi);
    // The slope of m*x^2 is 0 at x = 0 and 6m at x = 3. With m = 2 the ends are 0 and 12, and the
    // value at 1.5 is 4.5.
    materials.emplace_back(x, ym, 0.0, 6.0 * m);
  }
  // Clamped ends at the parabola's slopes reproduce it.
  for (int m = 1; m <= 5; ++m)
    EXPECT_NEAR(materials[static_cast<size_t>(m - 1)].CubicSplineInterpolation(1.5), 2.25 * m,
                1e-14 * m);
}

TEST(SplineDirection, DecreasingTableAnswersAsTheSearchesPiece) {
  // x^2 at 4, 3, 2, 1, 0 with natural ends: the piece the search finds gives
  // 6.232... at 2.5; the spline of the mirrored table the same up to rounding.
  const std::vector<double> down = {4, 3, 2, 1, 0};
  const std::vector<double> up = {0, 1, 2, 3, 4};
  std::vector<double> ydown, yup;
  for (double v : down) ydown.push_back(v * v);
  for (double v : up) yup.push_back(v * v);
  const KxDataInterpolation d(down, ydown, kFree, kFree);
  const KxDataInterpolation u(up, yup, kFree, kFree);
  // The second derivatives at 2 and 3 come out as 12/7 and 18/7. The chord gives (4 + 9) / 2 = 6.5
  // at the midpoint, and the cubic part subtracts (12/7 + 18/7) / 16 = 0.267857, leaving 6.232143.
  // The natural ends are why this is not 6.25.
  EXPECT_NEAR(d.CubicSplineInterpolation(2.5), 6.232142857142857, 1e-14);
  // The step 0.125 is exact in binary, so the loop hits each abscissa exactly and runs one unit
  // past both ends. Within one table the results must be identical; between the mirrored tables
  // the arithmetic runs in another order, so a tolerance is needed.
  for (double x = -1.0; x <= 5.0; x += 0.125) {
    SCOPED_TRACE(x);
    EXPECT_EQ(d.CubicSplineInterpolation(x), d.FastCubicSpline(x, d.LocateArgument(x)));
    EXPECT_EQ(u.CubicSplineInterpolation(x), u.FastCubicSpline(x, u.LocateArgument(x)));
    EXPECT_NEAR(d.CubicSplineInterpolation(x), u.CubicSplineInterpolation(x), 1e-13);
  }
}

TEST(SplineReports, TablesThatCannotGiveASplineAreReportedOnce) {
  // Each x and y must hold four numbers, since the raw constructor below is given their data
  // pointers with n = 4.
  struct Case {
    const char* name;
    std::vector<double> x, y;
    double d1, dn;
    const char* text;  // nullptr: no report
  };
  const char* const nonFinite = "Non-finite input !";
  const char* const turns = "Abscissae change direction !";
  // Equal neighbours set no direction: 3, 3, 2, 2.5 first falls from 3 to 2 and turns only at 2.5.
  // In the last case 0, 2, 1 turns too, but the non-finite abscissa takes precedence and is the
  // single report.
  const Case cases[] = {
      {"increasing", {0, 1, 2, 3}, {0, 1, 4, 9}, kFree, kFree, nullptr},
      {"decreasing, clamped", {3, 2, 1, 0}, {9, 4, 1, 0}, 6.0, 0.0, nullptr},
      {"coincident abscissae", {0, 0, 1, 2}, {1, 2, 3, 4}, kFree, kFree, nullptr},
      {"turns back", {0, 1, 2, 1.5}, {0, 1, 4, 2}, kFree, kFree, turns},
      {"turns after equal neighbours", {3, 3, 2, 2.5}, {0, 1, 4, 2}, kFree, kFree, turns},
      {"NaN abscissa", {0, kNaN, 2, 3}, {0, 1, 4, 9}, kFree, kFree, nonFinite},
      {"infinite value", {0, 1, 2, 3}, {0, kInf, 4, 9}, kFree, kFree, nonFinite},
      {"NaN first derivative", {0, 1, 2, 3}, {0, 1, 4, 9}, kNaN, kFree, nonFinite},
      {"infinite last derivative", {0, 1, 2, 3}, {0, 1, 4, 9}, 0.0, -kInf, nonFinite},
      {"both faults", {0, 2, 1, kInf}, {0, 1, 4, 9}, kFree, kFree, nonFinite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kxtest::ReportRecorder reports;
    const KxDataInterpolation spline(c.x, c.y, c.d1, c.dn);
    if (c.text) {
      EXPECT_EQ(reports.count(kConstructor, "InvalidCall", c.text), 1u);
    }
    EXPECT_EQ(reports.size(), c.text ? 1u : 0u);
    // The spline data are those of the raw constructor.
    kxtest::ReportRecorder quiet;
    // Built after the count above has been checked, so its own reports cannot disturb it. The
    // fixed index 1 keeps the search out of the comparison, and non-finite tables may give NaN on
    // both sides, hence SameBits.
    const KxDataInterpolation raw(c.x.data(), c.y.data(), 4, c.d1, c.dn);
    for (double x : {0.25, 1.75})
      EXPECT_TRUE(SameBits(spline.FastCubicSpline(x, 1), raw.FastCubicSpline(x, 1)));
  }
  // Neither a table without spline data nor a one-point spline table gets the
  // new report.
  kxtest::ReportRecorder reports;
  // These points both turn back and contain a NaN, yet without end derivatives neither is
  // reported. The single NaN point gives only the report about too few points.
  const std::vector<double> x = {0, 2, 1};
  const std::vector<double> y = {kNaN, 1, 2};
  KxDataInterpolation plain(x, y);
  double one = kNaN;
  KxDataInterpolation single(&one, &one, 1, kFree, kFree);
  EXPECT_EQ(reports.count(kConstructor, "InvalidCall", "Too few points !"), 1u);
  EXPECT_EQ(reports.size(), 1u);
}

TEST(SplineHint, OneCallAnswersAsTheSearchThenThePiece) {
  // Irregular tables both ways, one with equal neighbours and one that turns:
  // every query from every start, compared with CorrelatedSearch followed by
  // FastCubicSpline in value, in the index left and in the reports.
  std::vector<double> inc;
  for (int i = 0; i < 41; ++i) inc.push_back(i + 0.3 * std::sin(1.7 * i));
  const std::vector<double> dec(inc.rbegin(), inc.rend());
  std::vector<double> flat = inc;
  flat[10] = flat[11] = flat[12];
  flat[38] = flat[39] = flat[40];  // equal last abscissae too
  std::vector<double> flatDown = dec;
  flatDown[1] = flatDown[0];
  flatDown[39] = flatDown[40];
  std::vector<double> turning = inc;
  turning[20] = turning[25];
  struct Case {
    const char* name;
    const std::vector<double>* x;
  };
  const Case cases[] = {{"increasing", &inc},
                        {"decreasing", &dec},
                        {"equal neighbours", &flat},
                        {"equal neighbours, decreasing", &flatDown},
                        {"turning", &turning}};
  kxtest::ReportRecorder reports;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double>& X = *c.x;
    const int n = static_cast<int>(X.size());
    std::vector<double> Y;
    for (double v : X) Y.push_back(std::sin(v));
    const KxDataInterpolation spline(X, Y, 0.5, kFree);
    const KxDataInterpolation plain(X, Y);
    std::vector<double> queries = {-5.0, 100.0, kNaN, kInf, -kInf};
    for (double v : X) {
      queries.push_back(v);
      queries.push_back(v + 0.25);
      queries.push_back(v - 0.25);
    }
    for (double x : queries) {
      for (int start = -3; start <= n + 2; ++start) {
        ASSERT_NO_FATAL_FAILURE(ExpectHintedAsTwoCalls(spline, plain, x, start, reports));
      }
    }
  }
}

TEST(SplineHint, LargeTablesAnswerAsTheSearchThenThePiece) {
  // Tables beyond 32768 points, searched with prefetching, both ways and with
  // runs of equal abscissae at the ends and inside: random and tabulated
  // queries from starts near, far from and outside the answer.
  const int n = 40000;
  std::vector<double> inc;
  for (int i = 0; i < n; ++i) inc.push_back(i + 0.3 * std::sin(1.7 * i));
  const std::vector<double> dec(inc.rbegin(), inc.rend());
  std::vector<double> flat = inc;
  for (int i : {0, 1, 2, 20000, 20001, 20002, 20003, n - 3, n - 2}) flat[i] = flat[i + 1];
  const std::vector<double> flatDown(flat.rbegin(), flat.rend());
  const std::vector<double>* tables[] = {&inc, &dec, &flat, &flatDown};
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> uniform(-2.0, n + 1.0);
  kxtest::ReportRecorder reports;
  for (const std::vector<double>* table : tables) {
    const std::vector<double>& X = *table;
    std::vector<double> Y;
    for (double v : X) Y.push_back(std::cos(v));
    const KxDataInterpolation spline(X, Y, kFree, kFree);
    const KxDataInterpolation plain(X, Y);
    std::vector<double> queries = {kNaN, kInf, -kInf, X.front(), X.back(), flat[20001]};
    for (int q = 0; q < 400; ++q) queries.push_back(uniform(rng));
    for (double x : queries) {
      const int at = spline.LocateArgument(x);
      for (int start : {-1, 0, n / 2, n - 2, n - 1, n, at - 1, at, at + 1, at + 3, at - 17, at + 40,
                        at + 5000}) {
        ASSERT_NO_FATAL_FAILURE(ExpectHintedAsTwoCalls(spline, plain, x, start, reports));
      }
    }
  }
}

TEST(SplineHint, TablesWithoutASplineReportAsTheTwoCalls) {
  const std::vector<double> x = {0, 1, 2};
  double one = 1.0;
  const KxDataInterpolation plain(x, x);
  kxtest::ReportRecorder reports;
  const KxDataInterpolation single(&one, &one, 1, kFree, kFree);
  const KxDataInterpolation empty(nullptr, nullptr, 0, kFree, kFree);
  // Three ways to lack a spline: no end derivatives given, one point only, and no points at all.
  for (const KxDataInterpolation* t : {&plain, &single, &empty}) {
    for (int start : {-1, 0, 2}) {
      reports.clear();
      int k1 = start;
      t->CorrelatedSearch(0.5, k1);
      const double v1 = t->FastCubicSpline(0.5, k1);
      const std::vector<kxtest::Report> r1 = Reports(reports);
      reports.clear();
      int k2 = start;
      const double v2 = t->CubicSplineInterpolation(0.5, k2);
      EXPECT_EQ(k2, k1);
      EXPECT_TRUE(SameBits(v2, v1));
      EXPECT_EQ(Reports(reports), r1);
      // Without this, two empty report lists would compare equal and the test would pass even if
      // nothing were reported.
      EXPECT_FALSE(r1.empty());
    }
  }
}
