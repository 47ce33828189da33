// Cost of the convergence tester's AddScore on each clock next to the reading
// that clock takes, its resident memory per event, the cost of calStat per
// non-zero score and of one tail fit, and of packing, unpacking and merging a
// tester.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "KxConvergenceTester.hh"
#include "KxStatDouble.hh"
#include "KxTimer.hh"

namespace {

// Positive scores from a 31-bit linear congruential generator, cycled.
std::vector<double> Scores(std::size_t count) {
  std::vector<double> v(count);
  std::uint64_t s = 12345;
  for (double& x : v) {
    s = (s * 1103515245u + 12345u) % (1u << 31);
    x = 1.0 + double(s % 1000000) / 1000.0;
  }
  return v;
}

// A clock that costs nothing, for the benchmarks that measure memory or
// calStat rather than the reading itself.
KxTimerReading FreeClock() {
  static double tick = 0.0;
  tick += 1e-6;
  return {tick, 0.0, tick};
}

// Peak resident set size of the process so far, in bytes.
double PeakResidentBytes() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return 1024.0 * double(ru.ru_maxrss);
}

// Resident set size of the process, in bytes.
double ResidentBytes() {
  long pages = 0;
  long resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0.0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return double(resident) * double(sysconf(_SC_PAGESIZE));
}

}  // namespace

// The floor: one Stop() and the two reads the tester makes per score.
static void BM_TimerStopAndReads(benchmark::State& state) {
  KxTimer timer;
  timer.Start();
  for (auto _ : state) {
    timer.Stop();
    const double system = timer.GetSystemElapsed();
    const double user = timer.GetUserElapsed();
    benchmark::DoNotOptimize(user + system);
  }
}
BENCHMARK(BM_TimerStopAndReads);

// Argument 1: the real clock; 0: the free clock, which leaves the tester's
// own work (the non-zero increment is too small to see under the reading).
static void BM_AddScoreZero(benchmark::State& state) {
  const KxTimerClock previous = state.range(0) ? nullptr : KxTimer::SetClock(&FreeClock);
  {
    KxConvergenceTester tester;
    for (auto _ : state) tester.AddScore(0.0);
  }
  if (previous != nullptr) KxTimer::SetClock(previous);
}
BENCHMARK(BM_AddScoreZero)->Arg(1)->Arg(0);

static void BM_AddScoreNonZero(benchmark::State& state) {
  const std::vector<double> scores = Scores(4096);
  const KxTimerClock previous = state.range(0) ? nullptr : KxTimer::SetClock(&FreeClock);
  {
    KxConvergenceTester tester;
    std::size_t i = 0;
    for (auto _ : state) {
      tester.AddScore(scores[i]);
      i = (i + 1) & 4095;
    }
  }
  if (previous != nullptr) KxTimer::SetClock(previous);
}
BENCHMARK(BM_AddScoreNonZero)->Arg(1)->Arg(0);

// The floor of ThreadCpu: one read of the calling thread's CPU time as the
// tester takes it, getrusage(RUSAGE_THREAD); and the thread's CPU-time clock,
// the other way to read it.
static void BM_ThreadCpuRead(benchmark::State& state) {
  for (auto _ : state) {
    rusage ru{};
    getrusage(RUSAGE_THREAD, &ru);
    benchmark::DoNotOptimize((double(ru.ru_utime.tv_sec) + 1e-6 * double(ru.ru_utime.tv_usec)) +
                             (double(ru.ru_stime.tv_sec) + 1e-6 * double(ru.ru_stime.tv_usec)));
  }
}
BENCHMARK(BM_ThreadCpuRead);

static void BM_ThreadCpuClock(benchmark::State& state) {
  for (auto _ : state) {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    benchmark::DoNotOptimize(double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec));
  }
}
BENCHMARK(BM_ThreadCpuClock);

