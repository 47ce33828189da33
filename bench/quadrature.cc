// Construction and integration cost of the Gaussian rules; Gauss–Legendre
// beside GSL's glfixed tables, Boost's gauss<double, N> and Boost's
// legendre_p_zeros, with node and weight accuracy against a 40-digit reference
// (tests/data/legendre_reference.txt, made by tools/legendre_reference.py) as
// counters beside the time; the weighted rules against the references of
// tools/quadrature_rules.py and tools/quadrature_high_orders.py:
//   node_err   largest |x - x_ref| over the stored half rule (weighted rules:
//              in units of eps max(1, |x|))
//   node_ulp   Legendre orders 10^3 to 10^6: largest node error in ulps of
//              the node, over the sample of tools/legendre_large_orders.py
//   weight_err largest |w / w_ref - 1| (weighted rules: over weights above
//              1e-290)
//   error      the integral's error against its closed form
//   reports    reports made by one construction (0: every root converged)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "KxException.hh"
#include "KxGaussChebyshevQ.hh"
#include "KxGaussHermiteQ.hh"
#include "KxGaussJacobiQ.hh"
#include "KxGaussLaguerreQ.hh"
#include "KxGaussLegendreQ.hh"

#ifdef KX_HAVE_GSL
#include <gsl/gsl_integration.h>
#endif
#ifdef KX_HAVE_BOOST
#include <boost/math/quadrature/gauss.hpp>
#include <boost/math/special_functions/legendre.hpp>
#endif

namespace {

// Times how long each Gaussian rule takes to build and to evaluate one integral, and attaches
// accuracy figures as counters on the same benchmark. Each closed-form integrand is paired with
// its exact value, so an evaluation benchmark builds its rule once, times the integral alone and
// then computes the error outside the loop. Node and weight errors come from text tables parsed on
// first use and kept in function-local statics for the rest of the process. Construction runs go
// through a shared template that swaps the library's report handler for a counting one while it
// lives.
const double kPi = 3.141592653589793;

// The antiderivative is e^-x (sin x - cos x) / 2, so over [0, 1] the integral is about 0.5554. A
// change here must be matched in kSmoothExact, which the Legendre, GSL and Boost integrals are all
// compared with.
double Smooth(double x) {
  return std::exp(-x) * std::cos(x);
}
// Integral of Smooth over [0, 1].
const double kSmoothExact = 0.5 * (1.0 + std::exp(-1.0) * (std::sin(1.0) - std::cos(1.0)));

// Passed without any weight factor: the closed forms used with it include e^(-x^2), x^0.5 e^-x or
// the Jacobi weight, which the rule has to supply.
double Cos(double x) {
  return std::cos(x);
}
// Unlike Cos, this integrand carries the weight 1 / sqrt(1 - x^2) itself, and the expected value
// is its plain integral over [-1, 1]. It is infinite at x = -1 and x = 1, so it can only be
// sampled strictly inside the interval.
double ExpOverChebyshevWeight(double x) {
  return std::exp(x) / std::sqrt(1.0 - x * x);
}

// ---- accuracy of a Gauss–Legendre half rule against the reference

using HalfRule = std::vector<std::pair<double, double>>;  // (node, weight), ascending

// Maps the order n to its half rule. The file is read once, on the first call; if it cannot be
// opened the map stays empty and SetAccuracy falls back to its label.
const std::map<int, HalfRule>& Reference() {
  static const std::map<int, HalfRule> table = [] {
    std::map<int, HalfRule> t;
    std::string path(__FILE__);
    // The data is found relative to this source file as the compiler was given it:
    // /src/bench/quadrature.cc leads to /src/bench/../tests/data/legendre_reference.txt. The
    // source tree must therefore still be there at run time.
    path = path.substr(0, path.rfind('/')) + "/../tests/data/legendre_reference.txt";
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      int n, i;
      double x, w;
      // The index i is read only to step over its column. Rows are stored in file order, so the
      // file has to list the nodes of each n ascending for the comparison by position to hold.
      if (fields >> n >> i >> x >> w) t[n].emplace_back(x, w);
    }
    return t;
  }();
  return table;
}

