// Convergence tester: recording of scores, the list of top scores, and the
// figures of calStat with the CPU time of a substituted clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "KxConvergenceTester.hh"
#include "KxTestSupport.hh"

using kxtest::eps;

// Test-only read access to the tester's state.
class KxConvergenceTesterProbe {
 public:
  // Holds a reference, so the tester must outlive the probe, and a probe made before AddScore or
  // calStat shows the state after them. Several tests build it first and then watch the same
  // object change.
  explicit KxConvergenceTesterProbe(const KxConvergenceTester& t) : t(t) {}
  int n() const { return t.fEventCount; }
  double sum() const { return t.fScoreSum; }
  bool current() const { return t.fStatsCurrent; }
  const std::vector<double>& cpuTimes() const { return t.fCpuTimes; }
  const std::vector<double>& topScores() const { return t.fTopScores; }
  // Copies the entries in the order ForEach visits them, so comparing with an expected vector
  // checks order as well as content. The size check ties the number of visits to the table's own
  // count.
  std::vector<std::pair<int, double>> scores() const {
    std::vector<std::pair<int, double>> s;
    t.fScoresByEvent.ForEach([&s](std::int32_t e, double x) { s.emplace_back(e, x); });
    EXPECT_EQ(s.size(), t.fScoresByEvent.size());
    return s;
  }
  double efficiency() const { return t.fEfficiency; }
  double mean() const { return t.fMean; }
  double variance() const { return t.fVariance; }
  double sd() const { return t.fSD; }
  double r() const { return t.fRelError; }
  double r2eff() const { return t.fR2Eff; }
  double r2int() const { return t.fR2Int; }
  double shift() const { return t.fShift; }
  double vov() const { return t.fVOV; }
  double fom() const { return t.fFOM; }
  double largest() const { return t.fLargestScore; }
  int largestEvent() const { return t.fLargestScoreEvent; }
  double affMean() const { return t.fAffMean; }
  double affVariance() const { return t.fAffVariance; }
  double affSD() const { return t.fAffSD; }
  double affR() const { return t.fAffRelError; }
  double affShift() const { return t.fAffShift; }
  double affVOV() const { return t.fAffVOV; }
  double affFOM() const { return t.fAffFOM; }
  double slope() const { return t.fSlope; }
  int histPoints() const { return t.fHistPoints; }
  int tailBins() const { return t.fTailBins; }
  int checksPassed() const { return t.fChecksPassed; }
  int checksTotal() const { return t.fChecksTotal; }
  bool hasMinimizer() const { return t.fMinimizer != nullptr; }
  /// fGridEvents and the ten history arrays, as doubles.
  std::vector<std::vector<double>> history() const {
    // Row 0 is the grid, converted from integers; rows 1 to 10 are mean, var, sd, r, vov, fom,
    // shift, efficiency, r2eff and r2int. Tests address rows by number, for example h[8] for the
    // efficiency, so the order must stay.
    std::vector<std::vector<double>> h{
        std::vector<double>(t.fGridEvents.begin(), t.fGridEvents.end())};
    for (const auto* a :
         {&t.fHistMean, &t.fHistVar, &t.fHistSD, &t.fHistR, &t.fHistVOV, &t.fHistFOM, &t.fHistShift,
          &t.fHistEfficiency, &t.fHistR2Eff, &t.fHistR2Int})
      h.push_back(*a);
    return h;
  }

 private:
  const KxConvergenceTester& t;
};

