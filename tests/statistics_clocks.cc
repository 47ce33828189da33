// Convergence tester: its clocks (process, thread, event count, the caller's),
// the per-check results against the report, and moving a tester.
#include <gtest/gtest.h>

#include <time.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KxConvergenceTester.hh"
#include "KxStreamingConvergenceTester.hh"
#include "KxTestSupport.hh"

// Test-only access to the tester's times, history and minimiser.
class KxConvergenceTesterProbe {
 public:
  // The probe stores a reference, so it must not outlive its tester, and after a move it still
  // looks at the object it was built on.
  explicit KxConvergenceTesterProbe(KxConvergenceTester& t) : t(t) {}
  const std::vector<double>& cpuTimes() const { return t.fCpuTimes; }
  // The grid and history accessors return mutable references, so a test can plant history points
  // directly instead of feeding events until they arise.
  std::vector<int>& grid() { return t.fGridEvents; }
  std::vector<double>& fom() { return t.fHistFOM; }
  std::vector<double>& r() { return t.fHistR; }
  std::vector<double>& vov() { return t.fHistVOV; }
  bool hasMinimizer() const { return t.fMinimizer != nullptr; }
  /// Runs the kept minimiser's search again on the tester's tail.
  double refitShape() { return t.fMinimizer->GetMinimumPoint()[1]; }

 private:
  KxConvergenceTester& t;
};

namespace {

using Probe = KxConvergenceTesterProbe;

using kxtest::Uniform;

enum class Kind { kConverging, kHeavyTail, kNoScores, kFewScores };

// One event of a seeded run of the given kind.
double Score(Kind kind, Uniform& u) {
  // The number of draws depends on the outcome: a converging event uses one when it misses and two
  // when it hits. A sequence therefore repeats only for the same kind and seed read from the
  // start.
  switch (kind) {
    case Kind::kConverging:  // reaches the detector with probability 0.3
      // -log(u) is exponential with mean 1, so the expected score per event is 0.3.
      return u() < 0.3 ? -std::log(u()) : 0.0;
    case Kind::kHeavyTail:  // Pareto tail of infinite variance
      // For u^-0.7 the chance of exceeding x is x^(-1/0.7), about x^-1.43. An exponent between 1
      // and 2 leaves the mean finite, 1/(1 - 0.7) = 3.33 per hit, but the variance infinite.
      return u() < 0.5 ? std::pow(u(), -0.7) : 0.0;
    case Kind::kNoScores:
      return 0.0;
    case Kind::kFewScores:
      // Hits lie between 1 and 2 and come about once in 100 events, so 20000 events give roughly
      // 200 scores.
      return u() < 0.01 ? 1.0 + u() : 0.0;
  }
  return 0.0;
}

// The generator is created here, so equal arguments feed equal sequences and two testers can be
// compared. A second call with the same seed repeats the sequence rather than continuing it.
void Feed(KxConvergenceTester& t, Kind kind, std::uint64_t seed, int events) {
  Uniform u(seed);
  for (int i = 0; i < events; ++i) t.AddScore(Score(kind, u));
}

// Seventeen significant digits tell any two different doubles apart, so comparing report strings
// does not hide small differences behind rounding.
std::string Report(KxConvergenceTester& t) {
  std::ostringstream out;
  out.precision(17);
  t.ShowResult(out);
  t.ShowHistory(out);
  return out.str();
}

// Blank lines inside the text are kept as entries, while a final newline adds none. The fixed line
// indices used by the report test rely on this.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Passing lines of the eight report checks, in report order (check 3 is
// followed by its r).
const char* const kPassLine[8] = {
    "MEAN distribution is  RANDOM", "r follows 1/std::sqrt(N)",   "r is monotonically decrease ",
    "r is less than 0.1. r = ",     "VOV follows 1/std::sqrt(N)", "VOV is monotonically decrease ",
    "FOM distribution is RANDOM",   "SLOPE is large enough"};

// Equal, or both NaN (a run without scores has NaN figures).
bool Same(double a, double b) {
  // NaN compares unequal even to itself, so plain equality would reject two figures that agree in
  // being undefined.
  return a == b || (std::isnan(a) && std::isnan(b));
}

// This clock belongs to the calling thread, so both readings of an interval must be taken inside
// the thread being measured.
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

// This clock sums the CPU time of all threads in the process, and so can advance faster than wall
// time.
double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

}  // namespace

