// Tabulated functions: the interpolation laws against independent references,
// jumps, ranges, hinted and batch evaluation, derivatives, integrals, the
// out-of-range policies and the reports of bad tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "KxTabulatedFunction.hh"
#include "KxTestSupport.hh"

using kxtest::eps;
using Law = KxInterpolationLaw;

namespace {

// Origin string the constructor puts in its reports. ReportRecorder::count gets it together with
// the code and the exact text, so a change of wording in the class shows up here as a count of 0.
const char* const kConstructor = "KxTabulatedFunction::KxTabulatedFunction()";

// Translates the law names of the reference file. Lookups go through at(), which throws for an
// unknown name, so a law added to the file needs an entry here first.
const std::map<std::string, Law> kLawNames = {{"Histogram", Law::Histogram},
                                              {"LinLin", Law::LinLin},
                                              {"LinLog", Law::LinLog},
                                              {"LogLin", Law::LogLin},
                                              {"LogLog", Law::LogLog},
                                              {"CubicNatural", Law::CubicNatural},
                                              {"CubicNotAKnot", Law::CubicNotAKnot},
                                              {"CubicClamped", Law::CubicClamped},
                                              {"CubicPeriodic", Law::CubicPeriodic},
                                              {"Steffen", Law::Steffen},
                                              {"Pchip", Law::Pchip},
                                              {"Akima", Law::Akima},
                                              {"Makima", Law::Makima}};

// Holds CubicPeriodic too. Loops over a table that is not periodic have to skip it, because that
// law rejects a table whose first and last values differ.
const std::vector<Law> kAllLaws = {
    Law::Histogram,    Law::LinLin,        Law::LinLog,       Law::LogLin,        Law::LogLog,
    Law::CubicNatural, Law::CubicNotAKnot, Law::CubicClamped, Law::CubicPeriodic, Law::Steffen,
    Law::Pchip,        Law::Akima,         Law::Makima};

// The cubic laws apart from CubicPeriodic, whose demand for equal end values neither the straight
// line nor the jumping table below can meet.
const std::vector<Law> kHermiteLaws = {Law::CubicNatural, Law::CubicNotAKnot, Law::CubicClamped,
                                       Law::Steffen,      Law::Pchip,         Law::Akima,
                                       Law::Makima};

// NaN counts as equal to NaN, which a plain == would deny; queries outside the table give NaN
// under one of the policies. Other values must compare equal exactly, with no tolerance.
bool Same(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

// The reference file of tools/tabulated_reference.py.
struct Reference {
  // One named table, its points in the order of the line that defines them.
  struct Table {
    std::vector<double> x, y;
  };
  // Expected value and first derivative of one law on one table at x. The table is named, not
  // copied, and is looked up when the test runs.
  struct Value {
    std::string law, table;
    double x, value, derivative;
  };
  // Expected integral of one law on one table from a to b.
  struct Integral {
    std::string law, table;
    double a, b, value;
  };
  std::map<std::string, Table> tables;
  std::vector<Value> values;
  std::vector<Integral> integrals;
};

// Parses the file on the first call and hands out the same static object afterwards. If the file
// cannot be opened the result stays empty without an error here, so callers either assert on the
// content or let at() throw for the table they need.
const Reference& LoadReference() {
  static Reference ref;
  if (!ref.tables.empty()) return ref;
  std::ifstream in(std::string(KX_TEST_DATA_DIR) + "/tabulated_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    // On a blank line the extraction fails and kind stays empty. Such a line, like one with
    // another first word, matches no branch and is skipped.
    s >> kind;
    if (kind == "table") {
      std::string name;
      s >> name;
      Reference::Table& t = ref.tables[name];
      double a, b;
      // Reads x y pairs until the line runs out. Both numbers must be extracted before either is
      // stored, so x and y stay equally long.
      while (s >> a >> b) {
        t.x.push_back(a);
        t.y.push_back(b);
      }
    } else if (kind == "value") {
      Reference::Value v;
      s >> v.law >> v.table >> v.x >> v.value >> v.derivative;
      ref.values.push_back(v);
    } else if (kind == "integral") {
      Reference::Integral v;
      s >> v.law >> v.table >> v.a >> v.b >> v.value;
      ref.integrals.push_back(v);
    }
  }
  return ref;
}

// The end derivatives the clamped reference was made with.
KxTabulatedOptions ClampedEnds() {
  // Callers pass these options whatever the law, which lets one constructor call serve a loop over
  // all laws.
  KxTabulatedOptions o;
  o.firstDerivative = 0.4;
  o.lastDerivative = -0.7;
  return o;
}

// Smallest distance between neighbours. The absolute value makes it work for decreasing tables
// too; a repeated abscissa gives 0, and fewer than two points give infinity.
double MinSpacing(const std::vector<double>& x) {
  double h = INFINITY;
  for (std::size_t i = 1; i < x.size(); ++i) h = std::min(h, std::fabs(x[i] - x[i - 1]));
  return h;
}

// Largest magnitude, used to scale tolerances; 0 for an empty list.
double MaxAbs(const std::vector<double>& y) {
  double m = 0.0;
  for (double v : y) m = std::max(m, std::fabs(v));
  return m;
}

TEST(TabulatedFunction, LawsMatchIndependentReferences) {
  const Reference& ref = LoadReference();
  ASSERT_FALSE(ref.values.empty()) << "missing tabulated_reference.txt";
  kxtest::ReportRecorder reports;
  for (const Reference::Value& v : ref.values) {
    SCOPED_TRACE(v.law + " at " + std::to_string(v.x));
    const Reference::Table& t = ref.tables.at(v.table);
    const KxTabulatedFunction f(t.x, t.y, kLawNames.at(v.law), ClampedEnds());
    // The tolerance is relative, so a reference value of exactly 0 would have to be met exactly.
    EXPECT_NEAR(f(v.x), v.value, 4 * eps * std::fabs(v.value));
    // A slope carries the values' rounding divided by the spacing.
    const double slopeTol = 8 * eps * (std::fabs(v.derivative) + MaxAbs(t.y) / MinSpacing(t.x));
    EXPECT_NEAR(f.Derivative(v.x), v.derivative, slopeTol);
  }
  for (const Reference::Integral& v : ref.integrals) {
    SCOPED_TRACE(v.law + " over [" + std::to_string(v.a) + ", " + std::to_string(v.b) + "]");
    const Reference::Table& t = ref.tables.at(v.table);
    const KxTabulatedFunction f(t.x, t.y, kLawNames.at(v.law), ClampedEnds());
    EXPECT_NEAR(f.Integral(v.a, v.b), v.value, 8 * eps * std::fabs(v.value));
    // Swapping the limits must flip the sign exactly, hence no tolerance.
    EXPECT_EQ(f.Integral(v.b, v.a), -f.Integral(v.a, v.b));
  }
  EXPECT_EQ(reports.size(), 0u);
}

TEST(TabulatedFunction, CubicLawsReproduceTheirPolynomials) {
  // Not-a-knot and clamped splines reproduce a cubic, every Hermite law a line.
  const std::vector<double> x = {-1.0, -0.3, 0.2, 0.9, 1.7, 2.0, 3.1};
  // Horner form of 0.5 t^3 - t^2 + 2 t - 0.25; slope below is its derivative 1.5 t^2 - 2 t + 2.
  // Change the two together, and the antiderivative further down with them.
  auto cubic = [](double t) { return ((0.5 * t - 1.0) * t + 2.0) * t - 0.25; };
  auto slope = [](double t) { return (1.5 * t - 2.0) * t + 2.0; };
  std::vector<double> yc, yl;
  for (double t : x) {
    yc.push_back(cubic(t));
    yl.push_back(3.0 - 0.75 * t);
  }
  KxTabulatedOptions ends;
  // The clamped spline gives back the cubic just when its ends get the cubic's own slopes: 5.5 at
  // -1 and 10.215 at 3.1.
  ends.firstDerivative = slope(x.front());
  ends.lastDerivative = slope(x.back());
  const KxTabulatedFunction notAKnot(x, yc, Law::CubicNotAKnot);
  const KxTabulatedFunction clamped(x, yc, Law::CubicClamped, ends);
  for (double t : {-1.0, -0.77, 0.0, 0.5, 1.3, 2.5, 3.1}) {
    SCOPED_TRACE(t);
    EXPECT_NEAR(notAKnot(t), cubic(t), 16 * eps * 4.0);
    EXPECT_NEAR(clamped(t), cubic(t), 16 * eps * 4.0);
    EXPECT_NEAR(notAKnot.Derivative(t), slope(t), 64 * eps * 4.0);
  }
  // The integral of the cubic over [-1, 3.1] in closed form.
  auto antiderivative = [](double t) {
    // Expands to t^4/8 - t^3/3 + t^2 - t/4, the term by term integral of the cubic above.
    return ((0.125 * t - 1.0 / 3.0) * t + 1.0) * t * t - 0.25 * t;
  };
  EXPECT_NEAR(notAKnot.Integral(-1.0, 3.1), antiderivative(3.1) - antiderivative(-1.0), 64 * eps);
  KxTabulatedOptions lineEnds;
  // The clamped law needs the line's slope at both ends; with another slope there it would bend
  // away from the line.
  lineEnds.firstDerivative = lineEnds.lastDerivative = -0.75;
  for (Law law : kHermiteLaws) {
    const KxTabulatedFunction line(x, yl, law, lineEnds);
    for (double t : {-0.9, 0.4, 2.9}) EXPECT_NEAR(line(t), 3.0 - 0.75 * t, 8 * eps);
  }
}

TEST(TabulatedFunction, MonotoneLawsKeepMonotoneData) {
  // A step-like increasing table: the splines overshoot, Steffen and Pchip
  // must stay between neighbouring values.
  const std::vector<double> x = {0, 1, 2, 3, 4, 5, 6, 7};
  // Flat pairs (0 0, 5.2 5.2, 9 9) sit next to steep rises. A spline with a continuous second
  // derivative swings past the flat values there, which is what a monotone law has to avoid.
  const std::vector<double> y = {0, 0, 0.1, 5, 5.2, 5.2, 9, 9};
  const KxTabulatedFunction natural(x, y, Law::CubicNatural);
  double naturalMin = 0.0;
  for (Law law : {Law::Steffen, Law::Pchip}) {
    const KxTabulatedFunction f(x, y, law);
    double previous = f(0.0);
    // 1/64 is exact in binary, so t hits each table point and the end 7.0 without drift.
    for (double t = 0.0; t <= 7.0; t += 1.0 / 64) {
      const double v = f(t);
      // Each sample is compared with the one before it. The small allowance, scaled by the largest
      // value 9, lets rounding on the flat stretches pass.
      EXPECT_GE(v, previous - 4 * eps * 9) << "at " << t;
      previous = v;
      naturalMin = std::min(naturalMin, natural(t));
    }
  }
  EXPECT_LT(naturalMin, -0.01);  // the fixture does provoke an overshoot
}

TEST(TabulatedFunction, SteffenEndAndInteriorSlopes) {
  // x = 0, 1, 3 and y = 0, 1, 4: secants 1 and 3/2. Steffen's interior slope
  // is min(1, 3/2, half the parabola's 7/6) doubled: 7/6; his end slopes are
  // those of the parabola, 5/6 and 11/6, within the limit 2|secant|.
  const KxTabulatedFunction f(std::vector<double>{0, 1, 3}, std::vector<double>{0, 1, 4},
                              Law::Steffen);
  // With spacings 1 and 2 the parabola's slope at the middle point is (1*2 + 3/2*1)/3 = 7/6. Its
  // end slopes are 1*4/3 - 3/2*1/3 = 5/6 and 3/2*5/3 - 1*2/3 = 11/6.
  EXPECT_NEAR(f.Derivative(0.0), 5.0 / 6.0, 4 * eps);
  EXPECT_NEAR(f.Derivative(1.0), 7.0 / 6.0, 4 * eps);
  EXPECT_NEAR(f.Derivative(3.0), 11.0 / 6.0, 4 * eps);
}

TEST(TabulatedFunction, RepeatedAbscissaIsAJump) {
  kxtest::ReportRecorder reports;
  // Lin-lin through a jump from 1 to 3 at x = 1.
  const KxTabulatedFunction f(std::vector<double>{0, 1, 1, 2}, std::vector<double>{0, 1, 3, 4});
  EXPECT_EQ(f(0.5), 0.5);
  EXPECT_EQ(f(1.0), 3.0);  // the right-hand value
  // The last double below 1 still belongs to the left piece y = x, so the result is the argument
  // itself and nothing of the jump leaks to the left.
  EXPECT_EQ(f(std::nextafter(1.0, 0.0)), std::nextafter(1.0, 0.0));
  EXPECT_EQ(f(1.5), 3.5);
  EXPECT_EQ(f.Derivative(1.0), 1.0);
  // The pieces are x on [0, 1] and x + 2 on [1, 2], with areas 0.5 and 3.5. The jump itself has no
  // width and adds nothing.
  EXPECT_NEAR(f.Integral(0.0, 2.0), 4.0, 4 * eps);
  // From 0.5 to 1 the left piece gives (1 - 0.25)/2 = 0.375; from 1 to 1.5 the right piece gives
  // 0.625 + 1 = 1.625.
  EXPECT_NEAR(f.Integral(0.5, 1.5), 0.375 + 1.625, 4 * eps);
  // Decreasing table: the right-hand value is still the one from larger x.
  const KxTabulatedFunction down(std::vector<double>{2, 1, 1, 0}, std::vector<double>{4, 3, 1, 0});
  EXPECT_EQ(down(1.0), 3.0);
  EXPECT_EQ(down(0.5), 0.5);
  // Each side of a jump is fitted on its own, for every Hermite law: the
  // values equal those of the two sides built apart, bit for bit.
  const std::vector<double> x = {0.0, 0.4, 1.1, 1.5, 2.0, 2.0, 2.3, 3.0, 3.8, 4.1};
  std::vector<double> y;
  for (double t : x) y.push_back(std::sin(t));
  // Points 4 and 5 share the abscissa 2.0. Point 4 keeps sin(2), about 0.91, as the left-hand
  // value, and 2.5 becomes the right-hand one.
  y[5] = 2.5;  // right of the jump
  for (std::size_t i = 6; i < x.size(); ++i) y[i] += 2.0;
  // The split falls between the two equal abscissae, so each side keeps its own copy of 2.0 and
  // neither side contains a jump.
  const std::vector<double> xl(x.begin(), x.begin() + 5), yl(y.begin(), y.begin() + 5);
  const std::vector<double> xr(x.begin() + 5, x.end()), yr(y.begin() + 5, y.end());
  for (Law law : kHermiteLaws) {
    if (law == Law::CubicClamped) continue;  // its inner ends are natural: see below
    SCOPED_TRACE(static_cast<int>(law));
    const KxTabulatedFunction whole(x, y, law);
    const KxTabulatedFunction left(xl, yl, law);
    const KxTabulatedFunction right(xr, yr, law);
    for (double t : {0.1, 0.7, 1.9, 2.0, 2.2, 3.3, 4.0}) {
      // The query 2.0 goes to the right side, in line with the rule that a jump takes its
      // right-hand value.
      const KxTabulatedFunction& side = t < 2.0 ? left : right;
      EXPECT_EQ(whole(t), side(t)) << t;
      EXPECT_EQ(whole.Derivative(t), side.Derivative(t)) << t;
    }
    EXPECT_TRUE(std::isfinite(whole(1.99)));
  }
  EXPECT_EQ(reports.size(), 0u);
}

TEST(TabulatedFunction, ClampedSegmentIsNaturalAtAJump) {
  const std::vector<double> x = {0.0, 1.0, 2.0, 2.0, 3.0, 4.0};
  const std::vector<double> y = {0.0, 1.0, 0.5, 2.0, 2.5, 2.0};
  KxTabulatedOptions ends;
  ends.firstDerivative = 3.0;
  ends.lastDerivative = -1.0;
  const KxTabulatedFunction f(x, y, Law::CubicClamped, ends);
  EXPECT_NEAR(f.Derivative(0.0), 3.0, 4 * eps);
  EXPECT_NEAR(f.Derivative(4.0), -1.0, 4 * eps);
  // A natural end: the slopes at the inner end satisfy 2 d[e] + d[e-1] = 3 s.
  const double h = 1e-6;
  // Second difference from three points at 2 - h, 2 - 2h and 2 - 3h. The point 2 itself has to
  // stay out, because f(2) is already the right-hand value. Rounding near 1e-16 divided by h^2 =
  // 1e-12 leaves errors of order 1e-4, which is why the tolerance below is as wide as 1e-3.
  const double secondLeft =
      (f(2.0 - h) - 2.0 * f(2.0 - 2 * h) + f(2.0 - 3 * h)) / (h * h);  // one-sided
  EXPECT_NEAR(secondLeft, 0.0, 1e-3);
}

TEST(TabulatedFunction, RangesFollowTheirLaws) {
  // Two ranges: lin-lin to point 3, log-log from there, and a jump at 5-6.
  const std::vector<double> x = {1, 2, 3, 4, 6, 6, 8, 10};
  const std::vector<double> y = {1, 3, 2, 5, 4, 7, 6, 9};
  // Range ends are indices of last points, inclusive. Point 3 closes the first range and opens the
  // second, and the last end must be the last point, here 7.
  const KxTabulatedFunction f(x, y, {3, 7}, {Law::LinLin, Law::LogLog});
  const KxTabulatedFunction lin(std::vector<double>(x.begin(), x.begin() + 4),
                                std::vector<double>(y.begin(), y.begin() + 4), Law::LinLin);
  const KxTabulatedFunction log(std::vector<double>(x.begin() + 3, x.end()),
                                std::vector<double>(y.begin() + 3, y.end()), Law::LogLog);
  for (double t : {1.0, 1.5, 2.5, 3.9, 4.0, 5.0, 6.0, 7.0, 9.5, 10.0}) {
    SCOPED_TRACE(t);
    // The shared point t = 4 is taken from the log-log side. The value is 5 either way, but the
    // derivative differs between the two laws.
    const KxTabulatedFunction& g = t < 4.0 ? lin : log;
    EXPECT_EQ(f(t), g(t));
    EXPECT_EQ(f.Derivative(t), g.Derivative(t));
  }
  EXPECT_NEAR(f.Integral(1.0, 10.0), lin.Integral(1.0, 4.0) + log.Integral(4.0, 10.0),
              8 * eps * f.Integral(1.0, 10.0));
  // Log-log between (6, 7) and (8, 6): 7 (t/6)^p with p = ln(6/7) / ln(8/6).
  const double p = std::log(6.0 / 7.0) / std::log(8.0 / 6.0);
  EXPECT_NEAR(f(7.0), 7.0 * std::pow(7.0 / 6.0, p), 4 * eps * 7.0);
  // Integral of 7 (t/6)^p from 6 to 8. The division by p + 1 is fine because p is about -0.54; the
  // form would fail for p = -1, where the integral is a logarithm.
  EXPECT_NEAR(f.Integral(6.0, 8.0), 7.0 * 6.0 * (std::pow(8.0 / 6.0, p + 1) - 1) / (p + 1),
              8 * eps * 14.0);
  // The same ranges read from a decreasing table give the same function.
  std::vector<double> xr(x.rbegin(), x.rend()), yr(y.rbegin(), y.rend());
  // Reversing eight points turns index i into 7 - i, so the border at point 3 moves to 4, and the
  // laws swap places with their ranges.
  const KxTabulatedFunction down(xr, yr, {4, 7}, {Law::LogLog, Law::LinLin});
  for (double t : {1.0, 1.5, 3.9, 4.0, 6.0, 7.0, 10.0}) EXPECT_EQ(down(t), f(t)) << t;
}

TEST(TabulatedFunction, DecreasingTableGivesTheSameFunction) {
  const Reference& ref = LoadReference();
  const Reference::Table& t = ref.tables.at("smooth");
  const std::vector<double> xr(t.x.rbegin(), t.x.rend()), yr(t.y.rbegin(), t.y.rend());
  KxTabulatedOptions reversedEnds;  // the clamped derivatives follow the points
  reversedEnds.firstDerivative = ClampedEnds().lastDerivative;
  reversedEnds.lastDerivative = ClampedEnds().firstDerivative;
  for (Law law : kAllLaws) {
    if (law == Law::CubicPeriodic) continue;
    SCOPED_TRACE(static_cast<int>(law));
    const KxTabulatedFunction up(t.x, t.y, law, ClampedEnds());
    const KxTabulatedFunction down(xr, yr, law, reversedEnds);
    for (double q : {0.5, 1.3, 2.71, 4.0, 5.0}) {
      // Exact equality: the order in which the points are given must not change even the rounding.
      EXPECT_EQ(up(q), down(q));
      EXPECT_EQ(up.Integral(0.6, q), down.Integral(0.6, q));
    }
  }
}

TEST(TabulatedFunction, HintAndBatchGiveThePlainValue) {
  // Sorted, jumping and random queries, inside and beyond the table, with a
  // jump inside, on a table long enough for the far search.
  std::vector<double> x, y;
  // The wiggle changes by less than 0.001 from one point to the next against a step of 0.01, so
  // the abscissae stay strictly increasing while their spacing is uneven.
  for (int i = 0; i < 5000; ++i) {
    x.push_back(0.5 + i * 0.01 + 0.001 * std::sin(i));
    // Values lie between 1 and 3 and the abscissae start at 0.5, so the log laws accept the table.
    y.push_back(std::cos(x.back()) + 2.0);
  }
  // Done after the values are filled in, so y[2500] still belongs to the old abscissa and the two
  // points at the jump have different values.
  x[2500] = x[2501];  // a jump
  kxtest::Uniform u(7);
  std::vector<double> q;
  // Sorted queries about 0.017 apart, wider than an interval of about 0.01. They run from -1 to
  // nearly 51, past both ends of the table, which spans about 0.5 to 50.5.
  for (int i = 0; i < 3000; ++i) q.push_back(-1.0 + 52.0 * i / 3000.0);
  for (int i = 0; i < 40000; ++i) q.push_back(-1.0 + 53.0 * i / 40000.0);  // runs per interval
  for (int i = 0; i < 3000; ++i) q.push_back(-1.0 + 52.0 * u());
  // Queries exactly on table points, where a search that picks the wrong neighbouring interval
  // would show.
  for (int i = 0; i < 500; ++i) q.push_back(x[static_cast<std::size_t>(u() * 5000)]);
  q.push_back(x[2500]);
  // The NaN sits before two ordinary queries, so the hint and the batch evaluation must recover
  // after it.
  q.push_back(NAN);
  q.push_back(x.back());
  q.push_back(x.front());
  for (KxOutOfRange policy :
       {KxOutOfRange::NaN, KxOutOfRange::Constant, KxOutOfRange::Extrapolate}) {
    KxTabulatedOptions o;
    o.outside = policy;
    // The class can be moved but not copied, so the functions are built in place, and the vector
    // moves them when it grows.
    std::vector<KxTabulatedFunction> functions;
    for (Law law : {Law::LinLin, Law::LinLog, Law::LogLin, Law::LogLog, Law::CubicNatural,
                    Law::Histogram, Law::Pchip, Law::Akima}) {
      functions.emplace_back(x, y, law, o);
    }
    // Four ranges with different laws. The end 2500 is the left point of the jump, so the third
    // range begins with the zero-width interval from 2500 to 2501.
    functions.emplace_back(
        x, y, std::vector<std::size_t>{1000, 2500, 3000, 4999},
        std::vector<Law>{Law::LogLog, Law::Histogram, Law::CubicNotAKnot, Law::LinLog}, o);
    for (std::size_t law = 0; law < functions.size(); ++law) {
      const KxTabulatedFunction& f = functions[law];
      ASSERT_TRUE(f.IsValid());
      std::vector<double> batch(q.size());
      f.Evaluate(q.data(), batch.data(), q.size());
      // The hint starts out invalid and is carried from query to query. It is deliberately not
      // reset, so the jumping and random queries meet stale hints as well.
      int hint = -1;
      int mismatches = 0;
      for (std::size_t k = 0; k < q.size(); ++k) {
        const double plain = f(q[k]);
        // Counts instead of expecting per query: a broken law then gives one failure, not up to
        // 46504.
        if (!Same(plain, f(q[k], hint)) || !Same(plain, batch[k])) ++mismatches;
      }
      EXPECT_EQ(mismatches, 0) << "function " << law;
      int wild = 123456;  // any hint is accepted
      EXPECT_TRUE(Same(f(q[0], wild), f(q[0])));
      wild = -77;
      EXPECT_TRUE(Same(f(q[5], wild), f(q[5])));
    }
  }
}

TEST(TabulatedFunction, OutOfRangePolicies) {
  const std::vector<double> x = {1, 2, 4};
  const std::vector<double> y = {2, 4, 5};
  KxTabulatedOptions o;
  const KxTabulatedFunction none(x, y, Law::LinLin, o);
  // One options object is changed between the constructions. Each function keeps the policy it was
  // built with, as the later checks on none and constant confirm.
  o.outside = KxOutOfRange::Constant;
  const KxTabulatedFunction constant(x, y, Law::LinLin, o);
  o.outside = KxOutOfRange::Extrapolate;
  const KxTabulatedFunction extrapolate(x, y, Law::LinLin, o);
  const KxTabulatedFunction logExtrapolate(x, y, Law::LogLog, o);
  EXPECT_TRUE(std::isnan(none(0.5)));
  EXPECT_TRUE(std::isnan(none(4.5)));
  EXPECT_TRUE(std::isnan(none.Derivative(0.5)));
  // Part of [0.5, 2] lies inside the table, but under this policy one limit outside makes the
  // whole integral NaN.
  EXPECT_TRUE(std::isnan(none.Integral(0.5, 2.0)));
  // The range is closed: both end points give their table values.
  EXPECT_EQ(none(4.0), 5.0);
  EXPECT_EQ(none(1.0), 2.0);
  EXPECT_EQ(constant(0.0), 2.0);
  EXPECT_EQ(constant(9.0), 5.0);
  EXPECT_EQ(constant.Derivative(9.0), 0.0);
  // Constant 2 on [0, 1], trapezoids 3 on [1, 2] and 9 on [2, 4], then constant 5 on [4, 5].
  EXPECT_NEAR(constant.Integral(0.0, 5.0), 2.0 + 3.0 + 9.0 + 5.0, 4 * eps * 19);
  // The first interval's line is 2x, which gives 0 at 0; the last one has slope 0.5, so the next
  // check expects 5 + 2*0.5 = 6.
  EXPECT_EQ(extrapolate(0.0), 0.0);
  EXPECT_EQ(extrapolate(6.0), 6.0);
  EXPECT_EQ(extrapolate.Derivative(6.0), 0.5);
  EXPECT_NEAR(extrapolate.Integral(0.0, 1.0), 1.0, 4 * eps);
  // The last interval's power law goes on: the exponent is ln(5/4)/ln(4/2), and 8 is twice the
  // last abscissa, so the result is 5 * 1.25 = 6.25.
  EXPECT_NEAR(logExtrapolate(8.0), 5.0 * std::pow(2.0, std::log(1.25) / std::log(2.0)), 8 * eps);
  for (const KxTabulatedFunction* f : {&none, &constant, &extrapolate}) {
    EXPECT_TRUE(std::isnan((*f)(NAN)));
    EXPECT_TRUE(std::isnan(f->Derivative(NAN)));
    EXPECT_TRUE(std::isnan(f->Integral(NAN, 1.0)));
    // Equal limits give exactly 0 under each policy.
    EXPECT_EQ(f->Integral(3.0, 3.0), 0.0);
  }
}

TEST(TabulatedFunction, IntegralIsAdditive) {
  const Reference& ref = LoadReference();
  const Reference::Table& t = ref.tables.at("smooth");
  for (Law law : kAllLaws) {
    if (law == Law::CubicPeriodic) continue;
    SCOPED_TRACE(static_cast<int>(law));
    const KxTabulatedFunction f(t.x, t.y, law, ClampedEnds());
    const double whole = f.Integral(0.5, 5.0);
    // One split is at an arbitrary argument, the other on a table point, where the partial
    // integral ends at an interval border.
    const double parts = f.Integral(0.5, 1.7) + f.Integral(1.7, t.x[5]) + f.Integral(t.x[5], 5.0);
    EXPECT_NEAR(parts, whole, 8 * eps * whole);
  }
}

// A table the constructor must refuse, with the full text of the expected report, index included.
struct BadTable {
  const char* name;
  std::vector<double> x, y;
  Law law;
  const char* message;
};

TEST(TabulatedFunction, BadTablesReportOnceAndEvaluateToNaN) {
  // The index in a message names the entry where the fault becomes certain: the third of three
  // equal abscissae, or the first point that runs back. LinLog demands positive abscissae and
  // LogLin positive values, so the LogLin row may start at x = -1 and is still reported for its
  // value at index 2.
  const BadTable cases[] = {
      {"one point", {1}, {1}, Law::LinLin, "Too few points !"},
      {"sizes differ", {1, 2, 3}, {1, 2}, Law::LinLin, "Tables differ in size !"},
      {"NaN value", {1, 2, 3, 4}, {1, 2, NAN, 4}, Law::LinLin, "Non-finite entry at index 2 !"},
      {"infinite abscissa",
       {1, 2, INFINITY},
       {1, 2, 3},
       Law::Pchip,
       "Non-finite entry at index 2 !"},
      {"turns",
       {1, 2, 3, 2.5, 4},
       {1, 1, 1, 1, 1},
       Law::CubicNatural,
       "Abscissae change direction at index 3 !"},
      {"three equal",
       {0, 1, 1, 1, 2},
       {0, 1, 2, 3, 4},
       Law::CubicNatural,
       "Three equal abscissae at index 3 !"},
      {"no interval", {2, 2}, {1, 3}, Law::LinLin, "Abscissae span no interval !"},
      {"log-log zero value",
       {1, 2, 3},
       {1, 0, 3},
       Law::LogLog,
       "Non-positive value for a log law at index 1 !"},
      {"lin-log negative x",
       {-1, 2, 3},
       {1, 2, 3},
       Law::LinLog,
       "Non-positive abscissa for a log law at index 0 !"},
      {"log-lin negative value",
       {-1, 2, 3},
       {1, 2, -3},
       Law::LogLin,
       "Non-positive value for a log law at index 2 !"},
      {"periodic ends",
       {0, 1, 2, 3},
       {1, 2, 3, 1.5},
       Law::CubicPeriodic,
       "Periodic ends differ at index 3 !"},
  };
  for (const BadTable& c : cases) {
    SCOPED_TRACE(c.name);
    kxtest::ReportRecorder reports;
    const KxTabulatedFunction f(c.x, c.y, c.law);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.count(kConstructor, "InvalidCall", c.message), 1u) << reports.reports()[0];
    EXPECT_FALSE(f.IsValid());
    int hint = 0;
    // Starts as 0 so that a NaN found later proves Evaluate wrote the output.
    double y = 0.0;
    const double x = 1.5;
    f.Evaluate(&x, &y, 1);
    EXPECT_TRUE(std::isnan(f(1.5)) && std::isnan(f(1.5, hint)) && std::isnan(y));
    EXPECT_TRUE(std::isnan(f.Derivative(1.5)) && std::isnan(f.Integral(0.0, 2.0)));
    EXPECT_EQ(reports.size(), 1u);  // no report from the evaluations
  }
}

TEST(TabulatedFunction, BadRangesAndSizesReport) {
  const std::vector<double> x = {1, 2, 3, 4};
  struct Case {
    const char* name;
    std::vector<std::size_t> ends;
    std::vector<Law> laws;
    const char* message;
  };
  // Valid ends for these four points increase strictly and finish at 3. So {2} fails at index 0
  // for stopping short, {2, 2, 3} at index 1 for the repeat and {1, 4} at index 1 for passing the
  // last point.
  const Case cases[] = {
      {"none", {}, {}, "No ranges !"},
      {"short", {2}, {Law::LinLin}, "Bad range end at index 0 !"},
      {"not increasing",
       {2, 2, 3},
       {Law::LinLin, Law::LinLin, Law::LinLin},
       "Bad range end at index 1 !"},
      {"beyond", {1, 4}, {Law::LinLin, Law::LinLin}, "Bad range end at index 1 !"},
      {"laws differ", {1, 3}, {Law::LinLin}, "Ranges and laws differ in size !"},
      {"unknown law", {3}, {static_cast<Law>(99)}, "Unknown law at index 0 !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kxtest::ReportRecorder reports;
    const KxTabulatedFunction f(x, x, c.ends, c.laws);
    EXPECT_EQ(reports.count(kConstructor, "InvalidCall", c.message), 1u);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(std::isnan(f(2.5)));
  }
  kxtest::ReportRecorder reports;
  // Rejected before any entry is read.
  const KxTabulatedFunction huge(nullptr, nullptr, static_cast<std::size_t>(INT_MAX) + 1);
  // The count is INT_MAX + 1, formed in std::size_t because the same sum in int would overflow.
  // With null pointers, reading any entry would crash instead of reporting.
  EXPECT_EQ(reports.count(kConstructor, "InvalidCall", "Too many points !"), 1u);
  EXPECT_FALSE(huge.IsValid());
}

TEST(TabulatedFunction, PointerAndVectorFormsAgree) {
  const std::vector<double> x = {0.5, 1.0, 2.0, 2.0, 3.5, 4.0};
  const std::vector<double> y = {1.0, 3.0, 2.0, 4.0, 3.0, 5.0};
  // The Akima range ends at point 3, the right-hand point of the jump at 2.0, so this range has a
  // jump inside it.
  const KxTabulatedFunction v(x, y, {3, 5}, {Law::Akima, Law::LogLin});
  const std::size_t ends[] = {3, 5};
  const Law laws[] = {Law::Akima, Law::LogLin};
  // The final 2 is the length of both ends and laws; the pointer form cannot work it out for
  // itself.
  const KxTabulatedFunction p(x.data(), y.data(), x.size(), ends, laws, 2);
  const KxTabulatedFunction one(x.data(), y.data(), x.size(), Law::Makima);
  const KxTabulatedFunction oneV(x, y, Law::Makima);
  for (double t : {0.5, 0.9, 1.7, 2.0, 3.0, 4.0}) {
    EXPECT_EQ(v(t), p(t));
    EXPECT_EQ(one(t), oneV(t));
  }
}

TEST(TabulatedFunction, MovesLeaveAnEmptySource) {
  // Moves that cannot throw let a std::vector of tables grow without the risk of being left half
  // moved.
  static_assert(std::is_nothrow_move_constructible<KxTabulatedFunction>::value, "");
  static_assert(std::is_nothrow_move_assignable<KxTabulatedFunction>::value, "");
  static_assert(!std::is_copy_constructible<KxTabulatedFunction>::value, "");
  kxtest::ReportRecorder reports;
  KxTabulatedFunction a(std::vector<double>{0, 1, 2}, std::vector<double>{0, 1, 4},
                        Law::CubicNatural);
  const double at = a(1.5);
  KxTabulatedFunction b(std::move(a));
  EXPECT_EQ(b(1.5), at);
  // Reading a after the move is intended: a moved-from table is invalid, has size 0 and evaluates
  // to NaN without a report.
  EXPECT_FALSE(a.IsValid());
  EXPECT_EQ(a.Size(), 0u);
  EXPECT_TRUE(std::isnan(a(1.5)));
  KxTabulatedFunction c(std::vector<double>{0, 1}, std::vector<double>{5, 5});
  // The target already holds a table, a constant 5, which the assignment must replace; the
  // spline's value at 1.5 is 2.3125, so a leftover would be noticed.
  c = std::move(b);
  EXPECT_EQ(c(1.5), at);
  EXPECT_FALSE(b.IsValid());
  EXPECT_TRUE(std::isnan(b.Integral(0.0, 1.0)));
  b = std::move(c);  // a moved-from object takes a table again
  EXPECT_EQ(b(1.5), at);
  EXPECT_EQ(reports.size(), 0u);
}

}  // namespace
