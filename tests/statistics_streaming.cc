// Streaming convergence tester: bit-identical states across cuts, orders and
// merge trees; figures against exact references and the stored tester; the
// packed form and its refusals; 64-bit counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "KxConvergenceTester.hh"
#include "KxPackedBytes.hh"
#include "KxStreamingConvergenceTester.hh"
#include "KxTestSupport.hh"

using kxtest::eps;
using Tester = KxStreamingConvergenceTester;
using kxtest::Bytes;
using kxtest::Get;
using kxtest::Put;
using kxtest::Reseal;

namespace {

constexpr KxTesterClock kEvents = KxTesterClock::EventCount;

// A heavy-tailed stream with zeros, negative scores, ties, subnormals and
// (if wide) scores across the whole double range, whose powers overflow and
// underflow in double.
std::vector<double> Stream(std::uint64_t seed, std::size_t n, bool wide = true) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> x(n);
  for (double& v : x) {
    const double r = u(g);
    if (r < 0.6) {
      v = 0.0;
    } else if (r < 0.62) {
      v = -u(g);
    } else if (r < 0.63) {
      v = 2.0;  // ties
    } else if (r < 0.635 && wide) {
      v = std::ldexp(1.0 + u(g), int(g() % 2000) - 1000) * 1e-20;  // wide range
    } else if (r < 0.636) {
      v = 4.9e-324 * double(g() % 7 + 1);  // subnormal
    } else {
      v = 1.0 / std::pow(u(g), 0.4);  // Pareto tail
    }
  }
  return x;
}

// A tester fed x[lo, hi) with global ids from lo.
std::unique_ptr<Tester> Feed(const std::vector<double>& x, std::size_t lo, std::size_t hi) {
  auto t = std::make_unique<Tester>(kEvents, std::int64_t(lo));
  for (std::size_t i = lo; i < hi; ++i) t->AddScore(x[i]);
  return t;
}

// Merges the pieces in a random binary tree with random sides.
std::unique_ptr<Tester> Reduce(std::vector<std::unique_ptr<Tester>> pieces, std::mt19937_64& g) {
  while (pieces.size() > 1) {
    const std::size_t i = g() % pieces.size();
    std::size_t j = g() % (pieces.size() - 1);
    if (j >= i) ++j;
    pieces[i]->Merge(*pieces[j]);
    pieces.erase(pieces.begin() + std::ptrdiff_t(j));
  }
  return std::move(pieces[0]);
}

std::string Report(Tester& t) {
  std::ostringstream out;
  out.precision(17);
  t.ShowResult(out);
  t.ShowHistory(out);
  return out.str();
}

// Unpacking the patched buffer into a fed target is refused with one report
// of `message`, and the target is unchanged.
void ExpectRefused(const Bytes& good, const std::function<void(Bytes&)>& patch, bool reseal,
                   const char* message) {
  Bytes bad = good;
  patch(bad);
  if (reseal) Reseal(bad);
  kxtest::ReportRecorder reports;
  Tester target(kEvents, 5);
  target.AddScore(1.5);
  const Bytes before = target.Pack();
  EXPECT_FALSE(target.Unpack(bad));
  EXPECT_EQ(reports.count("KxStreamingConvergenceTester::Unpack", "InvalidCall", message), 1u)
      << (reports.size() ? reports.reports()[0].description : "no report");
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(target.Pack(), before);
}

}  // namespace