TEST(TesterClocks, DefaultIsProcessCpuAndEmptyCallableFallsBackToIt) {
  KxConvergenceTester plain;
  EXPECT_EQ(plain.GetClock(), KxTesterClock::ProcessCpu);
  // The braces matter: with parentheses this line would declare a function instead of constructing
  // a tester.
  KxConvergenceTester empty{std::function<double()>()};
  EXPECT_EQ(empty.GetClock(), KxTesterClock::ProcessCpu);
  KxConvergenceTester caller([] { return 1.0; });
  // A caller's clock has no enumerator of its own, so the answer is an empty optional.
  EXPECT_EQ(caller.GetClock(), std::nullopt);
  for (KxTesterClock c :
       {KxTesterClock::ProcessCpu, KxTesterClock::ThreadCpu, KxTesterClock::EventCount})
    EXPECT_EQ(KxConvergenceTester(c).GetClock(), c);
}

TEST(TesterClocks, EventCountGivesTheSameReportAndStopEveryTime) {
  kxtest::CoutCapture cout;
  std::string first;
  int firstStop = -1;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    // Stop when all eight checks pass, asking after every batch.
    KxConvergenceTester t(KxTesterClock::EventCount);
    // Seeding inside the loop gives each run the same events; one generator shared by the runs
    // would make their reports differ.
    Uniform u(2026);
    const int batch = 2000;
    const int cap = 400000;
    int events = 0;
    while (events < cap) {
      for (int i = 0; i < batch; ++i) t.AddScore(Score(Kind::kConverging, u));
      events += batch;
      // The batch is already counted when the loop breaks, so events equals the number of scores
      // fed and can serve as T below.
      if (t.GetChecksPassed() == 8) break;
    }
    // The cap bounds the loop at 200 batches, and reaching it fails here instead of comparing runs
    // that never passed.
    ASSERT_LT(events, cap) << "the fixture converges";
    const std::string report = Report(t);
    if (run == 0) {
      first = report;
      firstStop = events;
    }
    EXPECT_EQ(events, firstStop);
    EXPECT_EQ(report, first);
    // T is the event count: the FOM is per event, and no time is stored.
    EXPECT_EQ(t.GetFOM(), 1.0 / (t.GetR() * t.GetR()) / double(events));
    EXPECT_TRUE(Probe(t).cpuTimes().empty());
  }
}

TEST(TesterClocks, CallersClockIsReadOncePerScore) {
  kxtest::CoutCapture cout;
  int calls = 0;
  // Construction reads 10.0 and the four scores read 10.5, 11.0, 11.5 and 12.0. Less the origin
  // these are 0.5 to 2.0, and since halves are exact in binary the comparisons below can be exact.
  KxConvergenceTester t([&calls] { return 10.0 + 0.5 * double(calls++); });
  EXPECT_EQ(calls, 1) << "the origin";
  for (double x : {1.0, 0.0, 3.0, 2.0}) t.AddScore(x);
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(Probe(t).cpuTimes(), (std::vector<double>{0.0, 0.5, 1.0, 1.5, 2.0}));
  EXPECT_EQ(t.GetFOM(), 1.0 / (t.GetR() * t.GetR()) / 2.0);
  // The divisor is the total of 2.0 s plus one event's 0.5 s.
  EXPECT_EQ(t.GetAffectedFOM(), 1.0 / (t.GetR() * t.GetR()) / 2.5) << "event 2 took 0.5 s";
}

