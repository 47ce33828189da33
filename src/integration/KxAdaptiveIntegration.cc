#include "KxAdaptiveIntegration.hh"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "KxException.hh"

namespace {

const char* const kOrigin = "KxAdaptiveIntegration::Integrate()";

// Non-negative nodes of each Kronrod rule on [-1, 1], descending, with their
// Kronrod weights; positions 1, 3, 5, ... are the Gauss nodes, whose Gauss
// weights follow. The last node is 0. From tools/gauss_kronrod.py.
// 7-point Gauss, 15-point Kronrod.
const double kXk15[8] = {
    0.9914553711208126, 0.9491079123427585, 0.8648644233597691,  0.7415311855993945,
    0.5860872354676911, 0.4058451513773972, 0.20778495500789848, 0.0,
};
const double kWk15[8] = {
    0.022935322010529224, 0.06309209262997856, 0.10479001032225019, 0.14065325971552592,
    0.1690047266392679,   0.19035057806478542, 0.20443294007529889, 0.20948214108472782,
};
const double kWg7[4] = {
    0.1294849661688697,
    0.27970539148927664,
    0.3818300505051189,
    0.4179591836734694,
};
// 10-point Gauss, 21-point Kronrod.
const double kXk21[11] = {
    0.9956571630258081,
    0.9739065285171717,
    0.9301574913557082,
    0.8650633666889845,
    0.7808177265864169,
    0.6794095682990244,
    0.5627571346686047,
    0.4333953941292472,
    0.2943928627014602,
    0.14887433898163122,
    0.0,
};
const double kWk21[11] = {
    0.011694638867371874, 0.032558162307964725, 0.054755896574351995, 0.07503967481091996,
    0.0931254545836976,   0.10938715880229764,  0.12349197626206584,  0.13470921731147334,
    0.14277593857706009,  0.14773910490133849,  0.1494455540029169,
};
const double kWg10[5] = {
    0.06667134430868814, 0.1494513491505806,  0.21908636251598204,
    0.26926671930999635, 0.29552422471475287,
};
// 15-point Gauss, 31-point Kronrod.
const double kXk31[16] = {
    0.9980022986933971,  0.9879925180204854,  0.9677390756791391, 0.937273392400706,
    0.8972645323440819,  0.8482065834104272,  0.790418501442466,  0.7244177313601701,
    0.650996741297417,   0.5709721726085388,  0.4850818636402397, 0.3941513470775634,
    0.29918000715316884, 0.20119409399743451, 0.1011420669187175, 0.0,
};
const double kWk31[16] = {
    0.005377479872923349, 0.015007947329316122, 0.02546084732671532, 0.03534636079137585,
    0.04458975132476488,  0.05348152469092809,  0.06200956780067064, 0.06985412131872826,
    0.07684968075772038,  0.08308050282313302,  0.08856444305621176, 0.09312659817082532,
    0.09664272698362368,  0.09917359872179196,  0.10076984552387559, 0.10133000701479154,
};
const double kWg15[8] = {
    0.03075324199611727, 0.07036604748810812, 0.10715922046717194, 0.13957067792615432,
    0.16626920581699392, 0.1861610000155622,  0.19843148532711158, 0.2025782419255613,
};

struct Rule {
  const double* xk;
  const double* wk;
  const double* wg;
  int m;  // entries of xk: the centre and m - 1 symmetric pairs
};

Rule RuleOf(KxKronrodRule rule) {
  switch (rule) {
    case KxKronrodRule::GK21:
      return {kXk21, kWk21, kWg10, 11};
    case KxKronrodRule::GK31:
      return {kXk31, kWk31, kWg15, 16};
    case KxKronrodRule::GK15:
      break;
  }
  return {kXk15, kWk15, kWg7, 8};
}

int Points(const Rule& r) {
  return 2 * r.m - 1;
}

struct Estimate {
  double value;
  double error;
  double resasc;  // integral of |f - mean| over the piece
  double resabs;  // integral of |f| over the piece
  bool finite;    // every sample finite, and the sums too
};

// Gauss-Kronrod estimate on [a, b]. Non-finite samples count as 0 and clear
// `finite`. The error is |K - G| scaled by the spread resasc as
// resasc min(1, (200 |K - G| / resasc)^1.5), and never below 50 eps resabs.
template <class G>
Estimate Kronrod(G& g, const Rule& r, double a, double b) {
  const double centre = 0.5 * a + 0.5 * b;  // halves first: no overflow for huge limits
  const double half = 0.5 * b - 0.5 * a;
  const int m = r.m;
  double f1[16];
  double f2[16];
  double fc = g(centre);
  // The centre is a Gauss node when the Gauss order is odd (m - 1 odd).
  const bool gaussCentre = ((m - 1) & 1) != 0;
  double resk, resg, resabs;
  auto sums = [&] {
    resk = r.wk[m - 1] * fc;
    resg = gaussCentre ? r.wg[(m - 1) / 2] * fc : 0.0;
    resabs = std::fabs(resk);
  };
  // Adds the pair of samples at node j to the three sums.
  auto add = [&](int j, double v1, double v2) {
    resk += r.wk[j] * (v1 + v2);
    resabs += r.wk[j] * (std::fabs(v1) + std::fabs(v2));
    if (j & 1) resg += r.wg[j / 2] * (v1 + v2);
  };
  sums();
  for (int j = 0; j < m - 1; ++j) {
    const double dx = half * r.xk[j];
    const double v1 = g(centre - dx);
    const double v2 = g(centre + dx);
    f1[j] = v1;
    f2[j] = v2;
    add(j, v1, v2);
  }
  // A NaN or infinite sample shows in resabs. Rare: count such samples as 0,
  // sum again and mark the estimate.
  bool finite = std::isfinite(resabs);
  if (!finite) {
    auto zero = [](double& v) {
      if (!std::isfinite(v)) v = 0.0;
    };
    zero(fc);
    sums();
    for (int j = 0; j < m - 1; ++j) {
      zero(f1[j]);
      zero(f2[j]);
      add(j, f1[j], f2[j]);
    }
  }
  const double mean = 0.5 * resk;
  double resasc = r.wk[m - 1] * std::fabs(fc - mean);
  for (int j = 0; j < m - 1; ++j)
    resasc += r.wk[j] * (std::fabs(f1[j] - mean) + std::fabs(f2[j] - mean));
  const double ah = std::fabs(half);
  Estimate e;
  e.value = resk * half;
  e.resabs = resabs * ah;
  e.resasc = resasc * ah;
  e.error = std::fabs((resk - resg) * half);
  if (e.resasc != 0.0 && e.error != 0.0) {
    const double s = 200.0 * e.error / e.resasc;
    e.error = e.resasc * std::min(1.0, s * std::sqrt(s));
  }
  if (e.resabs > DBL_MIN / (50.0 * DBL_EPSILON))
    e.error = std::max(50.0 * DBL_EPSILON * e.resabs, e.error);
  e.finite = finite && std::isfinite(e.value) && std::isfinite(e.error);
  return e;
}

struct Piece {
  double a;
  double b;
  double value;
  double error;
  int depth;  // bisections from the initial piece
  int bad;    // 0, or generations of non-finite estimates ending in this piece
};

// Heap order: marked pieces first, then by error.
struct ByPriority {
  bool operator()(const Piece& p, const Piece& q) const {
    if (p.bad != q.bad) return p.bad < q.bad;
    return p.error < q.error;
  }
};
constexpr ByPriority Before{};

Piece MakePiece(const Estimate& e, double a, double b, int depth, int parentBad) {
  return {a, b, e.value, e.error, depth, e.finite ? 0 : parentBad + 1};
}

// Longest sequence the epsilon algorithm keeps; older sums are dropped.
constexpr int kMaxTable = 50;

struct Extrapolated {
  double value;
  double error;
};

// Wynn's epsilon algorithm, one antidiagonal per new sum s_n:
// eps_{k+1}^(j) = eps_{k-1}^(j+1) + 1 / (eps_k^(j+1) - eps_k^(j)), with
// eps_{-1} = 0 and eps_0 = s, so each sum costs O(n). Of the new entries of
// the even columns, Add returns the one that agrees best with the two entries
// above it in its column, with that disagreement as error. A sum that repeats
// its predecessor to rounding (a bisection that changed nothing) is skipped,
// and an antidiagonal stops at a difference that vanishes to rounding, so no
// division by rounding noise is made.
class EpsilonTable {
 public:
  Extrapolated Add(double s) {
    Extrapolated best{s, HUGE_VAL};
    if (fN == kMaxTable || (fN > 0 && Same(s, fPrev[0]))) return best;
    double next[kMaxTable + 1];
    next[0] = s;
    int len = 1;
    for (int k = 0; k < fLenPrev; ++k) {
      const double d = next[k] - fPrev[k];
      if (Same(next[k], fPrev[k])) break;
      next[k + 1] = (k >= 1 ? fPrev[k - 1] : 0.0) + 1.0 / d;
      len = k + 2;
    }
    for (int k = 2; k < len && k < fLenPrev2; k += 2) {
      const double c = next[k];
      const double err = std::max(std::fabs(c - fPrev[k]) + std::fabs(fPrev[k] - fPrev2[k]),
                                  5.0 * DBL_EPSILON * std::fabs(c));
      if (std::isfinite(c) && err < best.error) best = {c, err};
    }
    std::copy(fPrev, fPrev + fLenPrev, fPrev2);
    fLenPrev2 = fLenPrev;
    std::copy(next, next + len, fPrev);
    fLenPrev = len;
    ++fN;
    return best;
  }

