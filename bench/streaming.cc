// The streaming convergence tester: AddScore next to the clock reading it
// takes, its fixed state and packed size, merge, pack and unpack, a 1000-piece
// reduction in random trees compared byte for byte with one feeder, and a run
// of more than 2^32 events assembled by merging pieces.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "KxConvergenceTester.hh"
#include "KxStreamingConvergenceTester.hh"
#include "KxTimer.hh"

namespace {

using Tester = KxStreamingConvergenceTester;

// Scores of a tally: 70 % zero, the rest with a heavy tail.
double Score(std::uint64_t i) {
  std::uint64_t z = i * 0x9e3779b97f4a7c15u + 1;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  z ^= z >> 31;
  const double u = (double(z >> 11) + 0.5) * 0x1.0p-53;
  return u < 0.7 ? 0.0 : 1.0 / ((u - 0.7) / 0.3 * 0.999 + 0.001);
}

std::unique_ptr<Tester> Feed(std::uint64_t lo, std::uint64_t hi,
                             KxTesterClock clock = KxTesterClock::EventCount) {
  auto t = std::make_unique<Tester>(clock, std::int64_t(lo));
  for (std::uint64_t i = lo; i < hi; ++i) t->AddScore(Score(i));
  return t;
}

// Merges random pairs, on random sides, until one tester is left in t[0].
void ReduceRandomly(std::vector<std::unique_ptr<Tester>>& t, std::mt19937_64& g) {
  while (t.size() > 1) {
    const std::size_t i = g() % t.size();
    std::size_t j = g() % (t.size() - 1);
    if (j >= i) ++j;
    t[i]->Merge(*t[j]);
    t.erase(t.begin() + std::ptrdiff_t(j));
  }
}

// The reading AddScore takes on ProcessCpu: a timer Stop() and two reads.
void BM_ProcessCpuRead(benchmark::State& state) {
  KxTimer timer;
  timer.Start();
  for (auto _ : state) {
    timer.Stop();
    benchmark::DoNotOptimize(timer.GetUserElapsed() + timer.GetSystemElapsed());
  }
}
BENCHMARK(BM_ProcessCpuRead);

// The reading AddScore takes on ThreadCpu.
void BM_ThreadCpuRead(benchmark::State& state) {
  for (auto _ : state) {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    benchmark::DoNotOptimize(ts);
  }
}
BENCHMARK(BM_ThreadCpuRead);

// AddScore on a clock (0 ProcessCpu, 1 ThreadCpu, 2 EventCount), zero scores
// (range(1) = 0) or the tally's scores (1).
void BM_StreamingAddScore(benchmark::State& state) {
  const KxTesterClock clocks[] = {KxTesterClock::ProcessCpu, KxTesterClock::ThreadCpu,
                                  KxTesterClock::EventCount};
  Tester t(clocks[state.range(0)]);
  std::uint64_t i = 0;
  const bool scored = state.range(1) != 0;
  for (auto _ : state) t.AddScore(scored ? Score(i++) : 0.0);
  state.counters["events"] = double(t.GetEventCount());
}
BENCHMARK(BM_StreamingAddScore)->ArgsProduct({{0, 1, 2}, {0, 1}});

// Only non-zero scores, EventCount: the exact power sums and the top list.
void BM_StreamingAddNonZero(benchmark::State& state) {
  Tester t(KxTesterClock::EventCount);
  std::uint64_t i = 0;
  for (auto _ : state) t.AddScore(1.0 + double(i++ & 1023) * 0.37);
  state.counters["events"] = double(t.GetEventCount());
}
BENCHMARK(BM_StreamingAddNonZero);

// The event clock's AddScore against a plain Welford update of the same
// scores, in one run: range(0) 0 Welford, 1 the stored tester, 2 the
// streaming one; range(1) 0 zero scores, 1 non-zero ones (every score, so the
// stored tester's table and the streaming top list see the worst case).
struct Welford {
  double n = 0.0;
  double mean = 0.0;
  double m2 = 0.0;
  void Add(double x) {
    n += 1.0;
    const double d = x - mean;
    mean += d / n;
    m2 += d * (x - mean);
  }
};

void BM_EventClockAddScore(benchmark::State& state) {
  const bool nonZero = state.range(1) != 0;
  std::uint64_t i = 0;
  const auto next = [&i, nonZero] { return nonZero ? 1.0 + double(i++ & 1023) * 0.37 : 0.0; };
  if (state.range(0) == 0) {
    Welford w;
    for (auto _ : state) {
      w.Add(next());
      benchmark::DoNotOptimize(w);
    }
  } else if (state.range(0) == 1) {
    KxConvergenceTester t(KxTesterClock::EventCount);
    for (auto _ : state) t.AddScore(next());
  } else {
    Tester t(KxTesterClock::EventCount);
    for (auto _ : state) t.AddScore(next());
  }
}
BENCHMARK(BM_EventClockAddScore)->ArgsProduct({{0, 1, 2}, {0, 1}})->ArgNames({"who", "nonzero"});

// State and packed size after range(0) events: constant.
void BM_StreamingStateSize(benchmark::State& state) {
  auto t = Feed(0, std::uint64_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(t->Pack());
  state.counters["state_bytes"] = double(t->GetStateSize());
  state.counters["packed_bytes"] = double(t->Pack().size());
}
BENCHMARK(BM_StreamingStateSize)
    ->Arg(1000)
    ->Arg(1000000)
    ->Arg(30000000)
    ->Unit(benchmark::kMicrosecond);

// A merge of two testers of 10^6 events each (the merged one restored every
// iteration outside the timing).
void BM_StreamingMerge(benchmark::State& state) {
  auto a = Feed(0, 1000000);
  auto b = Feed(1000000, 2000000);
  const std::vector<unsigned char> packed = a->Pack();
  Tester t(KxTesterClock::EventCount);
  for (auto _ : state) {
    state.PauseTiming();
    t.Unpack(packed);
    state.ResumeTiming();
    t.Merge(*b);
  }
}
BENCHMARK(BM_StreamingMerge)->Unit(benchmark::kMicrosecond);

void BM_StreamingPack(benchmark::State& state) {
  auto a = Feed(0, 1000000);
  for (auto _ : state) benchmark::DoNotOptimize(a->Pack());
}
BENCHMARK(BM_StreamingPack)->Unit(benchmark::kMicrosecond);

void BM_StreamingUnpack(benchmark::State& state) {
  const std::vector<unsigned char> packed = Feed(0, 1000000)->Pack();
  Tester t(KxTesterClock::EventCount);
  for (auto _ : state) benchmark::DoNotOptimize(t.Unpack(packed));
}
BENCHMARK(BM_StreamingUnpack)->Unit(benchmark::kMicrosecond);

void BM_StreamingCalStat(benchmark::State& state) {
  auto a = Feed(0, 1000000);
  for (auto _ : state) a->calStat();
}
BENCHMARK(BM_StreamingCalStat)->Unit(benchmark::kMicrosecond);

// 1000 pieces of 10^4 events reduced in range(0) random trees (random pairs,
// random sides) and compared with one feeder of the 10^7 events: the counter
// "identical" is the number of trees whose packed state equals the feeder's.
void BM_StreamingReduce1000(benchmark::State& state) {
  const std::uint64_t pieces = 1000;
  const std::uint64_t each = 10000;
  const std::vector<unsigned char> whole = Feed(0, pieces * each)->Pack();
  std::vector<std::vector<unsigned char>> packed;
  for (std::uint64_t p = 0; p < pieces; ++p)
    packed.push_back(Feed(p * each, (p + 1) * each)->Pack());
  std::mt19937_64 g(1000);
  int identical = 0;
  int trees = 0;
  for (auto _ : state) {
    for (int tree = 0; tree < state.range(0); ++tree) {
      std::vector<std::unique_ptr<Tester>> t;
      for (const auto& b : packed) {
        t.push_back(std::make_unique<Tester>(KxTesterClock::EventCount));
        t.back()->Unpack(b);
      }
      ReduceRandomly(t, g);
      identical += t[0]->Pack() == whole;
      ++trees;
    }
  }
  state.counters["trees"] = trees;
  state.counters["identical"] = identical;
}
BENCHMARK(BM_StreamingReduce1000)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

// 2^12 copies of a piece of 2^20 events merged in a random tree: 2^32 events
// in one state (the copies share ids: a count and sums test, not a run). The
// counters give the count and whether the mean is the piece's, bit for bit.
void BM_StreamingPast2To32(benchmark::State& state) {
  auto piece = Feed(0, std::uint64_t(1) << 20);
  const double mean = piece->GetMean();
  const std::vector<unsigned char> packed = piece->Pack();
  std::mt19937_64 g(32);
  std::int64_t events = 0;
  bool same = false;
  for (auto _ : state) {
    std::vector<std::unique_ptr<Tester>> t;
    for (int c = 0; c < 4096; ++c) {
      t.push_back(std::make_unique<Tester>(KxTesterClock::EventCount));
      t.back()->Unpack(packed);
    }
    ReduceRandomly(t, g);
    events = t[0]->GetEventCount();
    same = t[0]->GetMean() == mean;
  }
  state.counters["events"] = double(events);
  state.counters["mean_identical"] = same;
}
BENCHMARK(BM_StreamingPast2To32)->Iterations(1)->Unit(benchmark::kMillisecond);

// Units in the last place between two doubles of one sign.
double Ulps(double a, double b) {
  std::int64_t x;
  std::int64_t y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return std::fabs(double(x - y));
}

// Agreement with the stored tester on the same range(0) events (EventCount):
// the distance of each figure in ulp, and whether the slopes are equal bits.
void BM_StreamingAgreement(benchmark::State& state) {
  const std::uint64_t n = std::uint64_t(state.range(0));
  KxConvergenceTester stored(KxTesterClock::EventCount);
  Tester streaming(KxTesterClock::EventCount);
  for (std::uint64_t i = 0; i < n; ++i) {
    stored.AddScore(Score(i));
    streaming.AddScore(Score(i));
  }
  for (auto _ : state) {
    stored.calStat();
    streaming.calStat();
  }
  state.counters["mean"] = Ulps(stored.GetMean(), streaming.GetMean());
  state.counters["var"] = Ulps(stored.GetVariance(), streaming.GetVariance());
  state.counters["R"] = Ulps(stored.GetR(), streaming.GetR());
  state.counters["VOV"] = Ulps(stored.GetVOV(), streaming.GetVOV());
  state.counters["SHIFT"] = Ulps(stored.GetShift(), streaming.GetShift());
  state.counters["FOM"] = Ulps(stored.GetFOM(), streaming.GetFOM());
  state.counters["aff_R"] = Ulps(stored.GetAffectedR(), streaming.GetAffectedR());
  state.counters["slope_equal"] = stored.GetSlope() == streaming.GetSlope();
}
BENCHMARK(BM_StreamingAgreement)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
