// Cost of the integrand's call path: each integration is timed with the same
// damped cosine given as a plain function (its parameter in a global), as a
// lambda capturing the parameter, and as a function object with a member
// parameter. The ratio capturing lambda / plain function is the price of
// passing parameters without globals.
#include <benchmark/benchmark.h>

#include <cmath>

#include "KxChebyshevApproximation.hh"
#include "KxGaussChebyshevQ.hh"
#include "KxGaussHermiteQ.hh"
#include "KxGaussJacobiQ.hh"
#include "KxGaussLaguerreQ.hh"
#include "KxGaussLegendreQ.hh"
#include "KxSimpleIntegration.hh"

namespace {

// Plain reads this at each call, while WithIntegrand copies it for the other two forms, so all
// three callables compute the same integrand.
double gDamping = 0.5;

double Plain(double x) {
  return std::exp(-gDamping * x) * std::cos(x);
}

// An aggregate, so Functor{damping} fills its one member; the parameter travels inside the object
// instead of being read from gDamping.
struct Functor {
  double damping;
  double operator()(double x) const { return std::exp(-damping * x) * std::cos(x); }
};

// The values do double duty: Kinds passes them as the benchmark argument, and Label uses them as
// indices into its names, so the order here and there must agree.
enum Kind { kPlain = 0, kLambda = 1, kFunctor = 2 };

// Calls make(callable) with the integrand of the requested kind.
template <class Make>
auto WithIntegrand(const benchmark::State& state, Make make) {
  // A local copy is needed because a lambda can capture only local variables; naming gDamping in
  // its body would read the global, as Plain does.
  const double damping = gDamping;
  // The return type is deduced, so make must return the same type in each branch. The callers
  // ensure this by taking a KxCallable, to which all three forms convert, and returning one fixed
  // rule type.
  switch (state.range(0)) {
    case kLambda:
      return make([damping](double x) { return std::exp(-damping * x) * std::cos(x); });
    case kFunctor:
      return make(Functor{damping});
    default:
      return make(&Plain);
  }
}

// The argument must lie in 0 to 2, the range that Kinds registers, since it indexes names
// directly.
void Label(benchmark::State& state) {
  static const char* const names[3] = {"plain", "lambda", "functor"};
  state.SetLabel(names[state.range(0)]);
}

// The rule is built once, before the loop, so only Integral and the integrand calls it makes are
// timed, not the set-up of the rule.
void BM_LegendreIntegral(benchmark::State& state) {
  const KxGaussLegendreQ rule =
      WithIntegrand(state, [](KxCallable f) { return KxGaussLegendreQ(std::move(f), 100); });
  for (auto _ : state) benchmark::DoNotOptimize(rule.Integral(0.0, 1.0));
  Label(state);
}

void BM_ChebyshevIntegral(benchmark::State& state) {
  const KxGaussChebyshevQ rule =
      WithIntegrand(state, [](KxCallable f) { return KxGaussChebyshevQ(std::move(f), 100); });
  for (auto _ : state) benchmark::DoNotOptimize(rule.Integral(0.0, 1.0));
  Label(state);
}

void BM_HermiteIntegral(benchmark::State& state) {
  const KxGaussHermiteQ rule =
      WithIntegrand(state, [](KxCallable f) { return KxGaussHermiteQ(std::move(f), 100); });
  for (auto _ : state) benchmark::DoNotOptimize(rule.Integral());
  Label(state);
}

void BM_LaguerreIntegral(benchmark::State& state) {
  const KxGaussLaguerreQ rule =
      WithIntegrand(state, [](KxCallable f) { return KxGaussLaguerreQ(std::move(f), 0.5, 100); });
  for (auto _ : state) benchmark::DoNotOptimize(rule.Integral());
  Label(state);
}

void BM_JacobiIntegral(benchmark::State& state) {
  const KxGaussJacobiQ rule = WithIntegrand(
      state, [](KxCallable f) { return KxGaussJacobiQ(std::move(f), 0.5, -0.5, 100); });
  for (auto _ : state) benchmark::DoNotOptimize(rule.Integral());
  Label(state);
}

void BM_Simpson(benchmark::State& state) {
  KxSimpleIntegration integration =
      WithIntegrand(state, [](KxCallable f) { return KxSimpleIntegration(std::move(f)); });
  for (auto _ : state) benchmark::DoNotOptimize(integration.Simpson(0.0, 1.0, 1000));
  Label(state);
}

// The second constructor argument, 1e-9, stands where bench/integration.cc passes its tolerance.
void BM_AdaptGauss(benchmark::State& state) {
  KxSimpleIntegration integration =
      WithIntegrand(state, [](KxCallable f) { return KxSimpleIntegration(std::move(f), 1e-9); });
  for (auto _ : state) benchmark::DoNotOptimize(integration.AdaptGaussIntegration(0.0, 2.0));
  Label(state);
}

// Here construction is the thing measured, so it sits inside the loop, and the switch in
// WithIntegrand and the conversion to KxCallable are timed with it. Reading coefficient 0 gives
// DoNotOptimize a result that depends on the finished series.
void BM_ChebyshevSeries(benchmark::State& state) {
  for (auto _ : state) {
    const KxChebyshevApproximation series = WithIntegrand(
        state, [](KxCallable f) { return KxChebyshevApproximation(std::move(f), 50, 0.0, 1.0); });
    benchmark::DoNotOptimize(series.GetChebyshevCof(0));
  }
  Label(state);
}

// Gives each benchmark three runs, shown with the suffixes kind:0, kind:1 and kind:2.
void Kinds(benchmark::internal::Benchmark* b) {
  b->ArgName("kind")->Arg(kPlain)->Arg(kLambda)->Arg(kFunctor);
}

}  // namespace

BENCHMARK(BM_LegendreIntegral)->Apply(Kinds);
BENCHMARK(BM_ChebyshevIntegral)->Apply(Kinds);
BENCHMARK(BM_HermiteIntegral)->Apply(Kinds);
BENCHMARK(BM_LaguerreIntegral)->Apply(Kinds);
BENCHMARK(BM_JacobiIntegral)->Apply(Kinds);
BENCHMARK(BM_Simpson)->Apply(Kinds);
BENCHMARK(BM_AdaptGauss)->Apply(Kinds);
BENCHMARK(BM_ChebyshevSeries)->Apply(Kinds);

BENCHMARK_MAIN();