TEST(StreamingTester, AnyCutAndMergeTreeGivesTheSameBytes) {
  const std::size_t n = 5000;
  const std::vector<double> x = Stream(1, n);
  const Bytes whole = Feed(x, 0, n)->Pack();
  ASSERT_EQ(whole.size(), Tester::PackedSize());
  std::mt19937_64 g(2);
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE(trial);
    // Random cuts, plus empty pieces, single events and a run of zeros.
    std::vector<std::size_t> cut = {0, n};
    for (int c = 0; c < 20; ++c) cut.push_back(g() % (n + 1));
    cut.push_back(cut[2]);                                 // an empty piece
    cut.push_back(cut[3] + 1 <= n ? cut[3] + 1 : cut[3]);  // a single event
    std::sort(cut.begin(), cut.end());
    std::vector<std::unique_ptr<Tester>> pieces;
    for (std::size_t c = 0; c + 1 < cut.size(); ++c) pieces.push_back(Feed(x, cut[c], cut[c + 1]));
    pieces.push_back(std::make_unique<Tester>(kEvents, std::int64_t(g() % n)));  // empty
    EXPECT_EQ(Reduce(std::move(pieces), g)->Pack(), whole);
  }
  // Pieces holding only zero scores (the first 100 events of a zero run).
  std::vector<double> zeros(3000, 0.0);
  for (std::size_t i = 1500; i < zeros.size(); ++i) zeros[i] = x[i];
  std::vector<std::unique_ptr<Tester>> pieces;
  for (std::size_t lo = 0; lo < zeros.size(); lo += 100)
    pieces.push_back(Feed(zeros, lo, lo + 100));
  EXPECT_EQ(Reduce(std::move(pieces), g)->Pack(), Feed(zeros, 0, zeros.size())->Pack());
}

TEST(StreamingTester, UnpackedPiecesReduceToTheSameReport) {
  kxtest::CoutCapture quiet;  // the notice of too few scores for the tail fit
  const std::size_t n = 20000;
  const std::vector<double> x = Stream(3, n);
  auto whole = Feed(x, 0, n);
  Tester run(kEvents);
  for (std::size_t w = 0; w < 8; ++w) {
    Tester received(kEvents);
    ASSERT_TRUE(received.Unpack(Feed(x, n * w / 8, n * (w + 1) / 8)->Pack()));
    run.Merge(received);
  }
  EXPECT_EQ(run.Pack(), whole->Pack());
  EXPECT_EQ(Report(run), Report(*whole));
}

// Scores of the form j / 1024 with small integers j: every sum of a test is an
// integer in units of 2^-40 that __int128 holds exactly, so the central sums
// have an exact reference.
TEST(StreamingTester, FiguresAreTheExactSumsRoundedOnce) {
  kxtest::CoutCapture quiet;  // the notice of too few scores for the tail fit
  __extension__ typedef __int128 I128;
  std::mt19937_64 g(4);
  for (int n : {2, 3, 17, 1000, 4000}) {
    SCOPED_TRACE(n);
    Tester t(kEvents);
    I128 s1 = 0, s2 = 0;
    std::vector<std::int64_t> j(static_cast<std::size_t>(n));
    for (std::int64_t& v : j) {
      v = std::int64_t(g() % 4096) - 600;
      if (g() % 3 == 0) v = 0;
      t.AddScore(double(v) / 1024.0);
      s1 += v;
      s2 += I128(v) * v;
    }
    // n d2 = n S2 - S1^2 in units of 2^-20; the variance is d2 / (n - 1).
    const I128 nd2 = I128(n) * s2 - s1 * s1;
    const double mean = double(s1) / 1024.0 / n;  // s1 < 2^53: exact, one rounding
    const long double var = (long double)nd2 / ((long double)n * (n - 1)) / 1048576.0L;
    EXPECT_NEAR(t.GetMean(), mean, eps * std::fabs(mean));             // at most a double rounding
    EXPECT_NEAR(t.GetVariance(), double(var), 2 * eps * double(var));  // two roundings
    // d3 through the SHIFT = d3 / (2 var n): n^2 d3 = n^2 S3 - 3 n S1 S2 + 2 S1^3,
    // exact in units of 2^-30.
    I128 s3 = 0;
    for (std::int64_t v : j) s3 += I128(v) * v * v;
    const I128 n2d3 = I128(n) * n * s3 - 3 * I128(n) * s1 * s2 + 2 * s1 * s1 * s1;
    const long double nn = (long double)n;
    const long double d3 = (long double)n2d3 / (nn * nn) / 1073741824.0L;
    const double shift = double(d3 / (2.0L * var * nn));
    EXPECT_NEAR(t.GetShift(), shift, 8 * eps * std::fabs(shift) + 1e-300);
  }
}

