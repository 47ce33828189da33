// The tally array against the memory-bound floor: Score into a random bin of
// 10^6 next to a plain sum[bin] += x, EndEvent per touched bin next to a plain
// four-power update of that bin, the state per bin, Pack; accuracy at 10^7
// events against a two-pass __float128 reference (serial, merged in random
// trees, 4 threads); and the scale run of 10^6 bins x 10^7 events with 5 % of
// the bins touched per event (BM_ScaleRun, only when asked for by name:
// --benchmark_filter=ScaleRun, and --scale_events=N to shorten it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "KxTallyArray.hh"

namespace {

constexpr double kEps = 0x1p-52;

std::uint64_t Mix(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15u;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}
double Uniform(std::uint64_t key) {
  return (double(Mix(key) >> 11) + 0.5) * 0x1.0p-53;
}

// Random bins and scores, generated once, read in order by the loops.
struct Hits {
  std::vector<std::int64_t> bin;
  std::vector<double> x;
};
Hits MakeHits(std::int64_t bins, std::size_t count, std::uint64_t seed) {
  Hits h;
  h.bin.resize(count);
  h.x.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    h.bin[i] = std::int64_t(Mix(seed + 2 * i) % std::uint64_t(bins));
    h.x[i] = Uniform(seed + 2 * i + 1);
  }
  return h;
}

constexpr std::int64_t kBins = 1000000;
constexpr std::size_t kTouched = 50000;  // 5 % of the bins per event

void BM_PlainSum(benchmark::State& state) {
  const Hits h = MakeHits(kBins, kTouched, 1);
  std::vector<double> sum(kBins, 0.0);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kTouched; ++i) sum[std::size_t(h.bin[i])] += h.x[i];
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(kTouched));
}
BENCHMARK(BM_PlainSum);

// One event of 5 x 10^4 scores into random bins; EndEvent outside the timing.
void BM_Score(benchmark::State& state) {
  const Hits h = MakeHits(kBins, kTouched, 1);
  KxTallyArray a(kBins);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kTouched; ++i) a.Score(h.bin[i], h.x[i]);
    benchmark::ClobberMemory();
    state.PauseTiming();
    a.EndEvent();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(kTouched));
  state.counters["bytes_per_bin"] = double(a.GetStateSize()) / double(kBins);
}
BENCHMARK(BM_Score);

// The floor of EndEvent: t, t^2, t^3, t^4 added to four sums of each touched
// bin (32 bytes a bin), the totals read in order from a list.
void BM_PlainFourPowers(benchmark::State& state) {
  const Hits h = MakeHits(kBins, kTouched, 1);
  std::vector<double> s(4 * std::size_t(kBins), 0.0);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kTouched; ++i) {
      const double t = h.x[i];
      const double t2 = t * t;
      double* p = &s[4 * std::size_t(h.bin[i])];
      p[0] += t;
      p[1] += t2;
      p[2] += t2 * t;
      p[3] += t2 * t2;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(kTouched));
}
BENCHMARK(BM_PlainFourPowers);

// EndEvent of an event that touched 5 x 10^4 random bins; the scoring outside
// the timing.
void BM_EndEvent(benchmark::State& state) {
  const Hits h = MakeHits(kBins, kTouched, 1);
  KxTallyArray a(kBins);
  std::size_t touched = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t i = 0; i < kTouched; ++i) a.Score(h.bin[i], h.x[i]);
    touched += a.GetTouchedCount();
    state.ResumeTiming();
    a.EndEvent();
  }
  state.SetItemsProcessed(std::int64_t(touched));
}
BENCHMARK(BM_EndEvent);

// An event with no score: one call.
void BM_EmptyEvent(benchmark::State& state) {
  KxTallyArray a(kBins);
  for (auto _ : state) a.EndEvent();
  state.SetItemsProcessed(std::int64_t(state.iterations()));
}
BENCHMARK(BM_EmptyEvent);