namespace {

using Probe = KxConvergenceTesterProbe;

const char* const kNotice = "Number of non zero history too small to calculate SLOPE\n";

void Add(KxConvergenceTester& t, const std::vector<double>& scores) {
  for (double x : scores) t.AddScore(x);
}

// A clock that returns the given readings in turn (the last one repeated).
class TableClock {
 public:
  // Read is a static function without an object, so the table and the position live in static
  // storage. Both are set before SetClock makes Read reachable, and the position returns to 0 for
  // a second TableClock. Two must not be alive at once, as they would share the table.
  explicit TableClock(std::vector<KxTimerReading> readings) {
    Table() = std::move(readings);
    Next() = 0;
    fPrevious = KxTimer::SetClock(&Read);
  }
  ~TableClock() { KxTimer::SetClock(fPrevious); }
  TableClock(const TableClock&) = delete;
  TableClock& operator=(const TableClock&) = delete;

 private:
  static std::vector<KxTimerReading>& Table() {
    static std::vector<KxTimerReading> table;
    return table;
  }
  static std::size_t& Next() {
    static std::size_t next = 0;
    return next;
  }
  // Needs at least one reading, since back() on an empty vector is undefined. Once the table is
  // used up the position stops moving and the CPU time stands still.
  static KxTimerReading Read() {
    const std::vector<KxTimerReading>& table = Table();
    std::size_t& i = Next();
    return i < table.size() ? table[i++] : table.back();
  }
  KxTimerClock fPrevious;
};

// Scales the tolerance with the expected value. For an expected 0 the tolerance is 0 too and the
// value must be equal; a NaN fails because its difference is not within the limit.
void ExpectRelative(double observed, double expected, double tol, const char* name) {
  EXPECT_NEAR(observed, expected, tol * std::fabs(expected)) << name;
}

}  // namespace

TEST(ConvergenceTester, ConstructionStartsTheTimerAndHoldsZeros) {
  kxtest::ScriptedClock clock(0.5, 0.25);
  const long before = kxtest::ScriptedClock::Readings();
  KxConvergenceTester t;
  const Probe p(t);
  EXPECT_EQ(kxtest::ScriptedClock::Readings() - before, 1) << "one Start() reading";
  EXPECT_EQ(p.n(), 0);
  // The leading 0 is the time at the start. After n scores the list has n + 1 entries, and event e
  // took entry e + 1 minus entry e.
  EXPECT_EQ(p.cpuTimes(), std::vector<double>{0.0});
  EXPECT_EQ(p.topScores(), std::vector<double>{0.0}) << "the placeholder";
  EXPECT_TRUE(p.scores().empty());
  EXPECT_TRUE(p.current());
  EXPECT_EQ(p.histPoints(), 16);
  EXPECT_EQ(p.tailBins(), 10);
  EXPECT_EQ(p.checksTotal(), 8);
  EXPECT_EQ(p.checksPassed(), 0);
  EXPECT_EQ(p.slope(), 0.0);
  EXPECT_FALSE(p.hasMinimizer());
  const std::vector<std::vector<double>> history = p.history();
  ASSERT_EQ(history.size(), 11u);
  for (const std::vector<double>& h : history) EXPECT_EQ(h, std::vector<double>(16, 0.0));
  for (double f : {p.mean(), p.variance(), p.r(), p.fom(), p.largest(), p.affMean(), p.affFOM()})
    EXPECT_EQ(f, 0.0);
}