 private:
  static bool Same(double x, double y) {
    return std::fabs(x - y) <= 4.0 * DBL_EPSILON * std::max(std::fabs(x), std::fabs(y));
  }
  double fPrev[kMaxTable + 1];   // the last antidiagonal, by column
  double fPrev2[kMaxTable + 1];  // the one before
  int fLenPrev = 0;
  int fLenPrev2 = 0;
  int fN = 0;
};

struct Outcome {
  double value;
  double error;
  KxIntegrationStatus status;
};

// The pieces live in a per-thread array kept between calls, so a call of a
// cheap integrand allocates nothing; an integrand that itself integrates
// (nested on the same thread) gets an array of its own.
class Workspace {
 public:
  Workspace() {
    if (Busy()) {
      fPieces = &fOwn;
    } else {
      Busy() = true;
      fPieces = &Shared();
      fPieces->clear();
    }
  }
  ~Workspace() {
    if (fPieces != &fOwn) Busy() = false;
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  std::vector<Piece>& Pieces() { return *fPieces; }

 private:
  static std::vector<Piece>& Shared() {
    thread_local std::vector<Piece> pieces;
    return pieces;
  }
  static bool& Busy() {
    thread_local bool busy = false;
    return busy;
  }
  std::vector<Piece> fOwn;
  std::vector<Piece>* fPieces;
};

// Globally adaptive integration of g over the pieces between consecutive
// edges. `calls` counts the samples; maxCalls is never exceeded.
template <class G>
Outcome Adapt(G& g, const Rule& rule, const double* edges, int nEdges, double epsabs, double epsrel,
              int maxCalls, int& calls) {
  const int points = Points(rule);
  Workspace workspace;
  std::vector<Piece>& heap = workspace.Pieces();
  double area = 0.0;    // sum over the unmarked pieces
  double errsum = 0.0;  // sum of their errors
  int nBad = 0;
  Estimate first{};
  for (int i = 0; i + 1 < nEdges; ++i) {
    first = Kronrod(g, rule, edges[i], edges[i + 1]);
    calls += points;
    heap.push_back(MakePiece(first, edges[i], edges[i + 1], 0, 0));
    if (heap.back().bad) {
      ++nBad;
    } else {
      area += first.value;
      errsum += first.error;
    }
  }
  std::make_heap(heap.begin(), heap.end(), Before);
  auto sums = [&heap](double& value, double& error) {
    value = 0.0;
    error = 0.0;
    for (const Piece& p : heap)
      if (!p.bad) {
        value += p.value;
        error += p.error;
      }
  };

  double tol = std::max(epsabs, epsrel * std::fabs(area));
  if (nBad == 0) {
    if (nEdges == 2) {
      // One pass: accept unless the estimate is saturated; stop if rounding dominates.
      if ((first.error <= tol && first.error != first.resasc) || first.error == 0.0)
        return {area, errsum, KxIntegrationStatus::Converged};
      if (first.error <= 100.0 * DBL_EPSILON * first.resabs && first.error > tol)
        return {area, errsum, KxIntegrationStatus::Roundoff};
    } else if (errsum <= tol) {
      return {area, errsum, KxIntegrationStatus::Converged};
    }
  }

  // Extrapolation state: pieces of depth < level are "large"; once they are
  // within ertest the current area is appended to the epsilon table.
  // The last four areas of the sequence, oldest first: the one-sided test
  // below reads no further back.
  double recent[4];
  int nRecent = 0;
  auto append = [&](double s) {
    if (nRecent == 4) {
      std::copy(recent + 1, recent + 4, recent);
      --nRecent;
    }
    recent[nRecent++] = s;
  };
  append(area);
  EpsilonTable epsilon;
  epsilon.Add(area);
  double last3[3];
  int nres = 0;
  int level = 2;
  bool extrapolating = false;
  bool roundoffExt = false;
  bool pickLarge = false;
  size_t largeAt = 0;  // the largest large piece, while pickLarge
  double erlarge = errsum;
  bool erlargeStale = false;
  double ertest = tol;
  double correc = 0.0;
  Extrapolated ext{area, HUGE_VAL};
  int iroff1 = 0, iroff2 = 0, iroff3 = 0;
  bool extConverged = false;
  KxIntegrationStatus status = KxIntegrationStatus::Converged;

  for (int iter = 1;; ++iter) {
    if (calls > maxCalls - 2 * points) {
      status = KxIntegrationStatus::CallLimit;
      break;
    }
    // Choose the piece: a marked one, else the largest large one while the
    // large pieces are being settled, else the largest.
    const size_t at = nBad == 0 && pickLarge ? largeAt : 0;
    const Piece p = heap[at];
    const double mid = 0.5 * p.a + 0.5 * p.b;
    if (std::max(std::fabs(p.a), std::fabs(p.b)) <=
            (1.0 + 100.0 * DBL_EPSILON) * (std::fabs(mid) + 1000.0 * DBL_MIN) ||
        !(p.a < mid && mid < p.b)) {
      status = KxIntegrationStatus::Roundoff;  // the piece cannot be bisected usefully
      break;
    }
    if (at == 0) {
      std::pop_heap(heap.begin(), heap.end(), Before);
      heap.pop_back();
    } else {
      heap[at] = heap.back();
      heap.pop_back();
      std::make_heap(heap.begin(), heap.end(), Before);
    }
    const Estimate e1 = Kronrod(g, rule, p.a, mid);
    const Estimate e2 = Kronrod(g, rule, mid, p.b);
    calls += 2 * points;
    const Piece c1 = MakePiece(e1, p.a, mid, p.depth + 1, p.bad);
    const Piece c2 = MakePiece(e2, mid, p.b, p.depth + 1, p.bad);
    if (c1.bad > 2 || c2.bad > 2) {
      status = KxIntegrationStatus::NotFinite;
      break;
    }
    heap.push_back(c1);
    std::push_heap(heap.begin(), heap.end(), Before);
    heap.push_back(c2);
    std::push_heap(heap.begin(), heap.end(), Before);
    const bool clean = !p.bad && !c1.bad && !c2.bad;
    if (p.bad) {
      --nBad;
    } else {
      area -= p.value;
      errsum -= p.error;
    }
    for (const Piece* c : {&c1, &c2}) {
      if (c->bad) {
        ++nBad;
      } else {
        area += c->value;
        errsum += c->error;
      }
    }
    // A removed piece that dwarfs the totals leaves only rounding in them.
    if (!p.bad && (std::fabs(p.value) > 1e8 * std::fabs(area) || p.error > 1e8 * errsum))
      erlargeStale = true;
    const double area12 = c1.value + c2.value;
    const double erro12 = c1.error + c2.error;
    if (clean && !erlargeStale) {
      if (p.depth < level) erlarge -= p.error;
      if (p.depth + 1 < level) erlarge += erro12;
    }
    if (clean && e1.resasc != e1.error && e2.resasc != e2.error) {
      // Bisection that leaves value and error unchanged: rounding dominates.
      if (std::fabs(p.value - area12) <= 1e-5 * std::fabs(area12) && erro12 >= 0.99 * p.error)
        ++(extrapolating ? iroff2 : iroff1);
      if (iter > 10 && erro12 > p.error) ++iroff3;
    }
    if (nBad > 0) {
      erlargeStale = true;
      continue;
    }
    if (erlargeStale) {
      // Pieces were marked, or the increments cancelled: recompute the sums.
      sums(area, errsum);
      erlarge = 0.0;
      for (const Piece& q : heap)
        if (q.depth < level) erlarge += q.error;
      erlargeStale = false;
    }
    tol = std::max(epsabs, epsrel * std::fabs(area));
    if (errsum <= tol) {
      // Converged on the sum: confirm with sums free of the increments' drift.
      sums(area, errsum);
      tol = std::max(epsabs, epsrel * std::fabs(area));
      if (errsum <= tol) break;
    }
    if (iroff1 + iroff2 >= 10 || iroff3 >= 20) {
      status = KxIntegrationStatus::Roundoff;
      break;
    }
    if (iroff2 >= 5) roundoffExt = true;
    if (nRecent == 1) {
      // First bisection: its area starts the sequence.
      append(area);
      epsilon.Add(area);
      erlarge = errsum;
      ertest = tol;
      continue;
    }
    if (!extrapolating) {
      pickLarge = false;
      if (p.depth + 1 < level) continue;  // the halves are still large
      extrapolating = true;
    }
    if (!roundoffExt && erlarge > ertest) {
      bool found = false;
      for (size_t i = 0; i < heap.size(); ++i)
        if (heap[i].depth < level && (!found || heap[i].error > heap[largeAt].error)) {
          largeAt = i;
          found = true;
        }
      if (found) {
        pickLarge = true;
        continue;
      }
    }
    // Every large piece is settled: extrapolate the sequence of areas.
    append(area);
    Extrapolated now = epsilon.Add(area);
    // Spread of the last three extrapolated values, once there are three.
    if (nres >= 3) {
      now.error =
          std::max(now.error, std::fabs(now.value - last3[0]) + std::fabs(now.value - last3[1]) +
                                  std::fabs(now.value - last3[2]));
    } else {
      now.error = HUGE_VAL;
    }
    // The extrapolation removes the error of the small pieces only.
    now.error += erlarge;
    last3[nres % 3] = now.value;
    ++nres;
    // Singular ends give sums that approach their limit from one side; sums
    // whose steps change sign (a jump, whose place in the dyadic pieces
    // shifts at every level) can fit a geometric series by accident.
    bool oneSided = true;
    for (int j = 1; j + 1 < nRecent; ++j)
      if ((recent[j + 1] - recent[j]) * (recent[j] - recent[j - 1]) < 0.0) oneSided = false;
    if (oneSided && std::isfinite(now.value) && now.error < ext.error) {
      ext = now;
      correc = erlarge;
      ertest = std::max(epsabs, epsrel * std::fabs(ext.value));
      if (ext.error <= ertest) {
        extConverged = true;
        break;
      }
    }
    extrapolating = false;
    pickLarge = false;
    ++level;
    erlarge = 0.0;
    for (const Piece& q : heap)
      if (q.depth < level) erlarge += q.error;
  }

  if (status == KxIntegrationStatus::NotFinite || nBad > 0)
    return {NAN, HUGE_VAL, KxIntegrationStatus::NotFinite};
  sums(area, errsum);
  if (extConverged) return {ext.value, ext.error, KxIntegrationStatus::Converged};
  if (status != KxIntegrationStatus::Converged) {
    // Out of calls or precision: return the better of the sum and the extrapolation.
    const double extError = roundoffExt ? ext.error + correc : ext.error;
    if (extError < errsum) return {ext.value, extError, status};
  }
  return {area, errsum, status};
}

}  // namespace

KxAdaptiveIntegration::KxAdaptiveIntegration(double absTolerance, double relTolerance, int maxCalls,
                                             KxKronrodRule rule)
    : fAbsTolerance(absTolerance), fRelTolerance(relTolerance), fMaxCalls(maxCalls), fRule(rule) {}

KxIntegrationResult KxAdaptiveIntegration::Run(FunctionRef f, double a, double b,
                                               const double* points, int nPoints) const {
  auto refuse = [](const char* message) {
    KxException(kOrigin, "InvalidCall", KxExceptionSeverity(0), message);
    return KxIntegrationResult{NAN, HUGE_VAL, 0, KxIntegrationStatus::BadInput};
  };
  if (!(fAbsTolerance >= 0.0) || !(fRelTolerance >= 0.0) ||
      (fAbsTolerance == 0.0 && fRelTolerance == 0.0))
    return refuse("Invalid tolerances: both must be >= 0 and not both 0");
  if (std::isnan(a) || std::isnan(b)) return refuse("Invalid limits: NaN");
  if (a == b) return {0.0, 0.0, 0, KxIntegrationStatus::Converged};
  if (nPoints < 0 || (nPoints > 0 && points == nullptr))
    return refuse("Invalid break points: negative count or null array");
  const double sign = a < b ? 1.0 : -1.0;
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  for (int i = 0; i < nPoints; ++i)
    if (!(points[i] > lo && points[i] < hi) || std::isinf(points[i]))
      return refuse("Invalid break points: each must be finite and inside the range");
  const Rule rule = RuleOf(fRule);
  if (fMaxCalls / Points(rule) < nPoints + 1)
    return refuse("Invalid maxCalls: below one pass of the rule over every piece");

  // The variable t of the pieces and the integrand in it.
  enum class Map { Finite, Upper, Lower, Both };
  const Map map = std::isinf(lo) ? (std::isinf(hi) ? Map::Both : Map::Lower)
                                 : (std::isinf(hi) ? Map::Upper : Map::Finite);
  auto toT = [&](double x) {
    switch (map) {
      case Map::Upper:
        return 1.0 / (1.0 + (x - lo));
      case Map::Lower:
        return 1.0 / (1.0 + (hi - x));
      case Map::Both:
        return 2.0 * x / (1.0 + std::sqrt(1.0 + 4.0 * x * x));
      case Map::Finite:
        break;
    }
    return x;
  };
  // Edges of the initial pieces in t: the ends and the mapped break points,
  // sorted, without repeats or points that map onto an end.
  double small[16];
  std::vector<double> large;
  double* edges = small;
  if (nPoints + 2 > 16) {
    large.resize(size_t(nPoints) + 2);
    edges = large.data();
  }
  const double t0 = map == Map::Finite ? lo : (map == Map::Both ? -1.0 : 0.0);
  const double t1 = map == Map::Finite ? hi : 1.0;
  for (int i = 0; i < nPoints; ++i) edges[i + 1] = toT(points[i]);
  std::sort(edges + 1, edges + 1 + nPoints);
  int nEdges = 1;
  edges[0] = t0;
  for (int i = 1; i <= nPoints; ++i)
    if (edges[i] > edges[nEdges - 1] && edges[i] < t1) edges[nEdges++] = edges[i];
  edges[nEdges++] = t1;

  // The integrand in t. Where f has decayed to 0 the product is 0, even if
  // the jacobian overflowed.
  int calls = 0;
  Outcome out;
  const double e0 = fAbsTolerance, e1 = fRelTolerance;
  switch (map) {
    case Map::Finite:
      out = Adapt(f, rule, edges, nEdges, e0, e1, fMaxCalls, calls);
      break;
    case Map::Upper: {
      auto g = [&](double t) {
        const double fx = f(lo + (1.0 - t) / t);
        return fx == 0.0 ? 0.0 : fx / (t * t);
      };
      out = Adapt(g, rule, edges, nEdges, e0, e1, fMaxCalls, calls);
      break;
    }
    case Map::Lower: {
      auto g = [&](double t) {
        const double fx = f(hi - (1.0 - t) / t);
        return fx == 0.0 ? 0.0 : fx / (t * t);
      };
      out = Adapt(g, rule, edges, nEdges, e0, e1, fMaxCalls, calls);
      break;
    }
    case Map::Both: {
      auto g = [&](double t) {
        const double u = 1.0 - t * t;
        const double fx = f(t / u);
        return fx == 0.0 ? 0.0 : fx * ((1.0 + t * t) / (u * u));
      };
      out = Adapt(g, rule, edges, nEdges, e0, e1, fMaxCalls, calls);
      break;
    }
  }
  if (!std::isfinite(out.value)) out = {NAN, HUGE_VAL, KxIntegrationStatus::NotFinite};
  KxIntegrationResult result{sign * out.value, out.error, calls, out.status};
  switch (out.status) {
    case KxIntegrationStatus::Converged:
    case KxIntegrationStatus::BadInput:
      break;
    case KxIntegrationStatus::CallLimit:
      KxException(kOrigin, "Error", KxExceptionSeverity(0),
                  "Call limit reached before the tolerance was met");
      break;
    case KxIntegrationStatus::Roundoff:
      KxException(kOrigin, "Error", KxExceptionSeverity(0),
                  "Rounding error or a non-integrable point prevents the tolerance");
      break;
    case KxIntegrationStatus::NotFinite:
      KxException(kOrigin, "Error", KxExceptionSeverity(0),
                  "Integrand is not finite on part of the range");
      break;
  }
  return result;
}
