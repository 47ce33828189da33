// Tally array: per-history figures of every bin against a two-pass __float128
// reference formed from the raw event totals, agreement with the streaming
// tester on one bin, merges and their refusals, the packed forms and hostile
// buffers, bad scores, moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "KxPackedBytes.hh"
#include "KxStreamingConvergenceTester.hh"
#include "KxTallyArray.hh"
#include "KxTestSupport.hh"

using kxtest::Bytes;
using kxtest::eps;
using kxtest::Put;
using kxtest::Reseal;

namespace {

constexpr KxTesterClock kEvents = KxTesterClock::EventCount;

static_assert(std::is_nothrow_move_constructible<KxTallyArray>::value, "");
static_assert(std::is_nothrow_move_assignable<KxTallyArray>::value, "");
static_assert(!std::is_copy_constructible<KxTallyArray>::value, "");
static_assert(!std::is_copy_assignable<KxTallyArray>::value, "");

// One scoring call: bin and contribution.
struct Hit {
  std::int64_t bin;
  double x;
};

// A seeded run of events, each a list of hits, and the per-event totals of
// every bin summed in the order of the hits (as the array sums them).
struct Tally {
  std::int64_t bins = 0;
  std::vector<std::vector<Hit>> events;
  std::vector<double> totals;  // event e, bin b at e * bins + b
  double Total(std::size_t e, std::int64_t b) const {
    return totals[e * std::size_t(bins) + std::size_t(b)];
  }
};

enum class Kind { kSparseTail, kNarrow, kSigned };

// kSparseTail: a few tracks per event into random bins, Pareto-tailed, often
// several into one bin; kNarrow: every bin, every event, 1000 plus a small
// spread (a power sum loses R and VOV to cancellation here); kSigned: signed
// contributions, some cancelling exactly within an event.
Tally MakeRun(Kind kind, std::int64_t bins, std::size_t n, std::uint64_t seed) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  Tally run;
  run.bins = bins;
  run.events.resize(n);
  run.totals.assign(n * std::size_t(bins), 0.0);
  for (std::size_t e = 0; e < n; ++e) {
    std::vector<Hit>& hits = run.events[e];
    if (kind == Kind::kNarrow) {
      for (std::int64_t b = 0; b < bins; ++b) hits.push_back({b, 1000.0 + 0.01 * u(g)});
    } else {
      const int tracks = int(g() % 5);
      for (int t = 0; t < tracks; ++t) {
        const std::int64_t b = std::int64_t(g() % std::uint64_t(bins));
        const int steps = 1 + int(g() % 3);
        for (int s = 0; s < steps; ++s) {
          if (kind == Kind::kSparseTail) {
            hits.push_back({b, 1.0 / std::pow(u(g), 0.4)});
          } else {
            const double x = u(g) - 0.3;
            hits.push_back({b, x});
            if (g() % 4 == 0) hits.push_back({b, -x});
          }
        }
      }
    }
    for (const Hit& h : hits) run.totals[e * std::size_t(bins) + std::size_t(h.bin)] += h.x;
  }
  return run;
}

void Feed(KxTallyArray& a, const Tally& run, std::size_t lo, std::size_t hi) {
  for (std::size_t e = lo; e < hi; ++e) {
    for (const Hit& h : run.events[e]) a.Score(h.bin, h.x);
    a.EndEvent();
  }
}

std::unique_ptr<KxTallyArray> Fed(const Tally& run, std::size_t lo, std::size_t hi) {
  auto a = std::make_unique<KxTallyArray>(run.bins, kEvents, std::int64_t(lo));
  Feed(*a, run, lo, hi);
  return a;
}