// The deviations from 4/3 are -1/3, -4/3 and 5/3. Their squares sum to 14/3, which over n - 1
// gives the variance 7/3. Their cubes sum to 20/9, which over 2 * 7/3 * 3 gives the shift 10/63.
// Their fourth powers sum to 98/9, which over (14/3)^2 and less 1/3 gives the vov 1/6.
TEST(ConvergenceTester, FiguresOfScoresOneZeroThree) {
  kxtest::ScriptedClock clock(0.5, 0.25);  // each event takes 0.75 s
  kxtest::CoutCapture cout;
  const long before = kxtest::ScriptedClock::Readings();
  KxConvergenceTester t;
  Add(t, {1.0, 0.0, 3.0});
  const Probe p(t);
  EXPECT_EQ(kxtest::ScriptedClock::Readings() - before, 4) << "one reading per score";
  EXPECT_EQ(p.cpuTimes(), (std::vector<double>{0.0, 0.75, 1.5, 2.25}));
  // Event 1 scored 0 and has no entry, but its number is not reused: the score 3 stays at event 2.
  EXPECT_EQ(p.scores(), (std::vector<std::pair<int, double>>{{0, 1.0}, {2, 3.0}}));
  EXPECT_EQ(p.topScores(), (std::vector<double>{3.0, 1.0, 0.0}));
  EXPECT_FALSE(p.current());

  t.calStat();
  EXPECT_TRUE(p.current());
  EXPECT_EQ(cout.str(), kNotice);
  EXPECT_EQ(p.n(), 3);
  EXPECT_EQ(p.sum(), 4.0);
  EXPECT_EQ(p.largest(), 3.0);
  EXPECT_EQ(p.largestEvent(), 2);
  EXPECT_EQ(p.affMean(), 7.0 / 4.0);  // (4 + 3) / 4, exact

  // Exact values: a few dozen roundings on O(1) numbers, cancelling at most
  // tenfold (r2int = 5/8 - 1/2).
  const double tol = 16 * eps;
  // The affected figures treat the largest score as if it had come once more: 1, 0, 3, 3 with mean
  // 7/4, squared deviations summing to 27/4 and variance 9/4. Their r is 1.5 / (7/4) / 2 = 3/7.
  // The affected FOM does not use that r: it keeps 1 / r^2 = 16/7 from the run and lengthens the
  // time from 2.25 to 3 s.
  const double T = 2.25;
  const double t2 = 0.75;  // time of event 2
  const struct {
    const char* name;
    double observed;
    double expected;
  } figures[] = {
      {"efficiency", p.efficiency(), 2.0 / 3.0},
      {"mean", p.mean(), 4.0 / 3.0},
      {"variance", p.variance(), 7.0 / 3.0},
      {"sd", p.sd(), std::sqrt(7.0 / 3.0)},
      {"r", p.r(), std::sqrt(7.0) / 4.0},
      {"r2eff", p.r2eff(), 1.0 / 6.0},
      {"r2int", p.r2int(), 1.0 / 8.0},
      {"shift", p.shift(), 10.0 / 63.0},
      {"vov", p.vov(), 1.0 / 6.0},
      {"fom", p.fom(), 16.0 / 7.0 / T},
      {"affected variance", p.affVariance(), 9.0 / 4.0},
      {"affected sd", p.affSD(), 1.5},
      {"affected r", p.affR(), 3.0 / 7.0},
      {"affected shift", p.affShift(), -5.0 / 48.0},
      {"affected vov", p.affVOV(), 17.0 / 243.0},
      {"affected fom", p.affFOM(), 16.0 / 7.0 / (T + t2)},
  };
  for (const auto& f : figures) ExpectRelative(f.observed, f.expected, tol, f.name);
}