// Sets node_err and weight_err for the half rule (node[i], weight[i]), any order.
void SetAccuracy(benchmark::State& state, int n, const double* node, const double* weight,
                 size_t m) {
  const auto it = Reference().find(n);
  // The size check keeps the loops below within the reference and rejects a full rule passed for a
  // half one: for n = 10 the half rule has 5 entries. On a mismatch no counter is set.
  if (it == Reference().end() || it->second.size() != m) {
    state.SetLabel("no reference");
    return;
  }
  HalfRule rule;
  for (size_t i = 0; i < m; ++i) rule.emplace_back(node[i], weight[i]);
  // Sorting pairs moves each weight with its node, so rules stored in descending order line up
  // with the ascending reference.
  std::sort(rule.begin(), rule.end());
  double nodeErr = 0.0;
  double weightErr = 0.0;
  for (size_t i = 0; i < m; ++i) {
    // Nodes are compared absolutely, since a node may be 0 for odd n; weights are compared
    // relatively.
    nodeErr = std::max(nodeErr, std::fabs(rule[i].first - it->second[i].first));
    weightErr = std::max(weightErr, std::fabs(rule[i].second / it->second[i].second - 1.0));
  }
  state.counters["node_err"] = nodeErr;
  state.counters["weight_err"] = weightErr;
}

// Sampled entries (index, node, weight) of the large orders, from
// tests/data/legendre_large_orders.txt (tools/legendre_large_orders.py).
struct Sampled {
  int index;
  double x, w;
};
const std::map<int, std::vector<Sampled>>& LargeReference() {
  static const std::map<int, std::vector<Sampled>> table = [] {
    std::map<int, std::vector<Sampled>> t;
    std::string path(__FILE__);
    path = path.substr(0, path.rfind('/')) + "/../tests/data/legendre_large_orders.txt";
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      Sampled e;
      int n;
      if (fields >> n >> e.index >> e.x >> e.w) t[n].push_back(e);
    }
    return t;
  }();
  return table;
}

// Sets node_ulp (largest node error in ulps of the reference node) and
// weight_err over the sampled entries of a large-order rule.
void SetSampledAccuracy(benchmark::State& state, const KxGaussLegendreQ& rule) {
  const auto it = LargeReference().find(int(state.range(0)));
  if (it == LargeReference().end()) {
    state.SetLabel("no reference");
    return;
  }
  double nodeUlp = 0.0;
  double weightErr = 0.0;
  for (const Sampled& e : it->second) {
    const double ulp = std::nextafter(e.x, 2.0) - e.x;
    nodeUlp = std::max(nodeUlp, std::fabs(rule.GetAbscissa(e.index) - e.x) / ulp);
    weightErr = std::max(weightErr, std::fabs(rule.GetWeight(e.index) / e.w - 1.0));
  }
  state.counters["node_ulp"] = nodeUlp;
  state.counters["weight_err"] = weightErr;
}

void SetError(benchmark::State& state, double value, double exact) {
  state.counters["error"] = std::fabs(value - exact);
}

// Counts the reports made while alive.
class ReportCounter {
 public:
  // Installing the handler also yields the earlier one, which is kept for the destructor. The
  // lambda holds this object's address and does not forward to the earlier handler, so reports are
  // counted instead of passed on.
  ReportCounter()
      : fPrevious(KxSetExceptionHandler(
            [this](const char*, const char*, KxExceptionSeverity, const char*) { ++fCount; })) {}
  // Puts the earlier handler back before the captured address dies. Nested counters must end in
  // reverse order of creation, as scopes ensure.
  ~ReportCounter() { KxSetExceptionHandler(fPrevious); }
  // A copy would restore the handler a second time, and the installed lambda would still count
  // into the first object.
  ReportCounter(const ReportCounter&) = delete;
  ReportCounter& operator=(const ReportCounter&) = delete;
  long Count() const { return fCount; }