TEST(StreamingTester, AgreesWithTheStoredTester) {
  // Runs with fewer than 500, between 500 and 4020 (a shorter tail list) and
  // more than 4020 non-zero scores (the full 201).
  for (std::size_t n : {800u, 4000u, 30000u}) {
    SCOPED_TRACE(n);
    const std::vector<double> x = Stream(5 + n, n, false);
    KxConvergenceTester stored(kEvents);
    Tester streaming(kEvents);
    for (double v : x) {
      stored.AddScore(v);
      streaming.AddScore(v);
    }
    kxtest::CoutCapture quiet;
    // The stored tester's running sums carry up to n eps of relative error.
    const double tol = 4.0 * double(n) * eps;
    const struct {
      const char* name;
      double a, b;
    } figures[] = {
        {"mean", stored.GetMean(), streaming.GetMean()},
        {"variance", stored.GetVariance(), streaming.GetVariance()},
        {"R", stored.GetR(), streaming.GetR()},
        {"VOV", stored.GetVOV(), streaming.GetVOV()},
        {"FOM", stored.GetFOM(), streaming.GetFOM()},
        {"affected mean", stored.GetAffectedMean(), streaming.GetAffectedMean()},
        {"affected variance", stored.GetAffectedVariance(), streaming.GetAffectedVariance()},
        {"affected R", stored.GetAffectedR(), streaming.GetAffectedR()},
        {"affected FOM", stored.GetAffectedFOM(), streaming.GetAffectedFOM()},
    };
    for (const auto& f : figures) EXPECT_NEAR(f.b, f.a, tol * std::fabs(f.a)) << f.name;
    // SHIFT sums signed deviations: relative to their magnitude.
    EXPECT_NEAR(streaming.GetShift(), stored.GetShift(), 1e-9 * std::fabs(stored.GetShift()));
    EXPECT_EQ(streaming.GetEfficiency(), stored.GetEfficiency());
    EXPECT_EQ(streaming.GetLargestScore(), stored.GetLargestScore());
    EXPECT_EQ(streaming.GetLargestScoreEvent(), stored.GetLargestScoreEvent());
    EXPECT_EQ(streaming.GetSlope(), stored.GetSlope());  // bit for bit
    EXPECT_EQ(streaming.GetCheck(7).passed, stored.GetCheck(7).passed);
  }
}

TEST(StreamingTester, TopScoresAndTiesFollowGlobalIds) {
  kxtest::CoutCapture quiet;  // the notice of too few scores for the tail fit
  // Equal largest scores at ids 7 and 3: the lower id wins, whichever piece
  // holds it and whichever order the pieces merge in.
  std::vector<double> x(10, 0.5);
  x[3] = x[7] = 9.0;
  for (bool swap : {false, true}) {
    auto a = Feed(x, 0, 5);
    auto b = Feed(x, 5, 10);
    if (swap) std::swap(a, b);
    a->Merge(*b);
    EXPECT_EQ(a->GetLargestScore(), 9.0);
    EXPECT_EQ(a->GetLargestScoreEvent(), 3);
  }
  // No positive score: the largest is 0 at event 0.
  Tester negative(kEvents, 40);
  negative.AddScore(-1.0);
  EXPECT_EQ(negative.GetLargestScore(), 0.0);
  EXPECT_EQ(negative.GetLargestScoreEvent(), 0);
  // Global ids start at firstEvent.
  Tester late(kEvents, 1000);
  late.AddScore(0.0);
  late.AddScore(3.0);
  EXPECT_EQ(late.GetLargestScoreEvent(), 1001);
  EXPECT_EQ(late.GetEnd(), 1002);
}

TEST(StreamingTester, HistoryRowsAreBoundaryPrefixes) {
  kxtest::CoutCapture quiet;  // the notice of too few scores for the tail fit
  // 1000 events: B = 32, boundaries at multiples of 32; row i covers the
  // events below the largest boundary <= g_i + 1, row 16 the whole run.
  const std::vector<double> x = Stream(6, 1000);
  auto t = Feed(x, 0, 1000);
  t->calStat();
  std::ostringstream out;
  out.precision(17);
  t->ShowHistory(out);
  std::istringstream rows(out.str());
  std::string header;
  std::getline(rows, header);
  for (int i = 1; i <= 16; ++i) {
    SCOPED_TRACE(i);
    int index = 0;
    std::int64_t last = 0;
    double mean = 0;
    std::string rest;
    rows >> index >> last >> mean;
    std::getline(rows, rest);
    const std::int64_t g = std::int64_t(1000.0 / 16 * i - 0.1);
    const std::int64_t b = i == 16 ? 1000 : (g + 1) / 32 * 32;
    EXPECT_EQ(last, b - 1);
    EXPECT_EQ(mean, Feed(x, 0, std::size_t(b))->GetMean());  // the prefix's own mean
  }
}

