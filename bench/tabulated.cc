// Cost of KxTabulatedFunction and KxTabulatedFunction2D beside GSL's
// gsl_interp / gsl_interp2d with their accelerators, on the same tables and
// the same queries. 1-D: tables of 10^3 and 10^6 points (sin on an irregular
// grid over [0, 10]), laws lin-lin, natural cubic and Steffen, three query
// sequences (monotone: a third of an interval per step; jumps: a random walk
// of 2 to 8 intervals; random: uniform), evaluated one call at a time with a
// hint, and sorted batches through Evaluate. Construction for the cubic and
// monotone laws. Pchip and Makima beside Boost's pchip and makima (no hint
// there). 2-D: bilinear and bicubic on grids of 100^2 and 1000^2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "KxTabulatedFunction.hh"
#include "KxTabulatedFunction2D.hh"
#include "interpolation_table.hh"

#ifdef KX_HAVE_BOOST
using std::isnan;  // Boost 1.74's pchip and makima call it unqualified
#include <boost/math/interpolators/makima.hpp>
#include <boost/math/interpolators/pchip.hpp>
#endif
#ifdef KX_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp.h>
#include <gsl/gsl_interp2d.h>
#endif

namespace {

using kxbench::kJumps;
using kxbench::kMonotone;
using kxbench::kQueries;
using kxbench::kRandom;
// Subscripted with kMonotone, kJumps and kRandom, so the order of the names has to follow the
// values of those constants.
const char* const kPatterns[3] = {"monotone", "jumps", "random"};

// One row per law under test. Benchmarks receive the row number as their law argument, because
// registered arguments are plain integers.
struct LawCase {
  const char* name;
  KxInterpolationLaw law;
  int gsl;  // index into GslType(); -1: no GSL law
};
// The row order is relied on elsewhere: main pairs rows 0 to 2 with GSL and rows 3 and 4 with
// Boost, and BM_BoostHermite takes row 3 to be pchip. A new law belongs at the end unless those
// places change too.
const LawCase kLaws[] = {
    {"linlin", KxInterpolationLaw::LinLin, 0},   {"cubic", KxInterpolationLaw::CubicNatural, 1},
    {"steffen", KxInterpolationLaw::Steffen, 2}, {"pchip", KxInterpolationLaw::Pchip, -1},
    {"makima", KxInterpolationLaw::Makima, -1},
};

using Data = kxbench::SineTable;

// Builds the table for n on first use and keeps it until the program ends, so the peers of one
// shape share the same points and queries. References stay valid as the map grows. There is no
// lock, so calls must come from one thread at a time.
const Data& Table(int n) {
  static std::map<int, std::unique_ptr<Data>> cache;
  // For a new n, operator[] inserts an empty pointer, which the next line takes as "not built
  // yet".
  std::unique_ptr<Data>& d = cache[n];
  if (d) return *d;
  d = std::make_unique<Data>();
  kxbench::FillSineTable(n, *d);
  return *d;
}

// A sorted batch: kQueries uniform points over the whole table, sorted.
const std::vector<double>& Sorted(int n) {
  static std::map<int, std::vector<double>> cache;
  std::vector<double>& s = cache[n];
  if (s.empty()) {
    // Sorts a copy, since the shared random sequence must keep its order for the single-call
    // benchmarks.
    s = Table(n).queries[kRandom];
    std::sort(s.begin(), s.end());
  }
  return s;
}

// Caches by size and law together, so the lookup benchmarks and the comparisons with GSL and Boost
// use one object, and the fit is made once. BM_KxConstruct builds its own objects instead.
const KxTabulatedFunction& Function(int n, int law) {
  static std::map<std::pair<int, int>, std::unique_ptr<KxTabulatedFunction>> cache;
  std::unique_ptr<KxTabulatedFunction>& f = cache[{n, law}];
  if (!f) f = std::make_unique<KxTabulatedFunction>(Table(n).x, Table(n).y, kLaws[law].law);
  return *f;
}

// Reports the time of one evaluation, where count is the number of evaluations in one pass of the
// loop. The rate flag gives count * iterations / time and kInvert turns that over: 1000
// evaluations in a pass of 20 microseconds come out as 20 ns.
void PerEvaluation(benchmark::State& state, std::size_t count) {
  state.counters["per_eval"] = benchmark::Counter(
      double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Args: n, law, pattern.
void BM_KxHint(benchmark::State& state) {
  const int n = int(state.range(0));
  // Fetched before the loop, so that a first-time build of table and fit is not timed.
  const KxTabulatedFunction& f = Function(n, int(state.range(1)));
  const std::vector<double>& q = Table(n).queries[state.range(2)];
  for (auto _ : state) {
    double sum = 0.0;
    // Set again for each pass, so the interval of the last query does not carry over into the next
    // pass. The GSL loops reset their accelerator at the same place.
    int hint = -1;
    for (double x : q) sum += f(x, hint);
    // The sum makes every result count; without a visible use of it the compiler could drop the
    // evaluations.
    benchmark::DoNotOptimize(sum);
  }
  PerEvaluation(state, q.size());
}

// Args: n, law.
void BM_KxSortedBatch(benchmark::State& state) {
  const int n = int(state.range(0));
  const KxTabulatedFunction& f = Function(n, int(state.range(1)));
  const std::vector<double>& q = Sorted(n);
  std::vector<double> out(q.size());
  for (auto _ : state) {
    f.Evaluate(q.data(), out.data(), q.size());
    // Exposes the buffer's address, so that the clobber on the next line forces the results to be
    // written out to memory.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  PerEvaluation(state, q.size());
}

// Args: n, law.
void BM_KxConstruct(benchmark::State& state) {
  const Data& d = Table(int(state.range(0)));
  const KxInterpolationLaw law = kLaws[state.range(1)].law;
  for (auto _ : state) {
    // The destructor runs inside the loop as well, so the time covers allocation, fit and release,
    // as in BM_GslConstruct.
    KxTabulatedFunction f(d.x.data(), d.y.data(), d.x.size(), law);
    benchmark::DoNotOptimize(f.IsValid());
  }
}

#ifdef KX_HAVE_GSL
// Goes through the gsl column of kLaws, not the row number itself. Valid for rows 0 to 2 only: the
// -1 of the other rows would index before the array.
const gsl_interp_type* GslType(int law) {
  const gsl_interp_type* const types[3] = {gsl_interp_linear, gsl_interp_cspline,
                                           gsl_interp_steffen};
  return types[kLaws[law].gsl];
}

// Owns the GSL interpolation object but only points to the x and y of the Data, which must outlive
// it; the tables cached by Table do.
struct GslInterp {
  GslInterp(const Data& d, int law)
      : x(d.x.data()), y(d.y.data()), interp(gsl_interp_alloc(GslType(law), d.x.size())) {
    gsl_interp_init(interp, x, y, d.x.size());
  }
  ~GslInterp() { gsl_interp_free(interp); }
  // A copy would hold the same interp pointer and free it a second time.
  GslInterp(const GslInterp&) = delete;
  GslInterp& operator=(const GslInterp&) = delete;
  // The search position lives in the caller's accelerator, so evaluation can be const and each
  // benchmark decides when to reset it.
  double operator()(double t, gsl_interp_accel* acc) const {
    return gsl_interp_eval(interp, x, y, t, acc);
  }
  const double* x;
  const double* y;
  gsl_interp* interp;
};

// Both sides must compute the same function where the laws agree.
bool SameFunction(benchmark::State& state, const GslInterp& g, const KxTabulatedFunction& f,
                  double x0) {
  gsl_interp_accel* acc = gsl_interp_accel_alloc();
  // An absolute tolerance suits values of a sine, which are of order one at most. One point is
  // compared, not the whole table.
  const bool same = std::fabs(g(x0, acc) - f(x0)) <= 1e-12;
  gsl_interp_accel_free(acc);
  if (!same) state.SkipWithError("GSL and Kx disagree");
  return same;
}

void BM_GslAccel(benchmark::State& state) {
  // GSL's default handler aborts the program on an error; with it off, the functions return their
  // error codes instead.
  gsl_set_error_handler_off();
  const int n = int(state.range(0));
  const int law = int(state.range(1));
  const std::vector<double>& q = Table(n).queries[state.range(2)];
  GslInterp g(Table(n), law);
  // Returns before the accelerator is allocated, so nothing is left to free by hand; g releases
  // itself.
  if (!SameFunction(state, g, Function(n, law), q[kQueries / 2])) return;
  gsl_interp_accel* acc = gsl_interp_accel_alloc();
  for (auto _ : state) {
    double sum = 0.0;
    gsl_interp_accel_reset(acc);
    for (double x : q) sum += g(x, acc);
    benchmark::DoNotOptimize(sum);
  }
  gsl_interp_accel_free(acc);
  PerEvaluation(state, q.size());
}

void BM_GslSortedBatch(benchmark::State& state) {
  gsl_set_error_handler_off();
  const int n = int(state.range(0));
  const int law = int(state.range(1));
  const std::vector<double>& q = Sorted(n);
  GslInterp g(Table(n), law);
  if (!SameFunction(state, g, Function(n, law), q[kQueries / 2])) return;
  std::vector<double> out(q.size());
  gsl_interp_accel* acc = gsl_interp_accel_alloc();
  for (auto _ : state) {
    gsl_interp_accel_reset(acc);
    for (std::size_t k = 0; k < q.size(); ++k) out[k] = g(q[k], acc);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  gsl_interp_accel_free(acc);
  PerEvaluation(state, q.size());
}

// Allocation and fit, as the Kx constructor does both.
void BM_GslConstruct(benchmark::State& state) {
  gsl_set_error_handler_off();
  const Data& d = Table(int(state.range(0)));
  const gsl_interp_type* type = GslType(int(state.range(1)));
  for (auto _ : state) {
    gsl_interp* interp = gsl_interp_alloc(type, d.x.size());
    gsl_interp_init(interp, d.x.data(), d.y.data(), d.x.size());
    benchmark::DoNotOptimize(interp);
    gsl_interp_free(interp);
  }
}
#endif

#ifdef KX_HAVE_BOOST
// Boost's pchip and makima (args: n, law 3 or 4, pattern): each call searches
// the whole table, as they keep no hint. Interior slopes follow the same
// formulas as ours (the ends differ), so the values are compared inside.
template <class Interp>
void BoostHermite(benchmark::State& state, const Interp& p) {
  const int n = int(state.range(0));
  const std::vector<double>& q = Table(n).queries[state.range(2)];
  // As the end slopes differ, this comparison needs a query that falls away from the ends of the
  // table.
  const double x0 = q[kQueries / 2];
  if (std::fabs(p(x0) - Function(n, int(state.range(1)))(x0)) > 1e-12) {
    state.SkipWithError("Boost and Kx disagree");
    return;
  }
  for (auto _ : state) {
    double sum = 0.0;
    for (double x : q) sum += p(x);
    benchmark::DoNotOptimize(sum);
  }
  PerEvaluation(state, q.size());
}

void BM_BoostHermite(benchmark::State& state) {
  const Data& d = Table(int(state.range(0)));
  // Boost's constructors take over the vectors they are given, so copies are moved in and the
  // cached table stays intact.
  std::vector<double> x = d.x, y = d.y;
  if (state.range(1) == 3) {
    BoostHermite(
        state, boost::math::interpolators::pchip<std::vector<double>>(std::move(x), std::move(y)));
  } else {
    BoostHermite(
        state, boost::math::interpolators::makima<std::vector<double>>(std::move(x), std::move(y)));
  }
}
#endif

// ---- 2-D --------------------------------------------------------------------

struct Grid {
  // z is stored row by row with x as the slow index: z[i * m + j] belongs to x[i] and y[j].
  std::vector<double> x, y, z;
  std::vector<double> qx[2], qy[2];  // monotone walk, random
};

const Grid& Grid2(int m) {
  static std::map<int, std::unique_ptr<Grid>> cache;
  std::unique_ptr<Grid>& g = cache[m];
  if (g) return *g;
  g = std::make_unique<Grid>();
  for (int i = 0; i < m; ++i) {
    // Shifts inner nodes by up to 0.3 of a step, so neighbours stay at least 0.4 of a step apart
    // and x keeps increasing. The end nodes are not shifted, which fixes the range at 1 to 10.
    // With m = 100 the step is 0.0909 and node 1 lands at 1 + 0.712 * 0.0909, about 1.065.
    const double t =
        1.0 + 9.0 * (i + (i == 0 || i == m - 1 ? 0.0 : 0.3 * std::sin(5.0 * i))) / (m - 1);
    g->x.push_back(t);
    g->y.push_back(0.5 * t);
  }
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < m; ++j)
      g->z.push_back(std::exp(-0.1 * g->x[i]) * (2.0 + std::sin(g->y[j])));
  }
  // The fixed seed gives the same random queries on every run.
  std::mt19937_64 rng(777);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double s = 0.0;
  for (int q = 0; q < kQueries; ++q) {
    // A slow diagonal sweep (nearby cells) and uniform points.
    s += 1.0 / (3.0 * (m - 1));
    // Back to the start before x would leave the grid; with m = 100 this happens about every 297
    // queries.
    if (s >= 1.0) s = 0.0;
    g->qx[0].push_back(1.0 + 9.0 * s);
    // y sweeps its range seven times while x does so once: at s = 0.5, x is 5.5 and y is 0.5 + 4.5
    // * 0.5 = 2.75. Per query x moves a third of a mean cell and y seven thirds.
    g->qy[0].push_back(0.5 + 4.5 * std::fmod(7.0 * s, 1.0));
    g->qx[1].push_back(1.0 + 9.0 * unit(rng));
    g->qy[1].push_back(0.5 + 4.5 * unit(rng));
  }
  return *g;
}

// Bilinear must stay first: BM_Gsl2D tests for law 0 and main picks the printed name by the same
// number.
const KxGridLaw kGridLaws[2] = {KxGridLaw::Bilinear, KxGridLaw::Bicubic};

// Args: m, law, pattern (0 monotone, 1 random).
void BM_Kx2D(benchmark::State& state) {
  const Grid& g = Grid2(int(state.range(0)));
  const KxTabulatedFunction2D f(g.x, g.y, g.z, kGridLaws[state.range(1)]);
  const std::vector<double>& qx = g.qx[state.range(2)];
  const std::vector<double>& qy = g.qy[state.range(2)];
  for (auto _ : state) {
    double sum = 0.0;
    // One hint per axis, since the x and y intervals are found independently.
    int hx = -1, hy = -1;
    for (int k = 0; k < kQueries; ++k) sum += f(qx[k], qy[k], hx, hy);
    benchmark::DoNotOptimize(sum);
  }
  PerEvaluation(state, kQueries);
}

#ifdef KX_HAVE_GSL
void BM_Gsl2D(benchmark::State& state) {
  gsl_set_error_handler_off();
  const Grid& g = Grid2(int(state.range(0)));
  const std::size_t m = g.x.size();
  const gsl_interp2d_type* type =
      state.range(1) == 0 ? gsl_interp2d_bilinear : gsl_interp2d_bicubic;
  gsl_interp2d* interp = gsl_interp2d_alloc(type, m, m);
  // GSL indexes z[j * nx + i] = f(x[i], y[j]): the transpose of ours.
  std::vector<double> za(m * m);
  for (std::size_t i = 0; i < m; ++i) {
    // With m = 100, the value at i = 2, j = 3 moves from g.z[203] to za[302].
    for (std::size_t j = 0; j < m; ++j) za[j * m + i] = g.z[i * m + j];
  }
  gsl_interp2d_init(interp, g.x.data(), g.y.data(), za.data(), m, m);
  gsl_interp_accel* ax = gsl_interp_accel_alloc();
  gsl_interp_accel* ay = gsl_interp_accel_alloc();
  const std::vector<double>& qx = g.qx[state.range(2)];
  const std::vector<double>& qy = g.qy[state.range(2)];
  // Only the bilinear results are compared; the bicubic ones are timed without a check.
  if (state.range(1) == 0) {
    const KxTabulatedFunction2D f(g.x, g.y, g.z, KxGridLaw::Bilinear);
    const double v =
        gsl_interp2d_eval(interp, g.x.data(), g.y.data(), za.data(), qx[7], qy[7], ax, ay);
    // No return is needed here: after SkipWithError the loop below runs no iterations, and control
    // still reaches the calls that free the GSL objects.
    if (std::fabs(v - f(qx[7], qy[7])) > 1e-12) state.SkipWithError("GSL and Kx disagree");
  }
  for (auto _ : state) {
    double sum = 0.0;
    gsl_interp_accel_reset(ax);
    gsl_interp_accel_reset(ay);
    for (int k = 0; k < kQueries; ++k) {
      sum += gsl_interp2d_eval(interp, g.x.data(), g.y.data(), za.data(), qx[k], qy[k], ax, ay);
    }
    benchmark::DoNotOptimize(sum);
  }
  gsl_interp_accel_free(ax);
  gsl_interp_accel_free(ay);
  gsl_interp2d_free(interp);
  PerEvaluation(state, kQueries);
}
#endif

using Run = void (*)(benchmark::State&);

// The order of args is a contract with run, which reads them by position through state.range.
void Register(const std::string& name, Run run, std::vector<int64_t> args) {
  benchmark::RegisterBenchmark(name.c_str(), run)->Args(args);
}

}  // namespace

// Registered shape by shape, so that the peers of one shape run side by side.
int main(int argc, char** argv) {
  // Names are built from the shape, for example KxHint/n:1000/cubic/jumps, so a filter can select
  // by size, law or pattern.
  for (int n : {1000, 1000000}) {
    const std::string size = "/n:" + std::to_string(n);
    for (int law = 0; law < 3; ++law) {
      const std::string tail = size + "/" + kLaws[law].name;
      for (int p : {kMonotone, kJumps, kRandom}) {
        Register("KxHint" + tail + "/" + kPatterns[p], BM_KxHint, {n, law, p});
#ifdef KX_HAVE_GSL
        Register("GslAccel" + tail + "/" + kPatterns[p], BM_GslAccel, {n, law, p});
#endif
      }
      Register("KxSortedBatch" + tail, BM_KxSortedBatch, {n, law});
#ifdef KX_HAVE_GSL
      Register("GslSortedBatch" + tail, BM_GslSortedBatch, {n, law});
#endif
      // Lin-lin is left out of the construction runs, which are for the laws that have slopes or
      // coefficients to fit.
      if (law > 0) {
        Register("KxConstruct" + tail, BM_KxConstruct, {n, law});
#ifdef KX_HAVE_GSL
        Register("GslConstruct" + tail, BM_GslConstruct, {n, law});
#endif
      }
    }
  }
  for (int n : {1000, 1000000}) {
    // Rows 3 and 4 have no GSL law, so Boost is their only peer and GslType must not be called for
    // them.
    for (int law = 3; law < 5; ++law) {
      for (int p : {kMonotone, kRandom}) {
        const std::string tail =
            "/n:" + std::to_string(n) + "/" + kLaws[law].name + "/" + kPatterns[p];
        Register("KxHint" + tail, BM_KxHint, {n, law, p});
#ifdef KX_HAVE_BOOST
        Register("BoostHermite" + tail, BM_BoostHermite, {n, law, p});
#endif
      }
    }
  }
  for (int m : {100, 1000}) {
    for (int law = 0; law < 2; ++law) {
      for (int p = 0; p < 2; ++p) {
        const std::string tail = "/m:" + std::to_string(m) + (law ? "/bicubic/" : "/bilinear/") +
                                 (p ? "random" : "monotone");
        Register("Kx2D" + tail, BM_Kx2D, {m, law, p});
#ifdef KX_HAVE_GSL
        Register("Gsl2D" + tail, BM_Gsl2D, {m, law, p});
#endif
      }
    }
  }
  // All registration has to be done before the run call below, which selects from the benchmarks
  // known by then.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