 private:
  // Declared before fPrevious so that it is already zero when the initialiser of fPrevious
  // installs the counting handler.
  long fCount = 0;
  KxExceptionHandler fPrevious;
};

// Times the construction of Rule(args...) and records the reports of one.
template <class Rule, class... Args>
void Construct(benchmark::State& state, Args... args) {
  // Must exist before the loop, so that the reports of each timed construction are counted.
  ReportCounter reports;
  for (auto _ : state) {
    Rule rule(args...);
    benchmark::DoNotOptimize(rule.GetWeight(0));
  }
  // The count covers all iterations, so it is divided by their number: 30 reports in 10 iterations
  // give 3. The division is integral and relies on equal arguments giving equal reports.
  const long perRun = reports.Count() / long(state.iterations());
  state.counters["reports"] = double(perRun);
}

}  // namespace

// ---------------------------------------------------------------- Gauss–Legendre

static void BM_LegendreConstruct(benchmark::State& state) {
  const int n = int(state.range(0));
  Construct<KxGaussLegendreQ>(state, &Smooth, n);
  // A second rule, built after Construct has returned, supplies the nodes and weights; its reports
  // are not in the counter.
  KxGaussLegendreQ rule(&Smooth, n);
  std::vector<double> x, w;
  for (int i = 0; i < rule.GetNumber(); ++i) {
    x.push_back(rule.GetAbscissa(i));
    w.push_back(rule.GetWeight(i));
  }
  SetAccuracy(state, n, x.data(), w.data(), x.size());
}
BENCHMARK(BM_LegendreConstruct)->Arg(10)->Arg(100)->Arg(1000);

// Orders 10^3 to 10^6 (the O(n) path), accuracy on the sampled references;
// the time exponent between two orders is ln(t2 / t1) / ln(n2 / n1).
static void BM_LegendreConstructLarge(benchmark::State& state) {
  const int n = int(state.range(0));
  Construct<KxGaussLegendreQ>(state, &Smooth, n);
  SetSampledAccuracy(state, KxGaussLegendreQ(&Smooth, n));
}
BENCHMARK(BM_LegendreConstructLarge)
    ->Arg(1000)
    ->Arg(4096)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