void BM_Pack(benchmark::State& state) {
  const std::int64_t scored = state.range(0);
  KxTallyArray a(kBins);
  const Hits h = MakeHits(kBins, std::size_t(scored), 3);
  for (int e = 0; e < 4; ++e) {
    for (std::size_t i = 0; i < h.bin.size(); ++i) a.Score(h.bin[i], h.x[i]);
    a.EndEvent();
  }
  std::size_t size = 0;
  for (auto _ : state) {
    const std::vector<unsigned char> bytes = a.Pack();
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = double(size);
  state.counters["dense_bytes"] = double(a.GetMaxPackedSize());
}
BENCHMARK(BM_Pack)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// ---- Accuracy at 10^7 events against a two-pass __float128 reference ----

__extension__ typedef __float128 Quad;

// Bins of different kinds. The per-event total of bin b in event e is a
// function of (e, b) alone, so both passes of the reference and every share
// of a run regenerate it.
constexpr int kKinds = 4;
const char* const kKindName[kKinds] = {"sparse heavy tail", "dense Pareto", "narrow (kappa 3e5)",
                                       "signed"};
double Total(std::uint64_t e, int b) {
  const double u = Uniform(4 * e + std::uint64_t(b));
  const double v = Uniform(~(4 * e + std::uint64_t(b)));
  switch (b) {
    case 0:  // 5 % scoring, Pareto tail of index 2.5
      return u < 0.05 ? 1.0 / std::pow(v, 0.4) : 0.0;
    case 1:  // every event, Pareto tail of index 4
      return 1.0 / std::pow(u, 0.25);
    case 2:  // every event, 1000 +- 0.003
      return 1000.0 + 0.01 * u;
    default:  // 30 % scoring, either sign
      return u < 0.3 ? v - 0.4 : 0.0;
  }
}

void Feed(KxTallyArray& a, std::uint64_t lo, std::uint64_t hi) {
  for (std::uint64_t e = lo; e < hi; ++e) {
    for (int b = 0; b < kKinds; ++b) {
      // Two contributions per total, as a track crossing a bin in two steps.
      const double t = Total(e, b);
      if (t != 0.0) {
        a.Score(b, 0.5 * t);
        a.Score(b, 0.5 * t);
      }
    }
    a.EndEvent();
  }
}

struct Exact {
  double mean, r, vov;
};
Exact TwoPass(std::uint64_t n, int b) {
  Quad s = 0;
  for (std::uint64_t e = 0; e < n; ++e) s += Quad(Total(e, b));
  const Quad mean = s / Quad(double(n));
  Quad d2 = 0, d4 = 0;
  for (std::uint64_t e = 0; e < n; ++e) {
    const Quad d = Quad(Total(e, b)) - mean;
    const Quad dd = d * d;
    d2 += dd;
    d4 += dd * dd;
  }
  const long double nn = (long double)n;
  const long double var = (long double)d2 / (nn - 1);
  const long double m = (long double)mean;
  return {double(m), double(std::sqrt(var) / m / std::sqrt(nn)),
          double((long double)(d4 / (d2 * d2)) - 1 / nn)};
}

// Largest relative error of mean, R and VOV over the bins, in units of n eps.
double WorstError(const KxTallyArray& a, const std::vector<Exact>& ref, double n, int only = -1) {
  double worst = 0.0;
  for (int b = 0; b < kKinds; ++b) {
    if (only >= 0 && b != only) continue;
    worst = std::max({worst, std::fabs(a.GetMean(b) / ref[std::size_t(b)].mean - 1),
                      std::fabs(a.GetR(b) / ref[std::size_t(b)].r - 1),
                      std::fabs(a.GetVOV(b) / ref[std::size_t(b)].vov - 1)});
  }
  return worst / (n * kEps);
}

void BM_Accuracy(benchmark::State& state) {
  const std::uint64_t n = std::uint64_t(state.range(0));
  std::vector<Exact> ref;
  for (int b = 0; b < kKinds; ++b) ref.push_back(TwoPass(n, b));
  for (auto _ : state) {
    KxTallyArray serial(kKinds);
    Feed(serial, 0, n);
    // 16 shares merged in a random tree, twice with the same tree.
    auto tree = [&](std::uint64_t seed) {
      std::vector<std::unique_ptr<KxTallyArray>> parts;
      for (std::uint64_t w = 0; w < 16; ++w) {
        parts.push_back(std::make_unique<KxTallyArray>(kKinds, KxTesterClock::EventCount,
                                                       std::int64_t(n * w / 16)));
        Feed(*parts.back(), n * w / 16, n * (w + 1) / 16);
      }
      std::mt19937_64 g(seed);
      while (parts.size() > 1) {
        const std::size_t i = g() % parts.size();
        std::size_t j = g() % (parts.size() - 1);
        if (j >= i) ++j;
        parts[i]->Merge(*parts[j]);
        parts.erase(parts.begin() + std::ptrdiff_t(j));
      }
      return std::move(parts[0]);
    };
    const auto merged = tree(5);
    const bool sameBits = merged->Pack() == tree(5)->Pack();
    // 4 threads, each with its own array, merged in order.
    std::vector<std::unique_ptr<KxTallyArray>> parts(4);
    std::vector<std::thread> workers;
    for (std::uint64_t w = 0; w < 4; ++w)
      workers.emplace_back([&, w] {
        parts[w] = std::make_unique<KxTallyArray>(kKinds, KxTesterClock::EventCount,
                                                  std::int64_t(n * w / 4));
        Feed(*parts[w], n * w / 4, n * (w + 1) / 4);
      });
    for (std::thread& t : workers) t.join();
    for (std::size_t w = 1; w < 4; ++w) parts[0]->Merge(*parts[w]);

    const double nn = double(n);
    for (int b = 0; b < kKinds; ++b)
      state.counters[std::string("serial_") + std::to_string(b)] = WorstError(serial, ref, nn, b);
    state.counters["serial_worst"] = WorstError(serial, ref, nn);
    state.counters["tree_worst"] = WorstError(*merged, ref, nn);
    state.counters["threads_worst"] = WorstError(*parts[0], ref, nn);
    state.counters["same_tree_same_bits"] = sameBits ? 1 : 0;
  }
  state.SetLabel("errors in units of n eps; bins: 0 " + std::string(kKindName[0]) + ", 1 " +
                 kKindName[1] + ", 2 " + kKindName[2] + ", 3 " + kKindName[3]);
}
BENCHMARK(BM_Accuracy)->Arg(10000000)->Iterations(1)->Unit(benchmark::kSecond);

// ---- The scale run ----

std::uint64_t gScaleEvents = 10000000;

// Event e touches 5 % of the bins, in 5 x 10^4 scores into bins drawn from a
// counter-based generator (repeats within an event are summed).
void ScoreEvent(KxTallyArray& a, std::uint64_t e) {
  const std::uint64_t key = Mix(e) * kTouched;
  for (std::size_t i = 0; i < kTouched; ++i) {
    const std::uint64_t z = Mix(key + i);
    a.Score(std::int64_t(z % std::uint64_t(kBins)), double(z >> 40) * 0x1p-24 + 0.5);
  }
}

void BM_ScaleRun(benchmark::State& state) {
  const std::uint64_t n = gScaleEvents;
  for (auto _ : state) {
    KxTallyArray serial(kBins);
    for (std::uint64_t e = 0; e < n; ++e) {
      ScoreEvent(serial, e);
      serial.EndEvent();
    }
    state.counters["bytes_per_bin"] = double(serial.GetStateSize()) / double(kBins);
    const KxTallySummary s = serial.GetSummary(0.05);
    state.counters["largest_R"] = s.largestR;
    state.counters["converged_fraction"] = s.convergedFraction;
    // 4 threads, each its own array of a quarter of the events, merged.
    std::vector<std::unique_ptr<KxTallyArray>> parts(4);
    std::vector<std::thread> workers;
    for (std::uint64_t w = 0; w < 4; ++w)
      workers.emplace_back([&, w] {
        parts[w] = std::make_unique<KxTallyArray>(kBins, KxTesterClock::EventCount,
                                                  std::int64_t(n * w / 4));
        for (std::uint64_t e = n * w / 4; e < n * (w + 1) / 4; ++e) {
          ScoreEvent(*parts[w], e);
          parts[w]->EndEvent();
        }
      });
    for (std::thread& t : workers) t.join();
    for (std::size_t w = 1; w < 4; ++w) parts[0]->Merge(*parts[w]);
    double worst = 0.0;
    for (std::int64_t b = 0; b < kBins; ++b)
      worst = std::max({worst, std::fabs(parts[0]->GetMean(b) / serial.GetMean(b) - 1),
                        std::fabs(parts[0]->GetR(b) / serial.GetR(b) - 1),
                        std::fabs(parts[0]->GetVOV(b) / serial.GetVOV(b) - 1)});
    state.counters["threads_vs_serial_n_eps"] = worst / (double(n) * kEps);
  }
  state.counters["events"] = double(n);
}
BENCHMARK(BM_ScaleRun)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  // --scale_events=N shortens the scale run; without a filter it is left out
  // (it takes hours at 10^7 events).
  bool named = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--scale_events=", 0) == 0) {
      gScaleEvents = std::strtoull(a.c_str() + 15, nullptr, 10);
      continue;
    }
    if (a.rfind("--benchmark_filter=", 0) == 0) named = true;
    args.push_back(argv[i]);
  }
  std::string skip = "--benchmark_filter=-ScaleRun";
  if (!named) args.push_back(&skip[0]);
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
