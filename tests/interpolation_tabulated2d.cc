// Tabulated functions on a rectilinear grid: the three laws against scipy and
// mpmath references, polynomial reproduction, hints and batches, the
// out-of-range policies and the reports of bad grids.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "KxTabulatedFunction2D.hh"
#include "KxTestSupport.hh"

using kxtest::eps;

namespace {

// These tests build small tables, hand them to KxTabulatedFunction2D and compare what it returns
// with closed forms, reference values or its own other call forms. Tables come from Sample or from
// a text file, and all keep z in one flat array with y running fastest. The constructor does the
// checking and reporting, so a ReportRecorder has to exist before the object whose reports it
// counts. This string is the origin those reports must carry.
const char* const kConstructor = "KxTabulatedFunction2D::KxTabulatedFunction2D()";

struct Grid {
  std::vector<double> x, y, z;
};

// The outer loop runs over x, so the value at (x[i], y[j]) is z[i * y.size() + j]. With x = {0, 1,
// 2, 4} and y = {0, 0.5, 1.5}, the point (1, 0.5) is z[1 * 3 + 1] = z[4].
Grid Sample(const std::vector<double>& x, const std::vector<double>& y,
            double (*f)(double, double)) {
  Grid g{x, y, {}};
  for (double a : x)
    for (double b : y) g.z.push_back(f(a, b));
  return g;
}

TEST(TabulatedFunction2D, LawsMatchIndependentReferences) {
  std::ifstream in(std::string(KX_TEST_DATA_DIR) + "/tabulated2d_reference.txt");
  ASSERT_TRUE(in) << "missing tabulated2d_reference.txt";
  Grid g;
  std::map<std::string, KxGridLaw> laws = {{"Bilinear", KxGridLaw::Bilinear},
                                           {"Bicubic", KxGridLaw::Bicubic},
                                           {"LogLogBilinear", KxGridLaw::LogLogBilinear}};
  std::string line;
  int checked = 0;
  kxtest::ReportRecorder reports;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    // Lines starting with x, y or z append to the grid, so an array may span several lines but
    // must be complete before the first query. On any other line the first word is dropped and the
    // rest is read as law, x, y and value.
    std::vector<double>* target = kind == "x"   ? &g.x
                                  : kind == "y" ? &g.y
                                  : kind == "z" ? &g.z
                                                : nullptr;
    if (target) {
      for (double v; s >> v;) target->push_back(v);
      continue;
    }
    std::string law;
    double x, y, value;
    s >> law >> x >> y >> value;
    // at() throws on a law name that is not in the map, where operator[] would quietly insert a
    // default law.
    const KxTabulatedFunction2D f(g.x, g.y, g.z, laws.at(law));
    EXPECT_NEAR(f(x, y), value, 4 * eps * std::fabs(value)) << law << " at " << x << ", " << y;
    ++checked;
  }
  // Without this, a data file holding no queries would pass.
  EXPECT_GT(checked, 0);
  EXPECT_EQ(reports.size(), 0u);
}

TEST(TabulatedFunction2D, ReproducesItsPolynomials) {
  // Bilinear reproduces a + bx + cy + dxy; bicubic any product of cubics; the
  // log law a product of powers.
  const std::vector<double> x = {-1.0, -0.2, 0.5, 1.4, 2.0, 3.2};
  const std::vector<double> y = {0.5, 0.9, 1.7, 2.0, 2.8};
  const Grid bl = Sample(x, y, [](double a, double b) { return 1 + 2 * a - b + 0.5 * a * b; });
  const Grid bc = Sample(x, y, [](double a, double b) {
    return ((a - 1) * a * a + 2) * ((0.5 * b - 1) * b * b + b + 3);
  });
  // Both axes and the values are positive because the log law takes logarithms: ln z = ln 3 + 1.7
  // ln x - ln y is linear in ln x and ln y.
  const std::vector<double> px = {0.5, 1.0, 2.5, 4.0}, py = {1.0, 2.0, 3.0};
  const Grid pw = Sample(px, py, [](double a, double b) { return 3 * std::pow(a, 1.7) / b; });
  const KxTabulatedFunction2D fl(bl.x, bl.y, bl.z, KxGridLaw::Bilinear);
  const KxTabulatedFunction2D fc(bc.x, bc.y, bc.z, KxGridLaw::Bicubic);
  const KxTabulatedFunction2D fp(pw.x, pw.y, pw.z, KxGridLaw::LogLogBilinear);
  // The points include both ends of each axis and stay inside the grid, so no out-of-range policy
  // comes into play.
  for (double a : {-1.0, -0.7, 0.0, 1.1, 2.9, 3.2}) {
    for (double b : {0.5, 0.6, 1.3, 2.5, 2.8}) {
      SCOPED_TRACE(std::to_string(a) + ", " + std::to_string(b));
      EXPECT_NEAR(fl(a, b), 1 + 2 * a - b + 0.5 * a * b, 16 * eps * 10);
      const double cubic = ((a - 1) * a * a + 2) * ((0.5 * b - 1) * b * b + b + 3);
      EXPECT_NEAR(fc(a, b), cubic, 64 * eps * 100);
    }
  }
  for (double a : {0.5, 0.7, 2.2, 4.0})
    for (double b : {1.0, 1.5, 2.9}) EXPECT_NEAR(fp(a, b), 3 * std::pow(a, 1.7) / b, 16 * eps * 20);
}