// Two-pass figures of one bin's event totals: sums of deviations in
// __float128, the figures in long double.
struct Reference {
  double mean, r, vov, shift, sd, efficiency;
};
Reference TwoPass(const Tally& run, std::int64_t b) {
  __extension__ typedef __float128 Q;
  const std::size_t n = run.events.size();
  Q sum = 0;
  std::size_t k = 0;
  for (std::size_t e = 0; e < n; ++e) {
    sum += Q(run.Total(e, b));
    if (run.Total(e, b) != 0.0) ++k;
  }
  const Q mean = sum / Q(double(n));
  Q d2 = 0, d3 = 0, d4 = 0;
  for (std::size_t e = 0; e < n; ++e) {
    const Q d = Q(run.Total(e, b)) - mean;
    d2 += d * d;
    d3 += d * d * d;
    d4 += d * d * d * d;
  }
  const long double nn = (long double)n;
  const long double m = (long double)mean, v2 = (long double)d2;
  const long double var = v2 / (nn - 1);
  Reference ref;
  ref.mean = double(m);
  ref.sd = double(std::sqrt(var));
  ref.r = double(std::sqrt(var) / m / std::sqrt(nn));
  ref.vov = double((long double)d4 / (v2 * v2) - 1 / nn);
  ref.shift = double((long double)d3 / (2 * var * nn));
  ref.efficiency = double((long double)k / nn);
  return ref;
}

// The condition of a bin's scoring totals, |mean| / sd over the events that
// scored: the mean's rounding, eps |mean|, enters every deviation, so the
// figures carry a relative error of order eps times this.
double Condition(const Tally& run, std::int64_t b) {
  long double s = 0, s2 = 0, k = 0;
  for (std::size_t e = 0; e < run.events.size(); ++e) {
    const long double t = run.Total(e, b);
    if (t == 0) continue;
    s += t;
    s2 += t * t;
    k += 1;
  }
  if (k < 2) return 1.0;
  const long double m = s / k;
  const long double var = (s2 - k * m * m) / (k - 1);
  return var > 0 ? double(std::fabs(m) / std::sqrt(var)) : 1.0;
}

// Every bin's figures within 4 n eps relative of the two-pass reference, or
// 4 eps times the condition where that is larger (SHIFT relative to the
// standard deviation, as it may cancel to zero).
void ExpectNearReference(const KxTallyArray& a, const Tally& run) {
  const double n = double(run.events.size());
  for (std::int64_t b = 0; b < run.bins; ++b) {
    SCOPED_TRACE("bin " + std::to_string(b));
    const double tol = 4 * eps * std::max(n, Condition(run, b));
    const Reference ref = TwoPass(run, b);
    EXPECT_NEAR(a.GetMean(b), ref.mean, tol * std::fabs(ref.mean));
    EXPECT_NEAR(a.GetR(b), ref.r, tol * ref.r);
    EXPECT_NEAR(a.GetVOV(b), ref.vov, tol * ref.vov);
    EXPECT_NEAR(a.GetShift(b), ref.shift, tol * ref.sd);
    EXPECT_EQ(a.GetEfficiency(b), ref.efficiency);
    EXPECT_NEAR(a.GetFOM(b), 1.0 / (ref.r * ref.r * n), 3 * tol / (ref.r * ref.r * n));
  }
}

// The figures of every bin, bit for bit.
void ExpectSameFigures(const KxTallyArray& a, const KxTallyArray& b) {
  ASSERT_EQ(a.GetBinCount(), b.GetBinCount());
  for (std::int64_t i = 0; i < a.GetBinCount(); ++i) {
    SCOPED_TRACE("bin " + std::to_string(i));
    EXPECT_EQ(a.GetScoringEvents(i), b.GetScoringEvents(i));
    for (auto get : {&KxTallyArray::GetMean, &KxTallyArray::GetR, &KxTallyArray::GetVOV,
                     &KxTallyArray::GetShift, &KxTallyArray::GetFOM}) {
      const double x = (a.*get)(i), y = (b.*get)(i);
      if (std::isnan(x) || std::isnan(y))
        EXPECT_TRUE(std::isnan(x) && std::isnan(y)) << x << " " << y;
      else
        EXPECT_EQ(x, y);
    }
  }
}

}  // namespace