TEST(ConvergenceTester, ZeroScoresTouchOnlyTheCountAndTheTimes) {
  kxtest::ScriptedClock clock(0.125, 0.0);
  kxtest::CoutCapture cout;
  KxConvergenceTester t;
  const Probe p(t);
  t.AddScore(2.0);
  t.calStat();
  ASSERT_TRUE(p.current());
  // Minus zero compares equal to zero, so it must take the same path and leave no table entry; a
  // test on the bit pattern would record it.
  for (double zero : {0.0, -0.0, 0.0}) t.AddScore(zero);
  EXPECT_FALSE(p.current()) << "a zero score makes the figures stale";
  EXPECT_EQ(p.n(), 4);
  EXPECT_EQ(p.sum(), 2.0);
  EXPECT_EQ(p.cpuTimes(), (std::vector<double>{0.0, 0.125, 0.25, 0.375, 0.5}));
  EXPECT_EQ(p.scores(), (std::vector<std::pair<int, double>>{{0, 2.0}}));
  EXPECT_EQ(p.topScores(), (std::vector<double>{2.0, 0.0}));

  // Zero scores enter the figures through their count: 2, 0, 0, 0.
  t.calStat();
  // The deviations are 1.5 and three times -0.5, so these results are exact binary fractions and
  // EXPECT_EQ is right for them. The vov is the exception: 5.25 / 9 rounds, hence its tolerance.
  EXPECT_EQ(p.efficiency(), 0.25);
  EXPECT_EQ(p.mean(), 0.5);
  EXPECT_EQ(p.variance(), 1.0);              // (2.25 + 3 * 0.25) / 3
  EXPECT_EQ(p.r2eff(), 0.75);                // 0.75 / (0.25 * 4)
  EXPECT_EQ(p.r2int(), 0.0);                 // 4 / 4 - 1 / (4 * 0.25)
  EXPECT_EQ(p.shift(), 0.375);               // (3.375 - 3 * 0.125) / (2 * 1 * 4)
  EXPECT_NEAR(p.vov(), 1.0 / 3.0, 2 * eps);  // (5.0625 + 3 * 0.0625) / 9 - 1/4
  EXPECT_EQ(p.r(), 1.0);                     // (1 / 0.5) / 2
  EXPECT_EQ(p.fom(), 2.0);                   // 1 / 1 / 0.5
  EXPECT_EQ(cout.str(), std::string(kNotice) + kNotice) << "one notice per calStat";
}

TEST(ConvergenceTester, TopScoresKeepTheLargestPositiveInOrder) {
  KxConvergenceTester t;
  const Probe p(t);
  Add(t, {-3.0, 5.0, 3.0, 5.0, -0.5, 4.0});
  EXPECT_EQ(p.topScores(), (std::vector<double>{5.0, 5.0, 4.0, 3.0, 0.0}))
      << "negative scores never enter";
  EXPECT_EQ(p.scores().size(), 6u) << "but they are recorded";
  EXPECT_EQ(p.sum(), 13.5);

  // 196 more positive scores fill the list to 200 plus the placeholder; the
  // next one pushes the placeholder out.
  for (int i = 0; i < 196; ++i) t.AddScore(10.0 + i);
  ASSERT_EQ(p.topScores().size(), 201u);
  EXPECT_EQ(p.topScores().back(), 0.0);
  t.AddScore(1.0);
  ASSERT_EQ(p.topScores().size(), 201u);
  EXPECT_EQ(p.topScores().back(), 1.0) << "the placeholder is gone";

  // Full list: not larger than the last leaves it unchanged, larger pushes
  // out the smallest.
  const std::vector<double> full = p.topScores();
  // The list now ends in 5, 5, 4, 3, 1. The 1.0 ties with the last entry and stays out; 0.5 and -7
  // are smaller.
  Add(t, {1.0, 0.5, -7.0});
  EXPECT_EQ(p.topScores(), full);
  t.AddScore(3.5);
  std::vector<double> expected = full;
  expected.pop_back();
  // The 1 has just been dropped, so end() - 1 points at the 3. Inserting before popping would put
  // 3.5 in the wrong place.
  expected.insert(expected.end() - 1, 3.5);  // ..., 4, 3.5, 3
  EXPECT_EQ(p.topScores(), expected);
  for (std::size_t i = 1; i < p.topScores().size(); ++i)
    ASSERT_GE(p.topScores()[i - 1], p.topScores()[i]) << "entry " << i;
}

