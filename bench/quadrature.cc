// Construction and integration cost of the Gaussian rules.
#include <benchmark/benchmark.h>

#include <cmath>

#include "KxGaussLegendreQ.hh"

static double Smooth(double x) {
  return std::exp(-x) * std::cos(x);
}

static void BM_LegendreConstruct(benchmark::State& state) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    KxGaussLegendreQ rule(&Smooth, n);
    benchmark::DoNotOptimize(rule.GetWeight(0));
  }
}
BENCHMARK(BM_LegendreConstruct)->Arg(10)->Arg(100)->Arg(1000);

static void BM_LegendreIntegral(benchmark::State& state) {
  KxGaussLegendreQ rule(&Smooth, int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(rule.Integral(0.0, 1.0));
}
BENCHMARK(BM_LegendreIntegral)->Arg(10)->Arg(100)->Arg(1000);

static void BM_LegendreAccurateIntegral(benchmark::State& state) {
  KxGaussLegendreQ rule(&Smooth);
  for (auto _ : state) benchmark::DoNotOptimize(rule.AccurateIntegral(0.0, 1.0));
}
BENCHMARK(BM_LegendreAccurateIntegral);

BENCHMARK_MAIN();