TEST(TallyArray, ScoresOfOneEventAreSummedBeforeTheyCount) {
  // Bin 0 gets totals 3, 1, 0, 0 (the last two: no score, and +2 - 2);
  // bin 1 gets 5 in the third event only.
  KxTallyArray a(2);
  a.Score(0, 1.0);
  a.Score(0, 2.0);
  EXPECT_EQ(a.GetTouchedCount(), 1u);
  a.EndEvent();
  a.Score(0, 1.0);
  a.EndEvent();
  a.Score(1, 5.0);
  a.EndEvent();
  a.Score(0, 2.0);
  a.Score(0, -2.0);
  a.EndEvent();
  ASSERT_EQ(a.GetEventCount(), 4);
  EXPECT_EQ(a.GetScoringEvents(0), 2);
  EXPECT_EQ(a.GetEfficiency(0), 0.5);
  EXPECT_EQ(a.GetEfficiency(1), 0.25);
  // Totals 3, 1, 0, 0: mean 1, deviations 2, 0, -1, -1: d2 = 6, d3 = 6,
  // d4 = 18; var = 2, r = sqrt(2) / 2, VOV = 18 / 36 - 1 / 4, SHIFT = 6 / 16.
  EXPECT_NEAR(a.GetMean(0), 1.0, eps);
  EXPECT_NEAR(a.GetVariance(0), 2.0, 4 * eps);
  EXPECT_NEAR(a.GetR(0), std::sqrt(2.0) / 2.0, 4 * eps);
  EXPECT_NEAR(a.GetVOV(0), 0.25, 8 * eps);
  EXPECT_NEAR(a.GetShift(0), 0.375, 8 * eps);
  EXPECT_NEAR(a.GetFOM(0), 1.0 / (0.5 * 4.0), 8 * eps);
  // Bin 1, totals 0, 0, 5, 0: mean 5/4, d2 = 75/4, var = 25/4, r = (2.5 / 1.25)
  // / 2 = 1; VOV = d4 / d2^2 - 1/4 with d4 = 3 (5/4)^4 + (15/4)^4.
  EXPECT_NEAR(a.GetMean(1), 1.25, eps);
  EXPECT_NEAR(a.GetR(1), 1.0, 4 * eps);
  const double d4 = 3 * std::pow(1.25, 4) + std::pow(3.75, 4);
  EXPECT_NEAR(a.GetVOV(1), d4 / (18.75 * 18.75) - 0.25, 8 * eps);
}

TEST(TallyArray, AnEventTouchingEveryBinIsCountedOncePerBin) {
  // The touched list grows from empty to all 1000 bins within one event (bins
  // in a scattered order, each scored twice), then is reused by a smaller one.
  constexpr std::int64_t kBins = 1000;
  KxTallyArray a(kBins);
  for (int pass = 0; pass < 2; ++pass)
    for (std::int64_t i = 0; i < kBins; ++i) a.Score((i * 367) % kBins, 0.5 * double(i % 7 + 1));
  EXPECT_EQ(a.GetTouchedCount(), std::size_t(kBins));
  a.EndEvent();
  for (std::int64_t b = 0; b < 30; b += 3) a.Score(b, 2.0);
  EXPECT_EQ(a.GetTouchedCount(), 10u);
  a.EndEvent();
  EXPECT_EQ(a.GetTouchedCount(), 0u);
  for (std::int64_t i = 0; i < kBins; ++i) {
    const std::int64_t b = (i * 367) % kBins;
    const double first = double(i % 7 + 1);
    const bool second = b < 30 && b % 3 == 0;
    SCOPED_TRACE(b);
    ASSERT_EQ(a.GetScoringEvents(b), second ? 2 : 1);
    EXPECT_EQ(a.GetMean(b), (first + (second ? 2.0 : 0.0)) / 2.0);
  }
}