TEST(ConvergenceTester, ScoreTableKeepsEventOrderAcrossManyEntries) {
  kxtest::ScriptedClock clock(1.0 / 1024, 0.0);
  KxConvergenceTester t;
  const int events = 300001;  // 150000 non-zero scores, several storage blocks
  for (int e = 0; e < events; ++e) t.AddScore(e % 2 ? 1.0 + (e % 7) : 0.0);
  const Probe p(t);
  const std::vector<std::pair<int, double>> scores = p.scores();
  ASSERT_EQ(scores.size(), 150000u);
  for (std::size_t i = 0; i < scores.size(); ++i) {
    // Odd events score 1 to 7 and even events score 0, so entry i of the table belongs to event 2
    // * i + 1.
    const int e = int(2 * i + 1);
    ASSERT_EQ(scores[i], std::make_pair(e, 1.0 + (e % 7))) << "entry " << i;
  }
  EXPECT_EQ(p.cpuTimes().size(), std::size_t(events) + 1);
  t.calStat();
  EXPECT_EQ(p.efficiency(), 150000.0 / events);
  // A score of 7 needs an odd event with e % 7 == 6; 6 itself is even, so 13 comes first.
  EXPECT_EQ(p.largest(), 7.0);
  EXPECT_EQ(p.largestEvent(), 13) << "first event with e % 7 == 6";
  // History points reach across storage blocks: point 8 ends at event
  // 150000 with 75000 non-zero scores, point 16 is the run.
  const std::vector<std::vector<double>> h = p.history();
  // 300001 / 16 * 8 - 0.1 is 150000.4, cut to event 150000. The point covers 150001 events because
  // event 0 counts, and the 75000 odd ones among them carry a score.
  EXPECT_EQ(h[0][7], 150000.0);
  EXPECT_EQ(h[8][7], 75000.0 / 150001.0);
  EXPECT_EQ(h[8][15], p.efficiency());
  ExpectRelative(h[1][15], p.mean(), 4 * eps, "last mean");
}

TEST(ConvergenceTester, NaNScoreIsRecordedButNeverRanked) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  kxtest::CoutCapture cout;
  KxConvergenceTester t;
  const Probe p(t);
  // NaN differs from 0, so it is stored like a non-zero score, but comparisons with it are false
  // and it gets no place in the top list.
  Add(t, {2.0, nan, 1.0, 3.0});
  EXPECT_EQ(p.topScores(), (std::vector<double>{3.0, 2.0, 1.0, 0.0}));
  const std::vector<std::pair<int, double>> scores = p.scores();
  ASSERT_EQ(scores.size(), 4u);
  EXPECT_EQ(scores[1].first, 1);
  EXPECT_TRUE(std::isnan(scores[1].second));
  EXPECT_TRUE(std::isnan(p.sum()));

  t.calStat();
  EXPECT_TRUE(std::isnan(p.mean()));
  EXPECT_TRUE(std::isnan(p.affMean()));
  // The NaN spoils the sum and with it the means, yet the search for the largest score steps over
  // it. The efficiency counts it as non-zero: 4 / 4.
  EXPECT_EQ(p.largest(), 3.0);
  EXPECT_EQ(p.largestEvent(), 3);
  EXPECT_EQ(p.efficiency(), 1.0);
}

TEST(ConvergenceTester, LargestScoreIsTheEarliestOfEqualMaxima) {
  // CPU time (user, system) at construction and at the start of each score.
  TableClock clock({{1.0, 0.5}, {1.25, 0.5}, {1.5, 0.75}, {2.5, 1.0}, {2.75, 1.0}, {4.0, 1.25}});
  kxtest::CoutCapture cout;
  KxConvergenceTester t;
  Add(t, {2.0, 5.0, 0.0, 5.0, 1.0});
  const Probe p(t);
  // User and system time are added and the first total, 1.5, is taken off: the second reading
  // gives 1.25 + 0.5 - 1.5 = 0.25, the last 4 + 1.25 - 1.5 = 3.75.
  EXPECT_EQ(p.cpuTimes(), (std::vector<double>{0.0, 0.25, 0.75, 2.0, 2.25, 3.75}));
  t.calStat();
  EXPECT_EQ(p.largest(), 5.0);
  EXPECT_EQ(p.largestEvent(), 1);
  EXPECT_EQ(p.affMean(), 3.0);  // (13 + 5) / 6
  // Event 1 took 0.75 - 0.25; the affected FOM keeps the run's r and adds
  // that time to T = 3.75.
  const double T = 3.75;
  // The uneven readings make the choice of event visible: event 3 also scored 5 but took 0.25 s,
  // so the later maximum would give a total of 4 instead of 4.25.
  const double t1 = 0.5;
  ExpectRelative(p.fom() * T, 1.0 / (p.r() * p.r()), 2 * eps, "fom");
  ExpectRelative(p.affFOM() * (T + t1), 1.0 / (p.r() * p.r()), 2 * eps, "affected fom");
}