TEST(TesterClocks, ThreadCpuCountsOnlyItsOwnThread) {
  // Four threads do the same work and score as they go; each tester's time
  // is its own thread's, about a quarter of the process's.
  const int workers = 4;
  std::vector<KxConvergenceTester> testers;
  // All testers exist before a thread starts, so the vector no longer grows and the references
  // taken by the workers stay valid. They are built on the main thread but scored on another,
  // whose CPU clock is a different one.
  for (int w = 0; w < workers; ++w) testers.emplace_back(KxTesterClock::ThreadCpu);
  std::vector<double> own(workers, 0.0);
  const double processStart = ProcessCpuSeconds();
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w)
    threads.emplace_back([&, w] {
      // The lambda captures w by value because the loop goes on changing it; the rest is shared by
      // reference, with each worker writing only its own elements.
      const double start = ThreadCpuSeconds();
      KxConvergenceTester& t = testers[std::size_t(w)];
      Uniform u(std::uint64_t(w) + 1);
      // Writing to a volatile keeps the compiler from dropping the square roots, which are there
      // only to burn CPU time.
      volatile double sink = 0.0;
      for (int i = 0; i < 2000; ++i) {
        double x = 0.0;
        for (int j = 0; j < 20000; ++j) x += std::sqrt(double(j) + u());
        sink = sink + x;
        t.AddScore(Score(Kind::kConverging, u));
      }
      own[std::size_t(w)] = ThreadCpuSeconds() - start;
    });
  // Joining first makes the workers' results visible here and puts all their work inside the
  // process interval.
  for (std::thread& th : threads) th.join();
  const double process = ProcessCpuSeconds() - processStart;
  for (int w = 0; w < workers; ++w) {
    SCOPED_TRACE(w);
    const double T = Probe(testers[std::size_t(w)]).cpuTimes().back();
    EXPECT_GT(T, 0.0);
    EXPECT_LE(T, own[std::size_t(w)]) << "within its thread's own time";
    EXPECT_GE(T, 0.5 * own[std::size_t(w)]) << "and most of it (all but the first event)";
    // Equal work gives each thread about 0.25 of the process time; a tester that read the process
    // clock would come out near 1.0 and exceed the bound.
    EXPECT_LE(T, 0.6 * process) << "process CPU time " << process;
  }
}

// Feeds 1..6 from the main thread, a second and a third one, then the main
// one again.
template <class Tester>
void FeedFromThreeThreads(Tester& t) {
  t.AddScore(1.0);
  t.AddScore(2.0);
  std::thread([&t] {
    t.AddScore(3.0);
    t.AddScore(4.0);
  }).join();
  std::thread([&t] { t.AddScore(5.0); }).join();
  t.AddScore(6.0);
}

TEST(TesterClocks, ProcessCpuFedFromASecondThreadReportsOnce) {
  kxtest::CoutCapture cout;
  const char* text = "ProcessCpu tester fed from a second thread: T counts every thread !";
  const struct {
    KxTesterClock clock;
    std::size_t reports;
  } cases[] = {{KxTesterClock::ProcessCpu, 1},
               {KxTesterClock::ThreadCpu, 0},
               {KxTesterClock::EventCount, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.clock));
    kxtest::ReportRecorder handler;
    KxConvergenceTester stored(c.clock);
    FeedFromThreeThreads(stored);
    EXPECT_EQ(handler.count("KxConvergenceTester::AddScore", "InvalidCall", text), c.reports);
    KxStreamingConvergenceTester streaming(c.clock);
    FeedFromThreeThreads(streaming);
    EXPECT_EQ(handler.count("KxStreamingConvergenceTester::AddScore", "InvalidCall", text),
              c.reports);
    EXPECT_EQ(handler.size(), 2 * c.reports);
    // Every score is recorded as usual.
    EXPECT_EQ(stored.GetMean(), 3.5);
    EXPECT_EQ(streaming.GetMean(), 3.5);
  }
  // A tester made on one thread and fed only on another is not reported.
  kxtest::ReportRecorder handler;
  KxConvergenceTester t;
  std::thread([&t] {
    for (double x : {1.0, 2.0, 3.0}) t.AddScore(x);
  }).join();
  EXPECT_EQ(handler.size(), 0u);
}