// The packed state of an EventCount tester fed n zero scores from id
// `first`, written from the documented layout: what a tester fed that long
// would pack, without the feeding.
Bytes ZeroRun(std::int64_t first, std::int64_t n) {
  Bytes b(Tester::PackedSize(), 0);
  const std::int64_t end = first + n;
  std::uint32_t grid = 0;
  while (end > 0 && ((end - 1) >> grid) >= 32) ++grid;
  std::memcpy(b.data(), "KXSC", 4);
  Put<std::uint32_t>(b, 4, 1);
  Put<std::uint32_t>(b, 8, 2);  // EventCount
  Put<std::uint32_t>(b, 12, grid);
  Put<std::int64_t>(b, 16, n);
  Put<std::int64_t>(b, 32, end);
  for (std::int64_t j = 1; j <= 32 && (j << grid) <= end; ++j)
    Put<std::int64_t>(b, 6256 + std::size_t(j - 1) * 3000,
                      std::max<std::int64_t>(0, (j << grid) - first));
  Put<std::uint64_t>(b, 102256, 1);  // one id range
  Put<std::int64_t>(b, 102256 + 8, first);
  Put<std::int64_t>(b, 102256 + 16, end);
  Reseal(b);
  return b;
}

TEST(StreamingTester, CountsPastTwoToThe32) {
  kxtest::CoutCapture quiet;  // the notice of too few scores for the tail fit
  // A piece of 1000 scored events followed by 2^33 zero scores: the counts
  // and exact sums carry on where 32-bit counts would wrap; the sum of the
  // scores is the piece's.
  const std::vector<double> x = Stream(7, 1000);
  auto t = Feed(x, 0, 1000);
  const double sum = t->GetMean() * 1000.0;
  const std::int64_t k = t->GetNonZeroCount();
  const std::int64_t zeros = std::int64_t(1) << 33;
  Tester other(kEvents);
  ASSERT_TRUE(other.Unpack(ZeroRun(1000, zeros)));
  t->Merge(other);
  EXPECT_EQ(t->GetEventCount(), 1000 + zeros);
  EXPECT_EQ(t->GetNonZeroCount(), k);
  EXPECT_NEAR(t->GetMean() * double(1000 + zeros) / sum, 1.0, 4 * eps);
  EXPECT_EQ(t->GetEfficiency(), double(k) / double(1000 + zeros));
  // The same run in another grouping: the zeros in two halves, merged first.
  auto u = Feed(x, 0, 1000);
  Tester halves(kEvents);
  ASSERT_TRUE(halves.Unpack(ZeroRun(1000 + zeros / 2, zeros / 2)));
  ASSERT_TRUE(other.Unpack(ZeroRun(1000, zeros / 2)));
  halves.Merge(other);
  u->Merge(halves);
  EXPECT_EQ(u->Pack(), t->Pack());
  // Ids end at 2^62: a run that reaches it takes no further event.
  kxtest::ReportRecorder reports;
  Tester last(kEvents);
  ASSERT_TRUE(last.Unpack(ZeroRun(0, std::int64_t(1) << 62)));
  EXPECT_EQ(last.GetEventCount(), std::int64_t(1) << 62);
  const Bytes before = last.Pack();
  last.AddScore(1.0);
  EXPECT_EQ(last.Pack(), before);
  EXPECT_EQ(
      reports.count("KxStreamingConvergenceTester::AddScore", "InvalidCall", "Event id overflow !"),
      1u);
}