TEST(ConvergenceTester, ScoresBelowZeroNeverBecomeTheLargest) {
  kxtest::ScriptedClock clock(0.25, 0.25);
  kxtest::CoutCapture cout;
  struct Case {
    const char* name;
    std::vector<double> scores;
    double largest;
    int event;
    double t;  // time of the largest-score event
  };
  // Both runs hold four events of 0.5 s, so T is 2. With no positive score the largest stays at 0
  // and event 0, and no event time is added, although event 0 did take 0.5 s.
  const Case cases[] = {
      {"all negative", {-4.0, 0.0, -1.0, -3.0}, 0.0, 0, 0.0},
      {"largest value, not magnitude", {-10.0, 0.0, 2.0, -1.0}, 2.0, 2, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KxConvergenceTester t;
    Add(t, c.scores);
    t.calStat();
    const Probe p(t);
    EXPECT_EQ(p.largest(), c.largest);
    EXPECT_EQ(p.largestEvent(), c.event);
    // The extra event is counted even if the largest score is 0: the first case gives -8 / 5, not
    // -8 / 4.
    EXPECT_EQ(p.affMean(), (p.sum() + c.largest) / 5.0);
    EXPECT_EQ(p.topScores().back(), 0.0);
    const double T = 2.0;
    ExpectRelative(p.affFOM() * (T + c.t), 1.0 / (p.r() * p.r()), 2 * eps, "affected fom");
  }
}

TEST(ConvergenceTester, TailGateCutsTheTopScoresFromFiveHundredNonZero) {
  kxtest::CoutCapture cout;
  KxConvergenceTester t;
  const Probe p(t);
  // The zeros in between show that the gate counts non-zero scores, not events: 998 events are not
  // enough. As the scores rise, the list ends up holding 499 down to 299.
  for (int i = 1; i <= 499; ++i) {
    t.AddScore(double(i));
    t.AddScore(0.0);
  }
  t.calStat();
  EXPECT_EQ(cout.str(), kNotice) << "499 non-zero scores";
  EXPECT_EQ(p.topScores().size(), 201u);
  EXPECT_EQ(p.slope(), 0.0);

  // A negative score opens the gate without entering the list, so the 25 entries kept are 499 down
  // to 475.
  t.AddScore(-1.0);  // the 500th non-zero score
  t.calStat();
  EXPECT_EQ(cout.str(), kNotice) << "no notice from 500 on";
  ASSERT_EQ(p.topScores().size(), 25u);  // 0.05 * 500
  for (int j = 0; j < 25; ++j) EXPECT_EQ(p.topScores()[j], 499.0 - j);
  EXPECT_TRUE(p.hasMinimizer()) << "the tail fit ran";
  EXPECT_TRUE(p.slope() > 1.0 && p.slope() <= 10.0) << "1 + 1/k or 10, observed " << p.slope();

  // The cut is for good: a score equal to the new last entry stays out, a
  // larger one enters and the list grows.
  t.AddScore(475.0);
  EXPECT_EQ(p.topScores().size(), 25u);
  t.AddScore(475.5);
  EXPECT_EQ(p.topScores().size(), 26u);
  EXPECT_EQ(p.topScores().back(), 475.0);

  // The 475 that stayed out of the list still counts as a score, so 500 + 2 + 18 makes 520. The
  // ones lie below the last entry and do not enter, which leaves 26 entries for a cut to 26.
  for (int i = 0; i < 18; ++i) t.AddScore(1.0);  // 520 non-zero scores
  t.calStat();
  EXPECT_EQ(p.topScores().size(), 26u) << "0.05 * 520 = 26 kept";
  EXPECT_EQ(cout.str(), kNotice);
}

TEST(ConvergenceTester, StatisticsWithoutScoresAreNaN) {
  kxtest::CoutCapture cout;
  KxConvergenceTester t;
  // Calling calStat directly on an empty tester divides 0 by 0, hence the NaN figures. The
  // affected mean is finite because the added event makes its count 1.
  t.calStat();
  const Probe p(t);
  EXPECT_EQ(cout.str(), kNotice);
  EXPECT_TRUE(std::isnan(p.mean()));
  EXPECT_TRUE(std::isnan(p.efficiency()));
  EXPECT_TRUE(std::isnan(p.variance()));
  EXPECT_EQ(p.largest(), 0.0);
  EXPECT_EQ(p.largestEvent(), 0);
  EXPECT_EQ(p.affMean(), 0.0);  // (0 + 0) / 1
  EXPECT_TRUE(p.current());
}

TEST(ConvergenceTester, FiguresAgreeWithHighPrecisionReference) {
  // The score stream of tools/convergence_reference.py.
  kxtest::ScriptedClock clock(0.5, 0.25);
  kxtest::CoutCapture cout;
  KxConvergenceTester t;
  // Seed, constants and scaling must stay in step with the reference data. As s stays below 2^31,
  // the 64-bit product cannot overflow. The two lowest bits step through their four values in
  // turn, so exactly one score in four is 0 and the efficiency is 0.75.
  std::uint64_t s = 12345;
  for (int i = 0; i < 20000; ++i) {
    s = (s * 1103515245u + 12345u) % (1u << 31);
    double x = 0.0;
    if (s % 4 != 0) {
      x = double(s % 100000) / 1000.0;
      if (s % 997 == 0) x = x * 50.0;
    }
    t.AddScore(x);
  }
  t.calStat();
  const Probe p(t);
  const std::map<std::string, std::function<double()>> figures = {
      {"efficiency", [&] { return p.efficiency(); }},
      {"mean", [&] { return p.mean(); }},
      {"variance", [&] { return p.variance(); }},
      {"sd", [&] { return p.sd(); }},
      {"r", [&] { return p.r(); }},
      {"r2eff", [&] { return p.r2eff(); }},
      {"r2int", [&] { return p.r2int(); }},
      {"shift", [&] { return p.shift(); }},
      {"vov", [&] { return p.vov(); }},
      {"fom", [&] { return p.fom(); }},
      {"largest", [&] { return p.largest(); }},
      {"largest_event", [&] { return double(p.largestEvent()); }},
      {"aff_mean", [&] { return p.affMean(); }},
      {"aff_variance", [&] { return p.affVariance(); }},
      {"aff_sd", [&] { return p.affSD(); }},
      {"aff_r", [&] { return p.affR(); }},
      {"aff_shift", [&] { return p.affShift(); }},
      {"aff_vov", [&] { return p.affVOV(); }},
      {"aff_fom", [&] { return p.affFOM(); }},
  };
  std::ifstream data(KX_TEST_DATA_DIR "/convergence_reference.txt");
  ASSERT_TRUE(data.good());
  std::string name;
  std::size_t compared = 0;
  // A record is a name, a value and a relative tolerance, split at white space. A comment needs
  // its own branch because the first read takes just one word of it; getline then discards the
  // rest of that line.
  while (data >> name) {
    if (name[0] == '#') {
      std::getline(data, name);
      continue;
    }
    double value = 0.0;
    double tol = 0.0;
    data >> value >> tol;
    const auto f = figures.find(name);
    ASSERT_NE(f, figures.end()) << name;
    EXPECT_NEAR(f->second(), value, tol * std::fabs(value)) << name;
    ++compared;
  }
  // Without this count an empty or shortened file would pass.
  EXPECT_EQ(compared, figures.size()) << "every figure has a reference";
  EXPECT_EQ(cout.str(), "");
}

TEST(ConvergenceHistory, GridEndsEachSixteenthOfTheRun) {
  // The expected events follow n / 16 * (i + 1) - 0.1, cut toward zero: 1000 starts with 62.4, so
  // 62, and ends with 999.9, so 999. For 0 and 1 events the first value is slightly negative, and
  // cutting toward zero gives index 0 instead of -1.
  const struct {
    int n;
    std::vector<double> grid;
  } cases[] = {
      {1000, {62, 124, 187, 249, 312, 374, 437, 499, 562, 624, 687, 749, 812, 874, 937, 999}},
      {16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {17, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {1, std::vector<double>(16, 0.0)},
      {0, std::vector<double>(16, 0.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    KxConvergenceTester t;
    for (int i = 0; i < c.n; ++i) t.AddScore(0.0);
    // Zero scores are enough because the grid depends on the count alone; calling this step
    // directly keeps calStat out of the test.
    t.calc_grid_point_of_history();
    EXPECT_EQ(Probe(t).history()[0], c.grid);
  }
}

TEST(ConvergenceHistory, EachPointHoldsTheFiguresOfItsFirstEvents) {
  // The history at grid event g must equal calStat on a fresh tester fed the
  // first g + 1 scores, except the FOM, which takes the time after g events.
  const double step = 0.25;  // CPU seconds per event
  kxtest::ScriptedClock clock(step, 0.0);
  kxtest::CoutCapture cout;
  std::vector<double> scores;
  std::uint64_t s = 7;
  for (int i = 0; i < 160; ++i) {
    s = (s * 1103515245u + 12345u) % (1u << 31);
    scores.push_back(s % 3 == 0 ? 0.0 : 1.0 + double(s % 1000) / 100.0);
  }
  KxConvergenceTester t;
  Add(t, scores);
  t.calStat();
  const std::vector<std::vector<double>> h = Probe(t).history();
  // A few roundings on O(1) sums; the two codes group the zero-score terms
  // differently, and r2int cancels about tenfold.
  const double tol = 32 * eps;
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE("point " + std::to_string(i + 1));
    const int g = 10 * (i + 1) - 1;  // 160 / 16 * (i + 1) - 0.1, truncated
    ASSERT_EQ(h[0][i], g);
    KxConvergenceTester first;
    Add(first, std::vector<double>(scores.begin(), scores.begin() + g + 1));
    first.calStat();
    const Probe f(first);
    // g counts from 0, so g + 1 events were fed. calStat divides by the time of m events, the
    // history by that of g, so the expected FOM is multiplied by m / g: 10 / 9 at the first point.
    // The smallest g is 9, which keeps the factor finite.
    const double m = g + 1.0;
    const struct {
      const char* name;
      std::size_t column;
      double expected;
    } figures[] = {
        {"mean", 1, f.mean()},    {"var", 2, f.variance()}, {"sd", 3, f.sd()},
        {"r", 4, f.r()},          {"vov", 5, f.vov()},      {"fom", 6, f.fom() * m / g},
        {"shift", 7, f.shift()},  {"e", 8, f.efficiency()}, {"r2eff", 9, f.r2eff()},
        {"r2int", 10, f.r2int()},
    };
    for (const auto& c : figures) ExpectRelative(h[c.column][i], c.expected, tol, c.name);
  }
  // The last point is the run itself.
  const Probe p(t);
  // The FOM is left out here: its last point uses the time after 159 events, not 160.
  ExpectRelative(h[1][15], p.mean(), tol, "last mean");
  ExpectRelative(h[5][15], p.vov(), tol, "last vov");
}