TEST(TallyArray, FiguresOfEveryBinAgreeWithATwoPassReference) {
  struct Case {
    const char* name;
    Kind kind;
    std::int64_t bins;
    std::size_t n;
  };
  const Case cases[] = {
      {"sparse heavy tail", Kind::kSparseTail, 12, 6000},
      {"narrow spread on a large mean", Kind::kNarrow, 4, 3000},
      {"signed and cancelling", Kind::kSigned, 10, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Tally run = MakeRun(c.kind, c.bins, c.n, 7);
    const auto a = Fed(run, 0, c.n);
    EXPECT_EQ(a->GetEventCount(), std::int64_t(c.n));
    EXPECT_EQ(a->GetTime(), double(c.n));
    ExpectNearReference(*a, run);
  }
}

TEST(TallyArray, AgreesWithTheStreamingTesterOnOneBin) {
  const std::size_t n = 5000;
  for (Kind kind : {Kind::kSparseTail, Kind::kSigned}) {
    const Tally run = MakeRun(kind, 3, n, 11);
    const auto a = Fed(run, 0, n);
    for (std::int64_t b = 0; b < run.bins; ++b) {
      SCOPED_TRACE("bin " + std::to_string(b));
      KxStreamingConvergenceTester t(kEvents);
      for (std::size_t e = 0; e < n; ++e) t.AddScore(run.Total(e, b));
      kxtest::CoutCapture quiet;  // the tester's notice of too few scores
      const double tol = 4 * double(n) * eps;
      EXPECT_NEAR(a->GetMean(b), t.GetMean(), tol * std::fabs(t.GetMean()));
      EXPECT_NEAR(a->GetVariance(b), t.GetVariance(), tol * t.GetVariance());
      EXPECT_NEAR(a->GetR(b), t.GetR(), tol * t.GetR());
      EXPECT_NEAR(a->GetVOV(b), t.GetVOV(), tol * t.GetVOV());
      EXPECT_NEAR(a->GetShift(b), t.GetShift(), tol * t.GetSD());
      EXPECT_NEAR(a->GetFOM(b), t.GetFOM(), 3 * tol * t.GetFOM());
      EXPECT_EQ(a->GetEfficiency(b), t.GetEfficiency());
    }
  }
}

TEST(TallyArray, MergesInAnyOrderAgreeAndTheSameTreeGivesTheSameBits) {
  const std::size_t n = 6000;
  const Tally run = MakeRun(Kind::kSparseTail, 20, n, 13);
  std::mt19937_64 g(17);
  auto reduce = [&](std::vector<std::size_t> cut, std::uint64_t seed) {
    std::mt19937_64 order(seed);
    std::vector<std::unique_ptr<KxTallyArray>> pieces;
    for (std::size_t c = 0; c + 1 < cut.size(); ++c) pieces.push_back(Fed(run, cut[c], cut[c + 1]));
    while (pieces.size() > 1) {
      const std::size_t i = order() % pieces.size();
      std::size_t j = order() % (pieces.size() - 1);
      if (j >= i) ++j;
      pieces[i]->Merge(*pieces[j]);
      pieces.erase(pieces.begin() + std::ptrdiff_t(j));
    }
    return std::move(pieces[0]);
  };
  for (int trial = 0; trial < 6; ++trial) {
    SCOPED_TRACE(trial);
    std::vector<std::size_t> cut = {0, n, 0, n};  // an empty piece at each end
    for (int c = 0; c < 10; ++c) cut.push_back(g() % (n + 1));
    std::sort(cut.begin(), cut.end());
    const std::uint64_t seed = g();
    const auto merged = reduce(cut, seed);
    EXPECT_EQ(merged->GetEventCount(), std::int64_t(n));
    EXPECT_EQ(merged->GetEnd(), std::int64_t(n));
    ExpectNearReference(*merged, run);
    EXPECT_EQ(reduce(cut, seed)->Pack(), merged->Pack());
  }
}

TEST(TallyArray, MergeRefusalsReportOnceAndChangeNothing) {
  const Tally run = MakeRun(Kind::kSparseTail, 6, 300, 19);
  auto a = Fed(run, 0, 100);
  auto later = Fed(run, 200, 300);
  a->Merge(*later);  // ids [0, 100) and [200, 300)
  const Bytes before = a->Pack();
  KxTallyArray other(7);
  KxTallyArray thread(6, KxTesterClock::ThreadCpu, 100);
  struct Case {
    const char* name;
    const KxTallyArray* other;
    const char* message;
  };
  auto middle = Fed(run, 150, 250);  // overlaps the second range only
  auto touching = Fed(run, 99, 101);
  const Case cases[] = {
      {"itself", a.get(), "Cannot merge an array into itself !"},
      {"sizes", &other, "Cannot merge arrays of different sizes !"},
      {"clocks", &thread, "Cannot merge arrays of different clocks !"},
      {"overlap", middle.get(), "Cannot merge overlapping event ranges !"},
      {"one shared id", touching.get(), "Cannot merge overlapping event ranges !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kxtest::ReportRecorder rec;
    a->Merge(*c.other);
    EXPECT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec.count("KxTallyArray::Merge", "InvalidCall", c.message), 1u);
    EXPECT_EQ(a->Pack(), before);
  }
  // The gap itself merges, and the ranges join into one: [0, 300), packed as
  // one range.
  kxtest::ReportRecorder rec;
  a->Merge(*Fed(run, 100, 200));
  EXPECT_EQ(rec.size(), 0u);
  EXPECT_EQ(a->Pack().size(), Fed(run, 0, 300)->Pack().size());
  ExpectNearReference(*a, run);
}

TEST(TallyArray, ThreadsMergeTheirArraysToTheSerialFigures) {
  const std::size_t n = 4000;
  const Tally run = MakeRun(Kind::kSigned, 16, n, 23);
  std::vector<std::unique_ptr<KxTallyArray>> parts(4);
  std::vector<std::thread> workers;
  for (std::size_t w = 0; w < 4; ++w)
    workers.emplace_back([&, w] { parts[w] = Fed(run, n * w / 4, n * (w + 1) / 4); });
  for (std::thread& t : workers) t.join();
  for (std::size_t w = 1; w < 4; ++w) parts[0]->Merge(*parts[w]);
  ExpectNearReference(*parts[0], run);
}

TEST(TallyArray, CpuClocksAddTheirTimesOnMerge) {
  KxTallyArray a(3, KxTesterClock::ThreadCpu);
  KxTallyArray b(3, KxTesterClock::ThreadCpu, 2000);
  for (int e = 0; e < 2000; ++e) {
    a.Score(e % 3, 1.0 + e % 7);
    a.EndEvent();
    b.Score(e % 2, 1.0);
    b.EndEvent();
  }
  const double ta = a.GetTime();
  const double tb = b.GetTime();
  EXPECT_GE(ta, 0.0);
  a.Merge(b);
  EXPECT_EQ(a.GetTime(), ta + tb);
  EXPECT_EQ(a.GetClock(), KxTesterClock::ThreadCpu);
  EXPECT_EQ(a.GetFOM(0), 1.0 / (a.GetR(0) * a.GetR(0)) / a.GetTime());
}

TEST(TallyArray, PackRoundTripsDenseAndSparse) {
  const Tally run = MakeRun(Kind::kSparseTail, 50, 400, 29);
  struct Case {
    const char* name;
    std::int64_t bins;
    std::size_t events;  // events fed; few events leave most bins empty
  };
  for (const Case& c : {Case{"dense", 50, 400}, Case{"sparse", 50, 3}}) {
    SCOPED_TRACE(c.name);
    KxTallyArray a(c.bins, kEvents, 10);
    Feed(a, run, 0, c.events);
    a.Score(1, 2.0);  // an open event: not packed, and dropped by Unpack
    const Bytes bytes = a.Pack();
    const bool sparse = c.events < 10;
    EXPECT_EQ(bytes[8], sparse ? 1 : 0);
    if (sparse)
      EXPECT_LT(bytes.size(), a.GetMaxPackedSize());
    else
      EXPECT_EQ(bytes.size(), a.GetMaxPackedSize());
    KxTallyArray b(c.bins, KxTesterClock::ProcessCpu);
    b.Score(3, 1.0);
    ASSERT_TRUE(b.Unpack(bytes));
    EXPECT_EQ(b.GetTouchedCount(), 0u);
    EXPECT_EQ(b.GetClock(), kEvents);
    EXPECT_EQ(b.GetEnd(), std::int64_t(10 + c.events));
    EXPECT_EQ(b.Pack(), bytes);
    a.EndEvent();
    b.Score(1, 2.0);
    b.EndEvent();
    ExpectSameFigures(a, b);
  }
}

TEST(TallyArray, HostileBuffersAreRefusedAndChangeNothing) {
  const Tally run = MakeRun(Kind::kSparseTail, 4, 200, 31);
  const Bytes good = Fed(run, 0, 200)->Pack();  // dense: 4 bins, 1 range
  ASSERT_EQ(good.size(), 64u + 16u + 4u * 40u + 4u);
  KxTallyArray sparseOne(40);
  sparseOne.Score(5, 1.0);
  sparseOne.EndEvent();
  sparseOne.Score(9, 2.0);
  sparseOne.Score(7, 3.0);
  sparseOne.EndEvent();
  // Offsets: dense, bin 0 at 80 (k, mean, d2, d3, d4); sparse, the count at
  // 80, entries of 48 bytes (index, k, mean, d2, d3, d4) at 88, 136, 184.
  const Bytes sparse = sparseOne.Pack();  // bins 5, 7, 9
  ASSERT_EQ(sparse[8], 1);
  struct Case {
    const char* name;
    bool isSparse;
    void (*patch)(Bytes&);
    bool reseal;
    const char* message;
  };
  const Case cases[] = {
      {"truncated", false, [](Bytes& b) { b.resize(b.size() - 1); }, true, "Bad buffer size !"},
      {"too short", false, [](Bytes& b) { b.resize(20); }, false, "Bad buffer size !"},
      {"magic", false, [](Bytes& b) { b[0] = 'Y'; }, true, "Bad magic number !"},
      {"version", false, [](Bytes& b) { b[4] = 2; }, true, "Unsupported version !"},
      {"flipped bit", false, [](Bytes& b) { b[89] ^= 4; }, false, "Bad checksum !"},
      {"form", false, [](Bytes& b) { b[8] = 2; }, true, "Bad form !"},
      {"clock", false, [](Bytes& b) { b[12] = 3; }, true, "Bad clock !"},
      {"bin count", false, [](Bytes& b) { Put<std::uint64_t>(b, 16, 5); }, true,
       "Different bin count !"},
      {"count past 2^62", false, [](Bytes& b) { Put<std::uint64_t>(b, 24, 1ull << 63); }, true,
       "Bad counts !"},
      {"time of EventCount", false, [](Bytes& b) { Put<double>(b, 48, 199.0); }, true,
       "Bad counts !"},
      {"range count", false, [](Bytes& b) { Put<std::uint64_t>(b, 56, 2); }, true,
       "Bad buffer size !"},
      {"range short of n", false, [](Bytes& b) { Put<std::uint64_t>(b, 72, 199); }, true,
       "Bad event ranges !"},
      {"range past end", false,
       [](Bytes& b) {
         Put<std::uint64_t>(b, 64, 1);
         Put<std::uint64_t>(b, 72, 201);
       },
       true, "Bad event ranges !"},
      {"range with bit 63", false, [](Bytes& b) { Put<std::uint64_t>(b, 64, 1ull << 63); }, true,
       "Bad event ranges !"},
      {"k above n", false, [](Bytes& b) { Put<std::uint64_t>(b, 80, 201); }, true, "Bad bins !"},
      {"negative d2", false, [](Bytes& b) { Put<double>(b, 96, -1.0); }, true, "Bad bins !"},
      {"NaN mean", false,
       [](Bytes& b) { Put<double>(b, 88, std::numeric_limits<double>::quiet_NaN()); }, true,
       "Bad bins !"},
      {"d4 beyond any totals", false, [](Bytes& b) { Put<double>(b, 112, 1e300); }, true,
       "Bad bins !"},
      {"empty bin holding a mean", true, [](Bytes& b) { Put<std::uint64_t>(b, 96, 0); }, true,
       "Bad bins !"},
      {"one score with a spread", true, [](Bytes& b) { Put<double>(b, 112, 1.0); }, true,
       "Bad bins !"},
      {"sparse out of order", true, [](Bytes& b) { Put<std::uint64_t>(b, 136, 5); }, true,
       "Bad bins !"},
      {"sparse index past the bins", true, [](Bytes& b) { Put<std::uint64_t>(b, 184, 40); }, true,
       "Bad bins !"},
      {"sparse count", true, [](Bytes& b) { Put<std::uint64_t>(b, 80, 2); }, true,
       "Bad buffer size !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bad = c.isSparse ? sparse : good;
    c.patch(bad);
    if (c.reseal) Reseal(bad);
    KxTallyArray target(c.isSparse ? 40 : 4);
    Feed(target, MakeRun(Kind::kSigned, target.GetBinCount(), 30, 37), 0, 30);
    const Bytes before = target.Pack();
    kxtest::ReportRecorder rec;
    EXPECT_FALSE(target.Unpack(bad));
    EXPECT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec.count("KxTallyArray::Unpack", "InvalidCall", c.message), 1u);
    EXPECT_EQ(target.Pack(), before);
  }
  kxtest::ReportRecorder rec;
  KxTallyArray four(4);
  EXPECT_TRUE(four.Unpack(good));
  KxTallyArray forty(40);
  EXPECT_TRUE(forty.Unpack(sparse));
  EXPECT_EQ(rec.size(), 0u);
}

TEST(TallyArray, BadScoresAreReportedAloneAndTheEventKept) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::int64_t bin;
    double x;
    const char* message;
  };
  const Case cases[] = {
      {"negative bin", -1, 1.0, "Bin out of range !"},
      {"bin past the end", 3, 1.0, "Bin out of range !"},
      {"NaN", 1, std::numeric_limits<double>::quiet_NaN(), "Score out of range !"},
      {"+inf", 1, inf, "Score out of range !"},
      {"-inf", 0, -inf, "Score out of range !"},
      {"beyond 2^200", 2, 0x1p201, "Score out of range !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KxTallyArray bad(3);
    KxTallyArray clean(3);
    for (int e = 0; e < 50; ++e) {
      for (KxTallyArray* a : {&bad, &clean}) {
        a->Score(0, 1.0 + e % 3);
        if (a == &bad && e % 10 == 4) {
          kxtest::ReportRecorder rec;
          a->Score(c.bin, c.x);
          EXPECT_EQ(rec.size(), 1u);
          EXPECT_EQ(rec.count("KxTallyArray::Score", "InvalidCall", c.message), 1u);
        }
        a->Score(1, 0.5 * (e % 4));
        a->Score(0, 2.0);
        a->EndEvent();
      }
    }
    EXPECT_EQ(bad.GetRejectedCount(), 5);
    ExpectSameFigures(bad, clean);
  }
  // Totals that pass the limit only when summed: left out at EndEvent, the
  // other bins of the event kept.
  KxTallyArray a(2);
  KxTallyArray clean(2);
  kxtest::ReportRecorder rec;
  for (KxTallyArray* t : {&a, &clean}) {
    t->Score(1, 4.0);
    if (t == &a) {
      t->Score(0, 0x1p200);
      t->Score(0, 0x1p200);
    }
    t->EndEvent();
  }
  EXPECT_EQ(rec.count("KxTallyArray::EndEvent", "InvalidCall", "Event total out of range !"), 1u);
  EXPECT_EQ(a.GetScoringEvents(0), 0);
  ExpectSameFigures(a, clean);
  // Totals at the limit keep finite sums: +-2^200 in turn, mean 0, variance
  // 2^400 n / (n - 1), VOV = n a^4 / (n a^2)^2 - 1 / n = 0.
  KxTallyArray big(1);
  for (int e = 0; e < 100; ++e) {
    big.Score(0, e % 2 ? 0x1p200 : -0x1p200);
    big.EndEvent();
  }
  EXPECT_NEAR(big.GetVariance(0), 0x1p400 * 100 / 99, 400 * eps * 0x1p400);
  EXPECT_NEAR(big.GetVOV(0), 0.0, 400 * eps);
}