TEST(TesterChecks, AgreeWithTheReportLinesOverATableOfRuns) {
  kxtest::CoutCapture cout;
  const struct {
    const char* name;
    Kind kind;
    int events;
  } runs[] = {
      {"converging", Kind::kConverging, 60000}, {"converging, short", Kind::kConverging, 3000},
      {"heavy tail", Kind::kHeavyTail, 40000},  {"no scores", Kind::kNoScores, 5000},
      {"few scores", Kind::kFewScores, 20000},  {"never fed", Kind::kNoScores, 0},
  };
  std::set<int> passCounts;
  for (const auto& run : runs) {
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(std::string(run.name) + ", seed " + std::to_string(seed));
      KxConvergenceTester t(KxTesterClock::EventCount);
      Feed(t, run.kind, seed, run.events);
      std::ostringstream out;
      t.ShowResult(out);
      const std::vector<std::string> lines = Lines(out.str());
      // An assertion rather than an expectation, because the code below indexes lines up to 22.
      ASSERT_EQ(lines.size(), 24u);
      ASSERT_EQ(t.GetCheckCount(), 10);
      int passed = 0;
      for (int i = 0; i < 8; ++i) {
        const KxConvergenceCheck c = t.GetCheck(i);
        const std::string& line = lines[std::size_t(14 + i)];
        // Check 3 has its r appended, so only the start of the line is compared: rfind from
        // position 0 matches there or nowhere.
        const bool passLine = i == 3 ? line.rfind(kPassLine[i], 0) == 0 : line == kPassLine[i];
        EXPECT_EQ(c.passed, passLine) << c.name << ": " << line;
        passed += c.passed;
      }
      // This stream keeps the default precision, as does the one given to ShowResult, so both
      // round r alike.
      std::ostringstream r;
      r << t.GetCheck(3).value;  // the r the report prints
      EXPECT_EQ(lines[17].substr(lines[17].find("r = ") + 4), r.str());
      EXPECT_TRUE(Same(t.GetCheck(7).value, t.GetSlope()));
      EXPECT_EQ(lines[22],
                "This result passes " + std::to_string(passed) + " / 8 Convergence Test.");
      // The count covers the eight reported checks only, although GetCheckCount is 10; checks 8
      // and 9 are tested separately below.
      EXPECT_EQ(t.GetChecksPassed(), passed);
      passCounts.insert(passed);

      const KxConvergenceCheck vov = t.GetCheck(8);
      EXPECT_STREQ(vov.name, "vov_small");
      EXPECT_TRUE(Same(vov.value, t.GetVOV()));
      // A NaN VOV compares false with 0.1, so a run without scores has to fail this check.
      EXPECT_EQ(vov.passed, t.GetVOV() < 0.1);
      const KxConvergenceCheck fom = t.GetCheck(9);
      EXPECT_STREQ(fom.name, "fom_constant");
      EXPECT_EQ(fom.passed, fom.value < fom.threshold);
    }
  }
  // Without a spread of verdicts, a check stuck on one answer could agree with the report
  // throughout.
  EXPECT_GE(passCounts.size(), 3u) << "the table spans several verdicts";
}

TEST(TesterChecks, NamesAreStableAndOutOfRangeIsAFailedCheck) {
  KxConvergenceTester t(KxTesterClock::EventCount);
  const char* names[] = {"mean_random", "r_inverse_sqrt", "r_decreasing",
                         "r_small",     "vov_inverse",    "vov_decreasing",
                         "slope",       "vov_small",      "fom_constant"};
  const int at[] = {0, 1, 2, 3, 4, 5, 7, 8, 9};
  for (int j = 0; j < 9; ++j) EXPECT_STREQ(t.GetCheck(at[j]).name, names[j]);
  EXPECT_STREQ(t.GetCheck(6).name, "fom_random");
  for (int i : {-1, 10, std::numeric_limits<int>::max()}) {
    SCOPED_TRACE(i);
    const KxConvergenceCheck c = t.GetCheck(i);
    EXPECT_FALSE(c.passed);
    EXPECT_TRUE(std::isnan(c.value));
    EXPECT_TRUE(std::isnan(c.threshold));
    EXPECT_STREQ(c.name, "out_of_range");
  }
}

TEST(TesterChecks, ConstantFomCatchesAFallTheOneSidedCheckCallsRandom) {
  // Second-half FOMs: steady, falling by 5 % of the first per point, and
  // rising; r = 0.01 and VOV = 0.0004 at the last point, so the band is
  // 2 sqrt(0.0008) = 5.7 %.
  const double u[8] = {0, 1, 1, 0, 0, 1, 1, 0};
  // The wobble u adds no trend: its ones sit at points 1, 2, 5, 6 and its zeros at 0, 3, 4, 7,
  // both averaging 3.5. It raises each mean by 0.5, so falling gives 100 - 5 * 3.5 + 0.5 = 83.
  const struct {
    const char* name;
    double slope;      // per point
    bool random;       // check 6
    bool constant;     // check 9
    double deviation;  // largest |FOM / mean - 1|, by hand
  } cases[] = {
      {"steady", 0.0, true, true, 0.5 / 100.5},     // mean 100.5
      {"falling", -5.0, true, false, 18.0 / 83.0},  // 65 against a mean of 83
      {"rising", 5.0, false, false, 18.0 / 118.0},  // 100 against a mean of 118
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KxConvergenceTester t(KxTesterClock::EventCount);
    Probe p(t);
    for (int i = 0; i < 16; ++i) p.grid()[std::size_t(i)] = 100 * (i + 1);
    // The sixteen history points split into halves, and only indices 8 to 15 receive a FOM, ending
    // at 65 in the falling case.
    for (int j = 0; j < 8; ++j) p.fom()[std::size_t(8 + j)] = 100.0 + c.slope * j + u[j];
    p.r()[15] = 0.01;
    p.vov()[15] = 0.0004;
    const KxConvergenceCheck random = t.GetCheck(6);
    const KxConvergenceCheck constant = t.GetCheck(9);
    EXPECT_EQ(random.passed, c.random) << random.value;
    EXPECT_EQ(constant.passed, c.constant) << constant.value;
    EXPECT_NEAR(constant.threshold, 2.0 * std::sqrt(0.0008), 4 * kxtest::eps);
    EXPECT_NEAR(constant.value, c.deviation, 4 * kxtest::eps);
  }
}