// AddScore on ThreadCpu, EventCount and a caller's clock (a monotonic clock
// read); argument 1: non-zero scores, 0: zero scores.
template <int Clock>
static void BM_AddScoreOn(benchmark::State& state) {
  const std::vector<double> scores = Scores(4096);
  const bool nonZero = state.range(0) != 0;
  std::unique_ptr<KxConvergenceTester> tester;
  if (Clock == 3) {
    tester = std::make_unique<KxConvergenceTester>([] {
      timespec ts{};
      clock_gettime(CLOCK_MONOTONIC, &ts);
      return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
    });
  } else {
    tester = std::make_unique<KxConvergenceTester>(KxTesterClock(Clock));
  }
  std::size_t i = 0;
  for (auto _ : state) {
    tester->AddScore(nonZero ? scores[i] : 0.0);
    i = (i + 1) & 4095;
  }
}
BENCHMARK_TEMPLATE(BM_AddScoreOn, int(KxTesterClock::ThreadCpu))->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_AddScoreOn, int(KxTesterClock::EventCount))->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_AddScoreOn, 3)->Arg(0)->Arg(1);

// EventCount: resident bytes per non-zero score (10^7 events, every other one
// non-zero) and per zero score (10^7 zero scores). Run each alone.
static void BM_ResidentMemoryEventCount(benchmark::State& state) {
  const int events = int(state.range(0));
  const bool mixed = state.range(1) != 0;
  const std::vector<double> scores = Scores(4096);
  double perScore = 0.0;
  for (auto _ : state) {
    const double before = ResidentBytes();
    KxConvergenceTester tester(KxTesterClock::EventCount);
    for (int e = 0; e < events; ++e) tester.AddScore(mixed && e % 2 ? scores[e & 4095] : 0.0);
    const double counted = mixed ? events / 2 : events;
    perScore = (ResidentBytes() - before) / counted;
  }
  state.counters[mixed ? "bytes_per_nonzero_score" : "bytes_per_zero_score"] = perScore;
}
BENCHMARK(BM_ResidentMemoryEventCount)
    ->Args({10000000, 1})
    ->Args({10000000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// 10^7 events, every other one non-zero: resident bytes per event with the
// tester alive, container slack included. The peak (array growth copies
// included) is meaningful only when the benchmark runs alone in its process.
static void BM_ResidentMemory(benchmark::State& state) {
  const int events = int(state.range(0));
  const std::vector<double> scores = Scores(4096);
  const KxTimerClock previous = KxTimer::SetClock(&FreeClock);
  double perEvent = 0.0;
  double peakPerEvent = 0.0;
  for (auto _ : state) {
    const double before = ResidentBytes();
    KxConvergenceTester tester;
    for (int e = 0; e < events; ++e) tester.AddScore(e % 2 ? scores[e & 4095] : 0.0);
    perEvent = (ResidentBytes() - before) / events;
    peakPerEvent = (PeakResidentBytes() - before) / events;
  }
  KxTimer::SetClock(previous);
  state.counters["bytes_per_event"] = perEvent;
  state.counters["peak_bytes_per_event"] = peakPerEvent;
}
BENCHMARK(BM_ResidentMemory)->Arg(10000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same events kept in an ordered map and an array of times, for scale.
static void BM_ResidentMemoryMapModel(benchmark::State& state) {
  const int events = int(state.range(0));
  const std::vector<double> scores = Scores(4096);
  double perEvent = 0.0;
  double peakPerEvent = 0.0;
  for (auto _ : state) {
    const double before = ResidentBytes();
    std::map<int, double> byEvent;
    std::vector<double> times{0.0};
    for (int e = 0; e < events; ++e) {
      times.push_back(double(e));
      if (e % 2) byEvent.emplace_hint(byEvent.end(), e, scores[e & 4095]);
    }
    perEvent = (ResidentBytes() - before) / events;
    peakPerEvent = (PeakResidentBytes() - before) / events;
    benchmark::DoNotOptimize(byEvent.size());
  }
  state.counters["bytes_per_event"] = perEvent;
  state.counters["peak_bytes_per_event"] = peakPerEvent;
}
BENCHMARK(BM_ResidentMemoryMapModel)->Arg(10000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// calStat over k non-zero scores: time per score should not grow with k.
static void BM_CalStat(benchmark::State& state) {
  const int k = int(state.range(0));
  const std::vector<double> scores = Scores(4096);
  const KxTimerClock previous = KxTimer::SetClock(&FreeClock);
  KxConvergenceTester tester;
  for (int e = 0; e < k; ++e) tester.AddScore(scores[e & 4095]);
  for (auto _ : state) {
    tester.AddScore(0.0);  // makes the figures stale, as a run would
    tester.calStat();
  }
  KxTimer::SetClock(previous);
  state.counters["time_per_score"] = benchmark::Counter(
      double(k), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CalStat)->Arg(100000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// One tail fit (histogram and two-pass simplex) on 201 top scores at the
// generalised Pareto quantiles of shape k / 100, as calStat runs it from 500
// non-zero scores on.
static void BM_SlopeFit(benchmark::State& state) {
  const double k = double(state.range(0)) / 100.0;
  const int n = 100000;
  const KxTimerClock previous = KxTimer::SetClock(&FreeClock);
  KxConvergenceTester tester;
  for (int e = 0; e < n; ++e) tester.AddScore(0.0);
  std::vector<double> top;
  for (int i = 0; i < 201; ++i) top.push_back((std::pow((i + 0.5) / n, -k) - 1.0) / k);
  for (auto _ : state) tester.calc_slope_fit(top);
  KxTimer::SetClock(previous);
  state.counters["slope"] = tester.GetSlope();
}
BENCHMARK(BM_SlopeFit)->Arg(50)->Arg(25)->Arg(5)->Unit(benchmark::kMicrosecond);

static void BM_StatDoubleFill(benchmark::State& state) {
  const std::vector<double> scores = Scores(4096);
  KxStatDouble stat;
  std::size_t i = 0;
  for (auto _ : state) {
    stat.fill(scores[i], 1.0);
    i = (i + 1) & 4095;
  }
  benchmark::DoNotOptimize(stat.mean());
}
BENCHMARK(BM_StatDoubleFill);

// Pack, unpack and merge of a tester of n events, every other one non-zero
// (the memory benchmark's run): the cost of sending a rank's state and of
// combining it on rank 0.
std::unique_ptr<KxConvergenceTester> FedTester(std::size_t n) {
  const KxTimerClock previous = KxTimer::SetClock(&FreeClock);
  auto tester = std::make_unique<KxConvergenceTester>();
  const std::vector<double> scores = Scores(n / 2);
  for (std::size_t i = 0; i < n; ++i) tester->AddScore(i % 2 ? scores[i / 2] : 0.0);
  KxTimer::SetClock(previous);
  return tester;
}

static void BM_PackTester(benchmark::State& state) {
  const auto tester = FedTester(std::size_t(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::vector<unsigned char> packed = tester->Pack();
    bytes = packed.size();
    benchmark::DoNotOptimize(packed.data());
  }
  state.counters["bytes_per_event"] = double(bytes) / double(state.range(0));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_PackTester)->Arg(10000000)->Unit(benchmark::kMillisecond);

static void BM_UnpackTester(benchmark::State& state) {
  const std::vector<unsigned char> packed = FedTester(std::size_t(state.range(0)))->Pack();
  KxConvergenceTester target;
  for (auto _ : state) benchmark::DoNotOptimize(target.Unpack(packed));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(packed.size()));
}
BENCHMARK(BM_UnpackTester)->Arg(10000000)->Unit(benchmark::kMillisecond);

// Merges the n-event tester into a tester of one event; making and freeing the
// target are not timed.
static void BM_MergeTester(benchmark::State& state) {
  const auto piece = FedTester(std::size_t(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto target = FedTester(1);
    state.ResumeTiming();
    target->Merge(*piece);
    state.PauseTiming();
    target.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MergeTester)->Arg(10000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