static void BM_LegendreIntegral(benchmark::State& state) {
  KxGaussLegendreQ rule(&Smooth, int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(rule.Integral(0.0, 1.0));
  SetError(state, rule.Integral(0.0, 1.0), kSmoothExact);
}
BENCHMARK(BM_LegendreIntegral)->Arg(10)->Arg(100)->Arg(1000);

static void BM_LegendreAccurateIntegral(benchmark::State& state) {
  KxGaussLegendreQ rule(&Smooth);
  for (auto _ : state) benchmark::DoNotOptimize(rule.AccurateIntegral(0.0, 1.0));
  SetError(state, rule.AccurateIntegral(0.0, 1.0), kSmoothExact);
}
BENCHMARK(BM_LegendreAccurateIntegral);

#ifdef KX_HAVE_GSL
static void BM_GslGlfixedConstruct(benchmark::State& state) {
  const size_t n = size_t(state.range(0));
  for (auto _ : state) {
    gsl_integration_glfixed_table* t = gsl_integration_glfixed_table_alloc(n);
    benchmark::DoNotOptimize(t->w[0]);
    gsl_integration_glfixed_table_free(t);
  }
  // The tables made in the loop are already freed, so one more is built for the comparison. It
  // stores only the non-negative half, (n + 1) / 2 entries, and must outlive the SetAccuracy call
  // that reads it.
  gsl_integration_glfixed_table* t = gsl_integration_glfixed_table_alloc(n);
  SetAccuracy(state, int(n), t->x, t->w, (n + 1) / 2);
  gsl_integration_glfixed_table_free(t);
}
BENCHMARK(BM_GslGlfixedConstruct)->Arg(10)->Arg(100)->Arg(1000);

// Adapts Smooth to the callback signature of gsl_function; the parameter pointer is unused, hence
// the null params below.
static double GslSmooth(double x, void*) {
  return Smooth(x);
}

static void BM_GslGlfixedIntegral(benchmark::State& state) {
  gsl_integration_glfixed_table* t = gsl_integration_glfixed_table_alloc(size_t(state.range(0)));
  gsl_function f;
  f.function = &GslSmooth;
  f.params = nullptr;
  for (auto _ : state) benchmark::DoNotOptimize(gsl_integration_glfixed(&f, 0.0, 1.0, t));
  SetError(state, gsl_integration_glfixed(&f, 0.0, 1.0, t), kSmoothExact);
  gsl_integration_glfixed_table_free(t);
}
BENCHMARK(BM_GslGlfixedIntegral)->Arg(10)->Arg(100)->Arg(1000);
#endif

#ifdef KX_HAVE_BOOST
// Boost builds its table once per N (a static), so only the integral is timed;
// the accuracy counters describe that table.
template <int N>
static void BM_BoostGaussIntegral(benchmark::State& state) {
  using Rule = boost::math::quadrature::gauss<double, N>;
  for (auto _ : state) benchmark::DoNotOptimize(Rule::integrate(&Smooth, 0.0, 1.0));
  SetError(state, Rule::integrate(&Smooth, 0.0, 1.0), kSmoothExact);
  const auto& x = Rule::abscissa();
  const auto& w = Rule::weights();
  SetAccuracy(state, N, x.data(), w.data(), x.size());
}
BENCHMARK_TEMPLATE(BM_BoostGaussIntegral, 10);
BENCHMARK_TEMPLATE(BM_BoostGaussIntegral, 100);
BENCHMARK_TEMPLATE(BM_BoostGaussIntegral, 1000);

// A rule built at run time from Boost's Legendre functions: the non-negative
// zeros from legendre_p_zeros, each weight 2 / ((1 - x^2) P_n'(x)^2).
static void BoostLegendreRule(int n, std::vector<double>& x, std::vector<double>& w) {
  x = boost::math::legendre_p_zeros<double>(n);
  w.resize(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    const double d = boost::math::legendre_p_prime<double>(n, x[i]);
    // The factors (1 - x)(1 + x) keep their precision near x = 1, where 1 - x * x would first
    // round the square and then cancel most of its digits.
    w[i] = 2.0 / ((1.0 - x[i]) * (1.0 + x[i]) * d * d);
  }
}

static void BM_BoostLegendreZerosConstruct(benchmark::State& state) {
  const int n = int(state.range(0));
  // Declared outside the loop so that the rule of the last iteration is still there for the
  // accuracy check.
  std::vector<double> x, w;
  for (auto _ : state) {
    BoostLegendreRule(n, x, w);
    benchmark::DoNotOptimize(w.data());
  }
  SetAccuracy(state, n, x.data(), w.data(), x.size());
}
BENCHMARK(BM_BoostLegendreZerosConstruct)->Arg(10)->Arg(100)->Arg(1000);
#endif

// ---------------------------------------------------------------- weighted rules
// Orders 10, 100 and 1000.

static void BM_ChebyshevConstruct(benchmark::State& state) {
  Construct<KxGaussChebyshevQ>(state, &ExpOverChebyshevWeight, int(state.range(0)));
}
BENCHMARK(BM_ChebyshevConstruct)->Arg(10)->Arg(100)->Arg(1000);

static void BM_ChebyshevIntegral(benchmark::State& state) {
  KxGaussChebyshevQ rule(&ExpOverChebyshevWeight, int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(rule.Integral(-1.0, 1.0));
  // The integral of e^x / sqrt(1 - x^2) over [-1, 1] is pi I0(1), about 3.9775.
  SetError(state, rule.Integral(-1.0, 1.0), kPi * std::cyl_bessel_i(0.0, 1.0));
}
BENCHMARK(BM_ChebyshevIntegral)->Arg(10)->Arg(100)->Arg(1000);

static void BM_HermiteConstruct(benchmark::State& state) {
  Construct<KxGaussHermiteQ>(state, &Cos, int(state.range(0)));
}
BENCHMARK(BM_HermiteConstruct)->Arg(10)->Arg(100)->Arg(1000);

static void BM_HermiteIntegral(benchmark::State& state) {
  KxGaussHermiteQ rule(&Cos, int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(rule.Integral());
  // The integral of e^(-x^2) cos x over the real line, about 1.3804.
  SetError(state, rule.Integral(), std::sqrt(kPi) * std::exp(-0.25));
}
BENCHMARK(BM_HermiteIntegral)->Arg(10)->Arg(100)->Arg(1000);

static void BM_LaguerreConstruct(benchmark::State& state) {
  Construct<KxGaussLaguerreQ>(state, &Cos, 0.5, int(state.range(0)));
}
BENCHMARK(BM_LaguerreConstruct)->Arg(10)->Arg(100)->Arg(1000);

#ifdef KX_HAVE_GSL
// GSL's fixed Laguerre rule (x^alpha e^-x on [0, inf)), alpha = 0.5.
static void BM_GslFixedLaguerreConstruct(benchmark::State& state) {
  const size_t n = size_t(state.range(0));
  for (auto _ : state) {
    gsl_integration_fixed_workspace* w =
        gsl_integration_fixed_alloc(gsl_integration_fixed_laguerre, n, 0.0, 1.0, 0.5, 0.0);
    benchmark::DoNotOptimize(gsl_integration_fixed_weights(w)[0]);
    gsl_integration_fixed_free(w);
  }
}
BENCHMARK(BM_GslFixedLaguerreConstruct)->Arg(10)->Arg(100)->Arg(1000);
#endif

// The weighted rules at orders 10^4 and 10^5 (all O(n) there).
static void BM_WeightedConstructLarge(benchmark::State& state) {
  const int n = int(state.range(1));
  switch (state.range(0)) {
    case 0:
      state.SetLabel("Hermite");
      Construct<KxGaussHermiteQ>(state, &Cos, n);
      break;
    case 1:
      state.SetLabel("Laguerre 0.5");
      Construct<KxGaussLaguerreQ>(state, &Cos, 0.5, n);
      break;
    case 2:
      state.SetLabel("Jacobi (0.5, -0.5)");
      Construct<KxGaussJacobiQ>(state, &Cos, 0.5, -0.5, n);
      break;
    default:
      state.SetLabel("Jacobi (300, 300)");
      Construct<KxGaussJacobiQ>(state, &Cos, 300.0, 300.0, n);
  }
}
BENCHMARK(BM_WeightedConstructLarge)
    ->ArgsProduct({{0, 1, 2}, {10000}})
    ->Args({0, 100000})
    ->Args({1, 100000})
    ->Args({2, 100000})
    ->Args({3, 100000})
    ->Unit(benchmark::kMillisecond);

static void BM_LaguerreIntegral(benchmark::State& state) {
  // With alpha = 0.5 the weight is x^0.5 e^-x. In the closed form below, 1 - i has modulus sqrt(2)
  // and angle -pi/4, which gives the factor 2^-0.75 and the angle 3 pi / 8; the value is about
  // 0.2017.
  KxGaussLaguerreQ rule(&Cos, 0.5, int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(rule.Integral());
  // Re Gamma(3/2) / (1 - i)^(3/2)
  SetError(state, rule.Integral(),
           std::tgamma(1.5) * std::pow(2.0, -0.75) * std::cos(3.0 * kPi / 8.0));
}
BENCHMARK(BM_LaguerreIntegral)->Arg(10)->Arg(100)->Arg(1000);

static void BM_JacobiConstruct(benchmark::State& state) {
  Construct<KxGaussJacobiQ>(state, &Cos, 0.5, -0.5, int(state.range(0)));
}
BENCHMARK(BM_JacobiConstruct)->Arg(10)->Arg(100)->Arg(1000);

static void BM_JacobiIntegral(benchmark::State& state) {
  // The exponents 0.5 and -0.5 give sqrt((1 - x) / (1 + x)), the same as (1 - x) / sqrt(1 - x^2)
  // in the closed form below.
  KxGaussJacobiQ rule(&Cos, 0.5, -0.5, int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(rule.Integral());
  // (1 - x) cos x / sqrt(1 - x^2): the odd part vanishes, the even part is pi J0(1).
  SetError(state, rule.Integral(), kPi * std::cyl_bessel_j(0.0, 1.0));
}
BENCHMARK(BM_JacobiIntegral)->Arg(10)->Arg(100)->Arg(1000);

// ---------------------------------------------------------------- weighted rules' accuracy

namespace {

// One rule gathered from consecutive rows of the tables; nodes and weights run in parallel, in
// file order.
struct ReferenceRule {
  std::string kind;
  double alpha, beta;
  int n;
  std::vector<double> nodes, weights;
};

const std::vector<ReferenceRule>& WeightedReferences() {
  static const std::vector<ReferenceRule> rules = [] {
    std::vector<ReferenceRule> r;
    std::string dir(__FILE__);
    dir = dir.substr(0, dir.rfind('/')) + "/../tests/data/";
    for (const char* file : {"quadrature_rules.txt", "quadrature_high_orders.txt",
                             "quadrature_jacobi_exponents.txt"}) {
      std::ifstream in(dir + file);
      std::string line;
      while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        ReferenceRule e;
        int index;
        double x, w;
        if (!(fields >> e.kind >> e.alpha >> e.beta >> e.n >> index >> x >> w)) continue;
        if (r.empty() || r.back().kind != e.kind || r.back().alpha != e.alpha ||
            r.back().beta != e.beta || r.back().n != e.n)
          r.push_back(e);
        r.back().nodes.push_back(x);
        r.back().weights.push_back(w);
      }
    }
    return r;
  }();
  return rules;
}

}  // namespace

// Times the construction of reference rule number range(0) and sets its
// accuracy counters; the label names the rule.
static void BM_WeightedRuleAccuracy(benchmark::State& state) {
  const auto& all = WeightedReferences();
  const size_t k = size_t(state.range(0));
  if (k >= all.size()) {
    state.SkipWithError("no such reference");
    return;
  }
  const ReferenceRule& r = all[k];
  auto build = [&r]() -> std::unique_ptr<KxVGaussianQuadrature> {
    if (r.kind == "hermite") return std::make_unique<KxGaussHermiteQ>(&Cos, r.n);
    if (r.kind == "laguerre") return std::make_unique<KxGaussLaguerreQ>(&Cos, r.alpha, r.n);
    return std::make_unique<KxGaussJacobiQ>(&Cos, r.alpha, r.beta, r.n);
  };
  for (auto _ : state) benchmark::DoNotOptimize(build()->GetWeight(0));
  const auto rule = build();
  double nodeErr = 0.0;
  double weightErr = 0.0;
  for (int i = 0; i < rule->GetNumber() && size_t(i) < r.nodes.size(); ++i) {
    const double x = r.nodes[i];
    nodeErr = std::max(nodeErr, std::fabs(rule->GetAbscissa(i) - x) /
                                    (2.220446049250313e-16 * std::max(1.0, std::fabs(x))));
    if (r.weights[i] > 1e-290)
      weightErr = std::max(weightErr, std::fabs(rule->GetWeight(i) / r.weights[i] - 1.0));
  }
  state.counters["node_err"] = nodeErr;
  state.counters["weight_err"] = weightErr;
  state.counters["sound"] = rule->IsSound() ? 1.0 : 0.0;
  std::ostringstream label;
  label << r.kind << " " << r.alpha << " " << r.beta << " n=" << r.n;
  state.SetLabel(label.str());
}
BENCHMARK(BM_WeightedRuleAccuracy)->DenseRange(0, 24);

// ---------------------------------------------------------------- Jacobi on a random grid

namespace {

// Counts the reports of each kind while alive.
struct GridReports {
  int unusable = 0, refused = 0, other = 0;
  GridReports()
      : previous(KxSetExceptionHandler(
            [this](const char*, const char* code, KxExceptionSeverity, const char* description) {
              const std::string d(description);
              if (d.rfind("Rule unusable", 0) == 0) {
                ++unusable;
              } else if (d.rfind("Rule refused", 0) == 0) {
                ++refused;
              } else if (std::string(code) != "OutOfRange") {
                ++other;
              }
            })) {}
  ~GridReports() { KxSetExceptionHandler(previous); }
  GridReports(const GridReports&) = delete;
  GridReports& operator=(const GridReports&) = delete;
  KxExceptionHandler previous;
};

}  // namespace

// range(0) rules with alpha uniform in (aLo, aHi], beta in (bLo, bHi], n uniform in
// [nLo, nHi] (fixed seed); counters: unusable and refused reports, and the
// largest relative error of Integral of 1 against the moment over the sound
// rules (moment by lgamma, good to about 1e-13 for exponents near 1000).
static void JacobiGrid(benchmark::State& state, double aLo, double aHi, double bLo, double bHi,
                       int nLo, int nHi) {
  std::mt19937_64 random(27);
  std::uniform_real_distribution<double> alphas(aLo, aHi), betas(bLo, bHi);
  std::uniform_int_distribution<int> order(nLo, nHi);
  struct Case {
    double alpha, beta;
    int n;
  };
  std::vector<Case> cases;
  for (int k = 0; k < state.range(0); ++k) {
    Case c;
    c.alpha = alphas(random);
    c.beta = betas(random);
    c.n = order(random);
    if (c.alpha <= -1.0) c.alpha = std::nextafter(-1.0, 0.0);
    if (c.beta <= -1.0) c.beta = std::nextafter(-1.0, 0.0);
    cases.push_back(c);
  }
  GridReports reports;
  double momentErr = 0.0;
  int sound = 0;
  for (auto _ : state) {
    reports.unusable = reports.refused = reports.other = 0;
    momentErr = 0.0;
    sound = 0;
    for (const Case& c : cases) {
      KxGaussJacobiQ rule([](double) { return 1.0; }, c.alpha, c.beta, c.n);
      if (!rule.IsSound()) continue;
      ++sound;
      const double lm = (c.alpha + c.beta + 1.0) * std::log(2.0) + std::lgamma(c.alpha + 1.0) +
                        std::lgamma(c.beta + 1.0) - std::lgamma(c.alpha + c.beta + 2.0);
      momentErr = std::max(momentErr, std::fabs(rule.Integral() / std::exp(lm) - 1.0));
    }
  }
  state.counters["rules"] = double(cases.size());
  state.counters["sound"] = sound;
  state.counters["unusable"] = reports.unusable;
  state.counters["refused"] = reports.refused;
  state.counters["other_reports"] = reports.other;
  state.counters["moment_err"] = momentErr;
}
static void BM_JacobiGridModerate(benchmark::State& state) {
  JacobiGrid(state, 10.0, 30.0, 0.0, 10.0, 2, 60);
}
BENCHMARK(BM_JacobiGridModerate)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond);
static void BM_JacobiGridWide(benchmark::State& state) {
  JacobiGrid(state, -1.0, 1000.0, -1.0, 1000.0, 1, 1000);
}
BENCHMARK(BM_JacobiGridWide)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