TEST(StreamingTester, NonFiniteScores) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    std::vector<double> x;
    double mean;
    double largest;
  } cases[] = {
      {"NaN", {1.0, nan, 2.0}, nan, 2.0},
      {"+inf", {1.0, inf, 0.0}, inf, inf},
      {"-inf", {1.0, -inf}, -inf, 1.0},
      {"both infinities", {inf, -inf}, nan, inf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tester t(kEvents);
    for (double v : c.x) t.AddScore(v);
    kxtest::CoutCapture quiet;
    if (std::isnan(c.mean))
      EXPECT_TRUE(std::isnan(t.GetMean()));
    else
      EXPECT_EQ(t.GetMean(), c.mean);
    EXPECT_TRUE(std::isnan(t.GetVariance()));
    EXPECT_EQ(t.GetLargestScore(), c.largest);
    Tester copy(kEvents);
    ASSERT_TRUE(copy.Unpack(t.Pack()));  // counted apart, packed and read back
    EXPECT_EQ(copy.Pack(), t.Pack());
  }
}

TEST(StreamingTester, ClocksMergeAndPack) {
  // A caller's clock advancing 0.25 s per reading: each event takes 0.25 s and
  // the merged time is the exact sum of the pieces'.
  const auto clock = [] { return [now = 0.0]() mutable { return now += 0.25; }; };
  Tester a(clock(), 0);
  Tester b(clock(), 3);
  for (int i = 0; i < 3; ++i) a.AddScore(1.0 + i);
  for (int i = 0; i < 5; ++i) b.AddScore(0.5);
  a.Merge(b);
  EXPECT_EQ(a.GetTime(), 2.0);
  kxtest::CoutCapture quiet;
  EXPECT_EQ(a.GetFOM(), 1.0 / (a.GetR() * a.GetR()) / 2.0);
  EXPECT_EQ(a.GetAffectedFOM(), 1.0 / (a.GetR() * a.GetR()) / 2.25);

  kxtest::ReportRecorder reports;
  Tester cpu(KxTesterClock::ThreadCpu);
  cpu.AddScore(1.0);
  const Bytes before = cpu.Pack();
  cpu.Merge(a);
  EXPECT_EQ(reports.count("KxStreamingConvergenceTester::Merge", "InvalidCall",
                          "Cannot merge testers of different clocks !"),
            1u);
  EXPECT_EQ(cpu.Pack(), before);
  // Unpack takes the packed clock; a caller's clock needs one of its own.
  Tester events(kEvents);
  ASSERT_TRUE(events.Unpack(before));
  EXPECT_EQ(events.GetClock(), KxTesterClock::ThreadCpu);
  EXPECT_FALSE(events.Unpack(a.Pack()));
  EXPECT_EQ(reports.count("KxStreamingConvergenceTester::Unpack", "InvalidCall",
                          "Needs a tester with a caller's clock !"),
            1u);
  Tester caller(clock());
  ASSERT_TRUE(caller.Unpack(a.Pack()));
  EXPECT_EQ(caller.GetTime(), 2.0);
  EXPECT_EQ(caller.GetClock(), std::nullopt);
}