TEST(TesterMoves, MovedToAnswersAsTheOriginalAndMovedFromIsEmpty) {
  kxtest::CoutCapture cout;
  kxtest::ScriptedClock clock(0.25, 0.125);
  for (KxTesterClock c : {KxTesterClock::ProcessCpu, KxTesterClock::EventCount}) {
    SCOPED_TRACE(int(c));
    KxConvergenceTester reference(c);
    Feed(reference, Kind::kHeavyTail, 5, 20000);
    const std::string expected = Report(reference);

    auto source = std::make_unique<KxConvergenceTester>(c);
    Feed(*source, Kind::kHeavyTail, 5, 20000);
    std::ostringstream sink;
    source->ShowResult(sink);  // fits the tail: the minimiser exists
    ASSERT_TRUE(Probe(*source).hasMinimizer());
    KxConvergenceTester moved(std::move(*source));
    const std::string fresh =
        Report(*std::make_unique<KxConvergenceTester>(KxTesterClock::EventCount));
    EXPECT_EQ(source->GetClock(), KxTesterClock::EventCount);
    EXPECT_EQ(Report(*source), fresh) << "moved-from: a new EventCount tester";
    source->AddScore(2.0);
    EXPECT_EQ(source->GetMean(), 2.0) << "and usable";
    source.reset();  // a minimiser still pointing at the source would dangle now
    EXPECT_EQ(Report(moved), expected);
    EXPECT_EQ(moved.GetClock(), c);
    // The minimiser stayed behind; the next fit makes one on the moved-to
    // tester's own tail and finds the same shape.
    Probe p(moved);
    EXPECT_FALSE(p.hasMinimizer());
    const double slope = moved.GetSlope();
    ASSERT_LT(slope, 10.0) << "a fitted shape";
    moved.calStat();
    ASSERT_TRUE(p.hasMinimizer());
    EXPECT_EQ(moved.GetSlope(), slope);
    const double k = p.refitShape();  // searches the moved-to tester's tail
    EXPECT_EQ(1.0 / k + 1.0, moved.GetSlope());

    // Assignment replaces a fed tester; self-assignment changes nothing.
    KxConvergenceTester target(KxTesterClock::ThreadCpu);
    Feed(target, Kind::kHeavyTail, 9, 700);
    target = std::move(moved);
    EXPECT_EQ(Report(target), expected);
    KxConvergenceTester& alias = target;
    target = std::move(alias);
    EXPECT_EQ(Report(target), expected);
  }
}

TEST(TesterMoves, TestersLiveInAGrowingVector) {
  kxtest::CoutCapture cout;
  std::vector<KxConvergenceTester> testers;
  std::vector<std::string> expected;
  for (std::uint64_t s = 1; s <= 9; ++s) {
    testers.emplace_back(KxTesterClock::EventCount);  // reallocates now and then
    // The element is looked up after each insertion, since growth invalidates earlier references.
    Feed(testers.back(), Kind::kHeavyTail, s, 1000);
    KxConvergenceTester same(KxTesterClock::EventCount);
    Feed(same, Kind::kHeavyTail, s, 1000);
    expected.push_back(Report(same));
  }
  // Comparing only after the last insertion means the early testers have been through every
  // reallocation that followed them.
  for (std::size_t i = 0; i < testers.size(); ++i) EXPECT_EQ(Report(testers[i]), expected[i]);
}