TEST(TallyArray, BadArgumentsOutOfRangeBinsAndMoves) {
  {
    kxtest::ReportRecorder rec;
    KxTallyArray none(-5);
    EXPECT_EQ(none.GetBinCount(), 0);
    KxTallyArray early(4, kEvents, -1);
    EXPECT_EQ(early.GetEnd(), 0);
    KxTallyArray late(4, kEvents, (std::int64_t(1) << 62) + 1);
    EXPECT_EQ(late.GetEnd(), 0);
    EXPECT_EQ(rec.count("KxTallyArray", "InvalidCall", "Bad bin count !"), 1u);
    EXPECT_EQ(rec.count("KxTallyArray", "InvalidCall", "First event out of range !"), 2u);
    EXPECT_TRUE(std::isnan(early.GetR(4)));
    EXPECT_EQ(early.GetScoringEvents(-1), 0);
    EXPECT_EQ(rec.count("KxTallyArray::Get", "InvalidCall", "Bin out of range !"), 2u);
    EXPECT_EQ(rec.size(), 5u);
  }
  // The last id: one event at 2^62 - 1, then the overflow is refused.
  {
    KxTallyArray last(2, kEvents, (std::int64_t(1) << 62) - 1);
    last.Score(0, 1.0);
    last.EndEvent();
    kxtest::ReportRecorder rec;
    last.Score(1, 1.0);
    last.EndEvent();
    EXPECT_EQ(rec.count("KxTallyArray::EndEvent", "InvalidCall", "Event id overflow !"), 1u);
    EXPECT_EQ(last.GetEventCount(), 1);
    EXPECT_EQ(last.GetTouchedCount(), 0u);
    EXPECT_EQ(last.GetScoringEvents(1), 0);
  }
  // Moves take the open event; the moved-from array is empty and usable.
  const Tally run = MakeRun(Kind::kSparseTail, 5, 100, 41);
  KxTallyArray a(5);
  Feed(a, run, 0, 99);
  a.Score(2, 3.0);
  KxTallyArray b(std::move(a));
  EXPECT_EQ(a.GetBinCount(), 0);
  EXPECT_EQ(a.GetEventCount(), 0);
  EXPECT_EQ(a.GetClock(), kEvents);
  EXPECT_LT(a.GetStateSize(), 256u);
  {
    kxtest::ReportRecorder rec;
    a.Score(0, 1.0);
    a.EndEvent();
    EXPECT_EQ(rec.size(), 1u);
    EXPECT_EQ(a.GetEventCount(), 1);
  }
  EXPECT_EQ(b.GetTouchedCount(), 1u);
  KxTallyArray c(1);
  c = std::move(b);
  KxTallyArray& same = c;
  c = std::move(same);  // self-assignment: nothing happens
  c.EndEvent();
  KxTallyArray d(5);
  Feed(d, run, 0, 99);
  d.Score(2, 3.0);
  d.EndEvent();
  ExpectSameFigures(c, d);
  EXPECT_GE(c.GetStateSize(), std::size_t(5 * 48));
}