TEST(StreamingTester, HostileBuffersAreRefusedAndChangeNothing) {
  const std::vector<double> x = Stream(8, 3000);
  const Bytes good = Feed(x, 0, 3000)->Pack();
  const std::size_t kTop = 3040, kSlots = 6256, kSlot = 3000;
  const std::uint32_t topCount = Get<std::uint32_t>(good, 40);
  ASSERT_GE(topCount, 2u);
  const struct {
    const char* name;
    std::function<void(Bytes&)> patch;
    bool reseal;
    const char* message;
  } cases[] = {
      {"short", [](Bytes& b) { b.pop_back(); }, false, "Bad buffer size !"},
      {"long", [](Bytes& b) { b.push_back(0); }, false, "Bad buffer size !"},
      {"magic", [](Bytes& b) { b[0] = 'X'; }, true, "Bad magic number !"},
      {"version", [](Bytes& b) { Put<std::uint32_t>(b, 4, 2); }, true, "Unsupported version !"},
      {"one flipped bit", [](Bytes& b) { b[5000] ^= 4; }, false, "Bad checksum !"},
      {"clock", [](Bytes& b) { Put<std::uint32_t>(b, 8, 4); }, true, "Bad clock !"},
      {"k > n", [](Bytes& b) { Put<std::int64_t>(b, 24, Get<std::int64_t>(b, 16) + 1); }, true,
       "Bad counts !"},
      {"negative n", [](Bytes& b) { Put<std::int64_t>(b, 16, -1); }, true, "Bad counts !"},
      {"grid", [](Bytes& b) { Put<std::uint32_t>(b, 12, 3); }, true, "Bad counts !"},
      {"sum out of range",
       [](Bytes& b) { Put<std::uint32_t>(b, 56 + 48 + 4 * (469 + 264), 0x40000000u); }, true,
       "Bad sums !"},
      {"time on EventCount", [](Bytes& b) { Put<std::uint32_t>(b, 56 + 48, 1); }, true,
       "Bad sums !"},
      {"more NaN than scores", [](Bytes& b) { Put<std::int64_t>(b, 56, 1 << 20); }, true,
       "Bad sums !"},
      {"top out of order", [&](Bytes& b) { Put<double>(b, kTop + 16, Get<double>(b, kTop) * 2); },
       true, "Bad top scores !"},
      {"top NaN", [&](Bytes& b) { Put<double>(b, kTop, std::numeric_limits<double>::quiet_NaN()); },
       true, "Bad top scores !"},
      {"top id past the end", [&](Bytes& b) { Put<std::int64_t>(b, kTop + 8, 3000); }, true,
       "Bad top scores !"},
      {"top padding", [&](Bytes& b) { Put<std::uint32_t>(b, 40, Get<std::uint32_t>(b, 40) - 1); },
       true, "Bad top scores !"},
      {"largest time on EventCount", [](Bytes& b) { Put<double>(b, 48, 2.0); }, true,
       "Bad top scores !"},
      {"falling history", [&](Bytes& b) { Put<std::int64_t>(b, kSlots + kSlot, 1); }, true,
       "Bad history !"},
      {"history padding", [&](Bytes& b) { b[kSlots + 31 * kSlot + 100] = 1; }, true,
       "Bad history !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefused(good, c.patch, c.reseal, c.message);
  }
  // The resealed good buffer is still good: the patches above alone are refused.
  Bytes same = good;
  Reseal(same);
  Tester target(kEvents);
  EXPECT_TRUE(target.Unpack(same));
  EXPECT_EQ(target.Pack(), good);
}

TEST(StreamingTester, ForgedStatesWithTheirChecksumAreRefused) {
  // Every invariant a tester keeps is checked, as a forger recomputes the
  // checksum: signs of the even sums, top entries the sums and ids can hold,
  // history snapshots that grow by honest steps, ranges of ids.
  const std::vector<double> x = Stream(8, 3000, false);
  const Bytes good = Feed(x, 0, 3000)->Pack();
  const std::size_t kSums = 56 + 48, kTop = 3040, kSlots = 6256, kSlot = 3000, kRanges = 102256;
  const auto digit = [&](int sum, int i) { return kSums + 4 * std::size_t(sum + i); };
  const struct {
    const char* name;
    std::function<void(Bytes&)> patch;
    const char* message;
  } cases[] = {
      {"negative sum of squares",
       [&](Bytes& b) { Put<std::uint32_t>(b, digit(136, 133), 0xffffffffu); }, "Bad sums !"},
      {"zeroed sum of fourth powers",
       [&](Bytes& b) {
         for (int i = 0; i < 265; ++i) Put<std::uint32_t>(b, digit(469, i), 0);
       },
       "Bad sums !"},
      {"sum of cubes beyond Cauchy-Schwarz",
       [&](Bytes& b) { Put<std::uint32_t>(b, digit(270, 190), 0x100000u); }, "Bad sums !"},
      {"top score the sums cannot hold", [&](Bytes& b) { Put<double>(b, kTop, 1e300); },
       "Bad top scores !"},
      {"duplicate top entries",
       [&](Bytes& b) {
         Put<double>(b, kTop + 16, Get<double>(b, kTop));
         Put<std::int64_t>(b, kTop + 24, Get<std::int64_t>(b, kTop + 8));
       },
       "Bad top scores !"},
      {"one event with two top scores",
       [&](Bytes& b) { Put<std::int64_t>(b, kTop + 24, Get<std::int64_t>(b, kTop + 8)); },
       "Bad top scores !"},
      {"swapped snapshot states",
       [&](Bytes& b) {
         for (std::size_t i = 16; i < kSlot; ++i)
           std::swap(b[kSlots + 9 * kSlot + i], b[kSlots + 19 * kSlot + i]);
       },
       "Bad history !"},
      {"swapped snapshots",
       [&](Bytes& b) {
         for (std::size_t i = 0; i < kSlot; ++i)
           std::swap(b[kSlots + 9 * kSlot + i], b[kSlots + 19 * kSlot + i]);
       },
       "Bad history !"},
      {"snapshot count not its boundary's",
       [&](Bytes& b) {
         Put<std::int64_t>(b, kSlots + 3 * kSlot, Get<std::int64_t>(b, kSlots + 3 * kSlot) - 1);
       },
       "Bad history !"},
      {"no id range", [&](Bytes& b) { Put<std::uint64_t>(b, kRanges, 0); }, "Bad event ranges !"},
      {"ranges overlapping",
       [&](Bytes& b) {
         Put<std::uint64_t>(b, kRanges, 2);
         Put<std::int64_t>(b, kRanges + 8 + 8, 2000);
         Put<std::int64_t>(b, kRanges + 24, 1000);
         Put<std::int64_t>(b, kRanges + 32, 3000);
       },
       "Bad event ranges !"},
      {"ranges holding fewer ids than events",
       [&](Bytes& b) { Put<std::int64_t>(b, kRanges + 8, 1); }, "Bad event ranges !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefused(good, c.patch, true, c.message);
  }
}

TEST(StreamingTester, OverlappingSharesAreNotMerged) {
  // Four shares of one run that all forgot their first event: the second
  // share on would merge over ids 0 ... 249999 again.
  kxtest::CoutCapture quiet;
  const std::vector<double> x = Stream(9, 4000);
  std::vector<std::unique_ptr<Tester>> shares;
  for (int s = 0; s < 4; ++s) {
    shares.push_back(std::make_unique<Tester>(kEvents));
    for (int i = 1000 * s; i < 1000 * (s + 1); ++i) shares.back()->AddScore(x[std::size_t(i)]);
  }
  const Bytes first = shares[0]->Pack();
  const Bytes second = shares[1]->Pack();
  kxtest::ReportRecorder reports;
  shares[0]->Merge(*shares[1]);
  EXPECT_EQ(
      reports.count("KxStreamingConvergenceTester::Merge", "InvalidCall", "Event ranges overlap !"),
      1u);
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(shares[0]->Pack(), first);
  EXPECT_EQ(shares[1]->Pack(), second);
  // Partly overlapping and nested ranges too; adjacent ones merge, in any
  // order, into the single feeder's state.
  auto a = Feed(x, 0, 2000);
  auto b = Feed(x, 1500, 2500);
  auto inner = Feed(x, 200, 300);
  a->Merge(*b);
  a->Merge(*inner);
  EXPECT_EQ(
      reports.count("KxStreamingConvergenceTester::Merge", "InvalidCall", "Event ranges overlap !"),
      3u);
  auto c = Feed(x, 3000, 4000);
  auto d = Feed(x, 2000, 3000);
  c->Merge(*Feed(x, 0, 2000));  // a gap at 2000 ... 2999, filled next
  c->Merge(*d);
  EXPECT_EQ(c->Pack(), Feed(x, 0, 4000)->Pack());
}

TEST(StreamingTester, ReductionsBeyondTheRangeListStillMergeExactly) {
  // Every second piece of two events first: 300 separate ranges, more than a
  // tester lists, so its ranges become a cover. Its packed form reads back,
  // a share over ids already merged is still refused, and once the gaps are
  // filled the state is the single feeder's, byte for byte.
  kxtest::CoutCapture quiet;
  const std::vector<double> x = Stream(12, 1200);
  Tester t(kEvents);
  kxtest::ReportRecorder reports;
  for (std::size_t p = 0; p < 600; p += 2) t.Merge(*Feed(x, 2 * p, 2 * p + 2));
  EXPECT_EQ(reports.size(), 0u);
  EXPECT_EQ(t.GetEventCount(), 600);
  Tester copy(kEvents);
  ASSERT_TRUE(copy.Unpack(t.Pack()));
  EXPECT_EQ(copy.Pack(), t.Pack());
  const Bytes before = t.Pack();
  t.Merge(*Feed(x, 0, 1198));
  EXPECT_EQ(
      reports.count("KxStreamingConvergenceTester::Merge", "InvalidCall", "Event ranges overlap !"),
      1u);
  EXPECT_EQ(t.Pack(), before);
  for (std::size_t p = 1; p < 600; p += 2) t.Merge(*Feed(x, 2 * p, 2 * p + 2));
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(t.Pack(), Feed(x, 0, 1200)->Pack());
}

TEST(StreamingTester, BadArgumentsAndMoves) {
  kxtest::CoutCapture quiet;  // the notice of too few scores for the tail fit
  kxtest::ReportRecorder reports;
  Tester t(kEvents, -5);
  EXPECT_EQ(reports.count("KxStreamingConvergenceTester::KxStreamingConvergenceTester",
                          "InvalidCall", "First event out of range !"),
            1u);
  EXPECT_EQ(t.GetEnd(), 0);
  // Ids stop at 2^62: the last first event allowed takes no event.
  const std::int64_t top = std::int64_t(1) << 62;
  Tester beyond(kEvents, top + 1);
  EXPECT_EQ(beyond.GetEnd(), 0);
  Tester last(kEvents, top);
  last.AddScore(1.0);
  EXPECT_EQ(
      reports.count("KxStreamingConvergenceTester::AddScore", "InvalidCall", "Event id overflow !"),
      1u);
  EXPECT_EQ(last.GetEventCount(), 0);
  Tester nearTop(kEvents, top - 1);
  nearTop.AddScore(5.0);
  EXPECT_EQ(nearTop.GetLargestScoreEvent(), top - 1);
  EXPECT_EQ(reports.count("KxStreamingConvergenceTester::KxStreamingConvergenceTester",
                          "InvalidCall", "First event out of range !"),
            2u);
  Tester copy(kEvents);
  EXPECT_TRUE(copy.Unpack(nearTop.Pack()));
  t.AddScore(2.0);
  t.Merge(t);
  EXPECT_EQ(reports.count("KxStreamingConvergenceTester::Merge", "InvalidCall",
                          "Cannot merge a tester into itself !"),
            1u);
  EXPECT_EQ(t.GetEventCount(), 1);
  EXPECT_EQ(t.GetCheck(10).name, std::string("out_of_range"));
  EXPECT_EQ(t.GetCheckCount(), 10);

  const Bytes packed = t.Pack();
  Tester moved(std::move(t));
  EXPECT_EQ(moved.Pack(), packed);
  EXPECT_EQ(t.GetEventCount(), 0);  // left empty and usable
  t.AddScore(1.0);
  EXPECT_EQ(t.GetEventCount(), 1);
}

TEST(StreamingTester, PerCheckResultsAgreeWithTheReport) {
  kxtest::CoutCapture quiet;
  for (std::size_t n : {0u, 300u, 20000u}) {
    SCOPED_TRACE(n);
    auto t = Feed(Stream(9 + n, n, false), 0, n);
    std::ostringstream out;
    t->ShowResult(out);
    int passed = 0;
    for (int i = 0; i < 8; ++i) passed += t->GetCheck(i).passed;
    EXPECT_EQ(t->GetChecksPassed(), passed);
    EXPECT_NE(out.str().find("This result passes " + std::to_string(passed) + " / 8"),
              std::string::npos)
        << out.str();
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    EXPECT_TRUE(same(t->GetCheck(3).value, t->GetR()));  // r_small judges the run's r
    EXPECT_TRUE(same(t->GetCheck(7).value, t->GetSlope()));
    EXPECT_TRUE(same(t->GetCheck(8).value, t->GetVOV()));
  }
}