TEST(TabulatedFunction2D, HintsBatchesAndPolicies) {
  std::vector<double> x, y;
  // The sine makes the x spacing uneven, but each step stays above 0.08, so x still increases.
  for (int i = 0; i < 300; ++i) x.push_back(i * 0.1 + 0.01 * std::sin(i));
  for (int j = 0; j < 200; ++j) y.push_back(j * 0.05);
  const Grid g = Sample(x, y, [](double a, double b) { return std::sin(a) * std::cos(b) + 2; });
  kxtest::Uniform u(3);
  std::vector<double> qx, qy;
  for (int k = 0; k < 2000; ++k) {
    // The first 1000 queries rise steadily in both coordinates, about a third of an x cell at a
    // time, so neighbouring queries share or adjoin cells. The later ones jump about, which makes
    // the previous cell a poor hint. Both sets are scaled to overshoot the grid, which ends near
    // 29.9 in x and at 9.95 in y.
    qx.push_back(k < 1000 ? -1.0 + 32.0 * k / 1000 : -1.0 + 32.0 * u());
    qy.push_back(k < 1000 ? -0.5 + 11.0 * k / 1000 : -0.5 + 11.0 * u());
  }
  qx.push_back(NAN);
  qy.push_back(1.0);
  for (KxOutOfRange policy :
       {KxOutOfRange::NaN, KxOutOfRange::Constant, KxOutOfRange::Extrapolate}) {
    for (KxGridLaw law : {KxGridLaw::Bilinear, KxGridLaw::Bicubic}) {
      const KxTabulatedFunction2D f(g.x, g.y, g.z, law, policy);
      std::vector<double> batch(qx.size());
      f.Evaluate(qx.data(), qy.data(), batch.data(), qx.size());
      // The hints start at -1, which is no cell index, and live outside the loop so that whatever
      // a call stores in them reaches the next query.
      int hx = -1, hy = -1, mismatches = 0;
      for (std::size_t k = 0; k < qx.size(); ++k) {
        const double plain = f(qx[k], qy[k]);
        const double hinted = f(qx[k], qy[k], hx, hy);
        // NaN compares unequal to itself, so agreement on NaN needs its own test. Otherwise the
        // three forms must match exactly, without a tolerance.
        const bool same = (std::isnan(plain) && std::isnan(hinted) && std::isnan(batch[k])) ||
                          (plain == hinted && plain == batch[k]);
        if (!same) ++mismatches;
      }
      EXPECT_EQ(mismatches, 0);
      EXPECT_TRUE(std::isnan(f(NAN, 1.0)));
      // The last knot belongs to the grid: even the NaN policy must return the stored value there.
      const double edge = f(x.back(), y.back());
      EXPECT_NEAR(edge, g.z.back(), 4 * eps * 3);
      if (policy == KxOutOfRange::NaN) {
        EXPECT_TRUE(std::isnan(f(-0.5, 1.0)));
      }
      if (policy == KxOutOfRange::Constant) {
        // Each coordinate is clamped on its own: x = -0.5 goes up to x[0] and y = 20 down to 9.95.
        EXPECT_EQ(f(-0.5, 20.0), f(x[0], y.back()));
      }
      if (policy == KxOutOfRange::Extrapolate && law == KxGridLaw::Bilinear) {
        // The first cell's plane continued along x.
        const double slope = (g.z[200] - g.z[0]) / (x[1] - x[0]);
        // There are 200 y values per x, so z[200] is the value at (x[1], y[0]). As x[0] is 0,
        // moving to x = -0.5 subtracts half the slope from z[0] = 2.
        EXPECT_NEAR(f(-0.5, 0.0), g.z[0] - 0.5 * slope, 16 * eps * 3);
      }
    }
  }
}