TEST(TallyArray, SummaryForConvergenceTriggers) {
  // Bin 0 scores every event (small R), bin 1 a few events, bin 2 never.
  KxTallyArray a(3);
  {
    const KxTallySummary s = a.GetSummary();
    EXPECT_EQ(s.scoringBins, 0);
    EXPECT_TRUE(std::isnan(s.largestR));
    EXPECT_EQ(s.largestRBin, -1);
    EXPECT_EQ(s.convergedFraction, 0.0);
  }
  a.Score(1, 1.0);
  a.EndEvent();  // one event: every R is NaN
  EXPECT_TRUE(std::isnan(a.GetSummary().largestR));
  for (int e = 1; e < 400; ++e) {
    a.Score(0, 1.0 + 0.1 * (e % 5));
    if (e % 50 == 0) a.Score(1, 1.0);
    a.EndEvent();
  }
  const KxTallySummary s = a.GetSummary(0.05);
  EXPECT_EQ(s.scoringBins, 2);
  EXPECT_EQ(s.largestRBin, 1);
  EXPECT_EQ(s.largestR, a.GetR(1));
  ASSERT_LT(a.GetR(0), 0.05);
  ASSERT_LT(a.GetVOV(0), 0.1);
  ASSERT_GT(a.GetR(1), 0.05);
  EXPECT_EQ(s.convergedFraction, 0.5);
  EXPECT_EQ(a.GetSummary(1.0).convergedFraction, a.GetVOV(1) < 0.1 ? 1.0 : 0.5);
  EXPECT_EQ(a.GetSummary(std::numeric_limits<double>::quiet_NaN()).convergedFraction, 0.0);
}