TEST(TabulatedFunction2D, BadGridsReportOnceAndEvaluateToNaN) {
  struct Case {
    const char* name;
    Grid g;
    KxGridLaw law;
    const char* message;
  };
  const std::vector<double> a = {1, 2, 3}, b = {1, 2};
  const std::vector<double> z6 = {1, 2, 3, 4, 5, 6};
  // Each grid has one fault, so the expected message is unambiguous; "one x", for instance, still
  // has the two values its 1 by 2 grid needs. For an axis out of order the index is that of the
  // later point of the pair. For values it is the flat index: 3 means x[1], y[1].
  const Case cases[] = {
      {"values short", {a, b, {1, 2, 3}}, KxGridLaw::Bilinear, "Values do not fill the grid !"},
      {"one x", {{1}, b, {1, 2}}, KxGridLaw::Bilinear, "Too few points !"},
      {"x repeated", {{1, 2, 2}, b, z6}, KxGridLaw::Bicubic, "x not increasing at index 2 !"},
      {"y decreasing", {a, {2, 1}, z6}, KxGridLaw::Bilinear, "y not increasing at index 1 !"},
      {"NaN x", {{1, NAN, 3}, b, z6}, KxGridLaw::Bilinear, "Non-finite x at index 1 !"},
      {"NaN value",
       {a, b, {1, 2, 3, NAN, 5, 6}},
       KxGridLaw::Bicubic,
       "Non-finite value at index 3 !"},
      {"log of zero x",
       {{0, 2, 3}, b, z6},
       KxGridLaw::LogLogBilinear,
       "Non-positive x for a log law at index 0 !"},
      {"log of negative value",
       {a, b, {1, 2, 3, 4, -5, 6}},
       KxGridLaw::LogLogBilinear,
       "Non-positive value for a log law at index 4 !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kxtest::ReportRecorder reports;
    const KxTabulatedFunction2D f(c.g.x, c.g.y, c.g.z, c.law);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.count(kConstructor, "InvalidCall", c.message), 1u) << reports.reports()[0];
    EXPECT_FALSE(f.IsValid());
    int hx = 0, hy = 0;
    EXPECT_TRUE(std::isnan(f(1.5, 1.5)) && std::isnan(f(1.5, 1.5, hx, hy)));
    // Evaluating an invalid table returns NaN without adding a second report.
    EXPECT_EQ(reports.size(), 1u);
  }
  kxtest::ReportRecorder reports;
  // The pointers are null, so the count must be rejected before anything is read through them. The
  // cast comes before the + 1 because INT_MAX + 1 would overflow int.
  const KxTabulatedFunction2D huge(nullptr, static_cast<std::size_t>(INT_MAX) + 1, nullptr, 2,
                                   nullptr);
  EXPECT_EQ(reports.count(kConstructor, "InvalidCall", "Too many points !"), 1u);
}

TEST(TabulatedFunction2D, PointerFormAndMoves) {
  // std::vector moves its elements on reallocation only if that cannot throw, or if they cannot be
  // copied.
  static_assert(std::is_nothrow_move_constructible<KxTabulatedFunction2D>::value, "");
  static_assert(std::is_nothrow_move_assignable<KxTabulatedFunction2D>::value, "");
  const Grid g = Sample({0, 1, 2, 4}, {0, 0.5, 1.5}, [](double a, double b) { return a * a + b; });
  KxTabulatedFunction2D v(g.x, g.y, g.z, KxGridLaw::Bicubic);
  const KxTabulatedFunction2D p(g.x.data(), 4, g.y.data(), 3, g.z.data(), KxGridLaw::Bicubic);
  EXPECT_EQ(v(1.3, 0.7), p(1.3, 0.7));
  // Taken before the move, since v gives up its table in the next step.
  const double at = v(1.3, 0.7);
  KxTabulatedFunction2D w(std::move(v));
  EXPECT_EQ(w(1.3, 0.7), at);
  // A moved-from table has a defined state here: invalid, of size 0 and evaluating to NaN.
  // Assigning to it makes it usable again.
  EXPECT_FALSE(v.IsValid());
  EXPECT_EQ(v.SizeX(), 0u);
  EXPECT_TRUE(std::isnan(v(1.3, 0.7)));
  v = std::move(w);
  EXPECT_EQ(v(1.3, 0.7), at);
  EXPECT_TRUE(std::isnan(w(1.3, 0.7)));
}

}  // namespace
