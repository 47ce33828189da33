#include "KxNelderMead.hh"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "KxException.hh"

namespace {

const char* const kOrigin = "KxNelderMead::Minimize()";
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Normalised volume of the scaled simplex below which it counts as collapsed:
// the product over its edges of the sine of each edge's angle to the span of
// the edges before it. Long narrow valleys in 10 to 20 dimensions pass 1e-10
// on their own; a rebuilt simplex there loses its shape and costs more calls
// than it saves, so only a simplex flattened far below that is rebuilt.
const double kCollapsed = 1e-20;

// Spread of values or coordinates that counts as met whatever the tolerance.
const double kRounding = 4 * std::numeric_limits<double>::epsilon();

// NaN and +-inf rank above every finite value.
double Rank(double v) {
  return std::isfinite(v) ? v : kInf;
}

// One coordinate's map from the unbounded search variable y to the parameter x.
struct Map {
  enum Kind { Free, Lower, Upper, Box };
  Kind kind = Free;
  double lo = -kInf;
  double hi = kInf;

  Map() = default;
  Map(double l, double h) : lo(l), hi(h) {
    const bool hasLo = l > -kInf, hasHi = h < kInf;
    kind = hasLo ? (hasHi ? Box : Lower) : (hasHi ? Upper : Free);
  }

  // sqrt(y^2 + 1) - 1 without cancellation or overflow.
  static double Lift(double y) {
    const double a = std::fabs(y);
    return a > 1e150 ? a : a * a / (std::sqrt(a * a + 1.0) + 1.0);
  }

  double ToX(double y) const {
    switch (kind) {
      case Free:
        return y;
      case Lower:
        return lo + Lift(y);
      case Upper:
        return hi - Lift(y);
      case Box: {
        // lo (1 - s)/2 + hi (1 + s)/2 cannot overflow; rounding is clamped.
        const double s = std::sin(y);
        const double x = 0.5 * (1.0 - s) * lo + 0.5 * (1.0 + s) * hi;
        return std::min(hi, std::max(lo, x));
      }
    }
    return y;
  }

  double ToY(double x) const {
    switch (kind) {
      case Free:
        return x;
      case Lower: {
        const double t = x - lo;  // y^2 = t (t + 2)
        return std::sqrt(t * (t + 2.0));
      }
      case Upper: {
        const double t = hi - x;
        return std::sqrt(t * (t + 2.0));
      }
      case Box: {
        const double half = 0.5 * hi - 0.5 * lo;
        const double s = (x - (0.5 * lo + 0.5 * hi)) / half;
        return std::asin(std::min(1.0, std::max(-1.0, s)));
      }
    }
    return x;
  }

  bool Inside(double x) const { return std::isfinite(x) && x >= lo && x <= hi; }

  // Search-variable step for a parameter step from x0 (x0 + step, or x0 - step
  // if that leaves the box, or half way to the farther bound), never zero.
  double StepY(double x0, double step) const {
    const double y0 = ToY(x0);
    double dy;
    if (Inside(x0 + step)) {
      dy = ToY(x0 + step) - y0;
    } else if (Inside(x0 - step)) {
      dy = ToY(x0 - step) - y0;
    } else {
      const double far = x0 - lo > hi - x0 ? lo : hi;
      dy = ToY(0.5 * x0 + 0.5 * far) - y0;
    }
    if (dy == 0.0 || !std::isfinite(dy)) dy = std::copysign(1.4901161193847656e-08, step);
    return dy;
  }
};

// The simplex in search variables y (rows of n), its parameters x and values
// (ranked: non-finite as +inf), the vertex order best first, the best point
// ever evaluated and the call budget.
template <class Objective>
class Search {
 public:
  Search(Objective& f, std::vector<Map> maps, int maxCalls)
      : fF(f),
        fMaps(std::move(maps)),
        fN(fMaps.size()),
        fMaxCalls(maxCalls),
        fY((fN + 1) * fN),
        fX((fN + 1) * fN),
        fValue(fN + 1),
        fOrder(fN + 1),
        fScale(fN),
        fCentroid(fN),
        fTrialY(fN),
        fTrialX(fN),
        fSecondY(fN),
        fSecondX(fN),
        fPoint(fN) {
    // Gao and Han's coefficients; the classic ones for n <= 2.
    const double d = static_cast<double>(std::max<std::size_t>(fN, 2));
    fExpansion = 1.0 + 2.0 / d;
    fContraction = 0.75 - 0.5 / d;
    fShrink = 1.0 - 1.0 / d;
  }

  int Calls() const { return fCalls; }
  const std::vector<double>& BestX() const { return fBestX; }
  // The objective as returned at BestX; while no finite value has been seen
  // (every later value ties the first), the value at the start.
  double BestRaw() const { return fBestRaw; }

  // Vertex 0 at the start, vertex j + 1 one search step along coordinate j;
  // the N + 1 calls fit in any budget the arguments check lets through.
  void Build(const std::vector<double>& start, const std::vector<double>& step) {
    for (std::size_t j = 0; j < fN; ++j) {
      fY[j] = fMaps[j].ToY(start[j]);
      fScale[j] = std::fabs(fMaps[j].StepY(start[j], step[j]));
    }
    for (std::size_t i = 1; i <= fN; ++i) {
      for (std::size_t j = 0; j < fN; ++j) fY[i * fN + j] = fY[j];
      fY[i * fN + i - 1] += fMaps[i - 1].StepY(start[i - 1], step[i - 1]);
    }
    for (std::size_t i = 0; i <= fN; ++i) EvaluateVertex(i);
    Sort();
  }

  bool AllInfinite() const { return !(fValue[fOrder[0]] < kInf); }

  // Size and spread tests of the class notes on the present simplex.
  bool Converged(double xTolerance, double fTolerance) const {
    const double fb = fValue[fOrder[0]];
    const double fw = fValue[fOrder[fN]];
    // Values never agree closer than their rounding: 4 eps relative is
    // always enough, and so is a simplex that has shrunk to the rounding of
    // its coordinates, where only the objective's own rounding tells the
    // vertices apart.
    const double fb1 = std::fabs(fb);
    const bool spread = fw - fb <= std::max(fTolerance * std::max(1.0, fb1), kRounding * fb1);
    if (!spread && !WithinRounding()) return false;
    return SizeMet(xTolerance);
  }

  bool SizeMet(double xTolerance) const {
    const double* xb = &fX[fOrder[0] * fN];
    for (std::size_t i = 0; i <= fN; ++i) {
      const double* xi = &fX[i * fN];
      for (std::size_t j = 0; j < fN; ++j) {
        const double ab = std::fabs(xb[j]);
        if (!(std::fabs(xi[j] - xb[j]) <= std::max(xTolerance * std::max(1.0, ab), kRounding * ab)))
          return false;
      }
    }
    return true;
  }

  // Every vertex within 4 eps of the best, coordinate by coordinate.
  bool WithinRounding() const {
    const double* xb = &fX[fOrder[0] * fN];
    for (std::size_t i = 0; i <= fN; ++i) {
      const double* xi = &fX[i * fN];
      for (std::size_t j = 0; j < fN; ++j)
        if (!(std::fabs(xi[j] - xb[j]) <= kRounding * std::fabs(xb[j]))) return false;
    }
    return true;
  }

  // One Nelder–Mead iteration; false if the budget ran out within it.
  bool Iterate() {
    const std::size_t w = fOrder[fN];
    const double fBest = fValue[fOrder[0]];
    const double fNext = fValue[fOrder[fN - 1]];
    const double fWorst = fValue[w];
    Centroid(w);
    const double* yw = &fY[w * fN];
    // Reflection, alpha = 1.
    for (std::size_t j = 0; j < fN; ++j) fTrialY[j] = 2.0 * fCentroid[j] - yw[j];
    double fr;
    if (!Evaluate(fTrialY.data(), fTrialX.data(), fr)) return false;
    if (fr < fBest) {
      for (std::size_t j = 0; j < fN; ++j)
        fSecondY[j] = fCentroid[j] + fExpansion * (fCentroid[j] - yw[j]);
      double fe;
      if (!Evaluate(fSecondY.data(), fSecondX.data(), fe)) return false;
      if (fe < fr) {
        Accept(w, fSecondY, fSecondX, fe);
      } else {
        Accept(w, fTrialY, fTrialX, fr);
      }
      return true;
    }
    if (fr < fNext) {
      Accept(w, fTrialY, fTrialX, fr);
      return true;
    }
    // Outside contraction towards the reflection, or inside towards the worst.
    const bool outside = fr < fWorst;
    const double* from = outside ? fTrialY.data() : yw;
    for (std::size_t j = 0; j < fN; ++j)
      fSecondY[j] = fCentroid[j] + fContraction * (from[j] - fCentroid[j]);
    double fc;
    if (!Evaluate(fSecondY.data(), fSecondX.data(), fc)) return false;
    if (outside ? fc <= fr : fc < fWorst) {
      Accept(w, fSecondY, fSecondX, fc);
      return true;
    }
    return ShrinkTowardsBest(fShrink);
  }

  // Normalised volume of the simplex edges from the best vertex, each
  // coordinate scaled by its first step, by modified Gram–Schmidt.
  bool Collapsed() {
    if (fN < 2) return false;
    const std::size_t b = fOrder[0];
    std::vector<double>& q = fBasis;
    q.assign(fN * fN, 0.0);
    double volume = 1.0;
    std::size_t k = 0;
    for (std::size_t i = 0; i <= fN; ++i) {
      if (i == b) continue;
      double* v = &q[k * fN];
      double norm0 = 0.0;
      for (std::size_t j = 0; j < fN; ++j) {
        v[j] = (fY[i * fN + j] - fY[b * fN + j]) / fScale[j];
        norm0 += v[j] * v[j];
      }
      norm0 = std::sqrt(norm0);
      if (!(norm0 > 0.0)) return true;
      for (std::size_t j = 0; j < fN; ++j) v[j] /= norm0;
      for (std::size_t p = 0; p < k; ++p) {
        const double* u = &q[p * fN];
        double dot = 0.0;
        for (std::size_t j = 0; j < fN; ++j) dot += u[j] * v[j];
        for (std::size_t j = 0; j < fN; ++j) v[j] -= dot * u[j];
      }
      double r = 0.0;
      for (std::size_t j = 0; j < fN; ++j) r += v[j] * v[j];
      r = std::sqrt(r);
      volume *= r;
      if (!(volume >= kCollapsed)) return true;
      for (std::size_t j = 0; j < fN; ++j) v[j] /= r;
      ++k;
    }
    return false;
  }

  // Rebuilds the simplex around its best vertex with the first steps scaled to
  // its present extent; false if the budget ran out.
  bool Restart() {
    const std::size_t b = fOrder[0];
    double extent = 0.0;
    for (std::size_t i = 0; i <= fN; ++i)
      for (std::size_t j = 0; j < fN; ++j)
        extent = std::max(extent, std::fabs(fY[i * fN + j] - fY[b * fN + j]) / fScale[j]);
    if (!(extent > 0.0)) return true;
    std::size_t row = 0;
    for (std::size_t i = 0; i <= fN; ++i) {
      if (i == b) continue;
      for (std::size_t j = 0; j < fN; ++j) fY[i * fN + j] = fY[b * fN + j];
      fY[i * fN + row] += extent * fScale[row];
      ++row;
    }
    for (std::size_t i = 0; i <= fN; ++i)
      if (i != b && !EvaluateVertex(i)) return false;
    Sort();
    return true;
  }

 private:
  // Maps y to x and calls the objective; false (no call) when the budget is spent.
  bool Evaluate(const double* y, double* x, double& value) {
    if (fCalls >= fMaxCalls) return false;
    for (std::size_t j = 0; j < fN; ++j) fPoint[j] = x[j] = fMaps[j].ToX(y[j]);
    const double raw = static_cast<double>(fF(fPoint));
    ++fCalls;
    value = Rank(raw);
    if (value < Rank(fBestRaw) || fBestX.empty()) {
      fBestRaw = raw;
      fBestX = fPoint;
    }
    return true;
  }

  bool EvaluateVertex(std::size_t i) { return Evaluate(&fY[i * fN], &fX[i * fN], fValue[i]); }

  void Centroid(std::size_t w) {
    std::fill(fCentroid.begin(), fCentroid.end(), 0.0);
    for (std::size_t i = 0; i <= fN; ++i) {
      if (i == w) continue;
      for (std::size_t j = 0; j < fN; ++j) fCentroid[j] += fY[i * fN + j];
    }
    const double inv = 1.0 / static_cast<double>(fN);
    for (double& c : fCentroid) c *= inv;
  }

  // Vertex w takes the trial point; it goes after the vertices of equal value.
  void Accept(std::size_t w, const std::vector<double>& y, const std::vector<double>& x,
              double value) {
    std::copy(y.begin(), y.end(), fY.begin() + static_cast<std::ptrdiff_t>(w * fN));
    std::copy(x.begin(), x.end(), fX.begin() + static_cast<std::ptrdiff_t>(w * fN));
    fValue[w] = value;
    std::size_t k = fN;
    while (k > 0 && fValue[fOrder[k - 1]] > value) {
      fOrder[k] = fOrder[k - 1];
      --k;
    }
    fOrder[k] = w;
  }

  bool ShrinkTowardsBest(double delta) {
    const std::size_t b = fOrder[0];
    for (std::size_t k = 1; k <= fN; ++k) {
      const std::size_t i = fOrder[k];
      for (std::size_t j = 0; j < fN; ++j)
        fY[i * fN + j] = fY[b * fN + j] + delta * (fY[i * fN + j] - fY[b * fN + j]);
    }
    for (std::size_t k = 1; k <= fN; ++k)
      if (!EvaluateVertex(fOrder[k])) return false;
    Sort();
    return true;
  }

  void Sort() {
    for (std::size_t i = 0; i <= fN; ++i) fOrder[i] = i;
    std::stable_sort(fOrder.begin(), fOrder.end(),
                     [this](std::size_t a, std::size_t c) { return fValue[a] < fValue[c]; });
  }

  Objective& fF;
  std::vector<Map> fMaps;
  std::size_t fN;
  int fMaxCalls;
  int fCalls = 0;
  std::vector<double> fY, fX, fValue;
  std::vector<std::size_t> fOrder;
  std::vector<double> fScale;  // |first search step| of each coordinate
  std::vector<double> fCentroid, fTrialY, fTrialX, fSecondY, fSecondX, fPoint, fBasis;
  double fExpansion = 2.0, fContraction = 0.5, fShrink = 0.5;
  double fBestRaw = kNaN;  // ranks as +inf until the first call
  std::vector<double> fBestX;
};

// The first fault of the arguments, or null.
const char* BadArguments(const KxNelderMead& s, const std::vector<double>& start,
                         const std::vector<double>& step, const std::vector<double>* lower,
                         const std::vector<double>* upper) {
  if (start.empty()) return "empty start point";
  if (step.size() != start.size()) return "start and step differ in size";
  for (std::size_t j = 0; j < start.size(); ++j) {
    if (!std::isfinite(start[j]) || !std::isfinite(step[j])) return "start or step not finite";
    if (step[j] == 0.0) return "zero step";
  }
  if (!(s.GetXTolerance() >= 0.0) || !(s.GetFTolerance() >= 0.0))
    return "tolerance NaN or negative";
  if (static_cast<double>(s.GetMaxCalls()) < static_cast<double>(start.size()) + 1.0)
    return "maxCalls below the N + 1 calls of the starting simplex";
  if (lower == nullptr) return nullptr;
  if (lower->size() != start.size() || upper->size() != start.size())
    return "bounds and start differ in size";
  for (std::size_t j = 0; j < start.size(); ++j) {
    const double l = (*lower)[j], u = (*upper)[j];
    if (std::isnan(l) || std::isnan(u) || !(l < u) || l == kInf || u == -kInf)
      return "bound NaN or lower not below upper";
    if (start[j] < l || start[j] > u) return "start outside the bounds";
  }
  return nullptr;
}

}  // namespace

KxNelderMead::KxNelderMead(double xTolerance, double fTolerance, int maxCalls)
    : fXTolerance(xTolerance), fFTolerance(fTolerance), fMaxCalls(maxCalls) {}

KxMinimum KxNelderMead::Run(ObjectiveRef f, std::vector<double> start, std::vector<double> step,
                            const std::vector<double>* lower,
                            const std::vector<double>* upper) const {
  if (const char* fault = BadArguments(*this, start, step, lower, upper)) {
    KxException(kOrigin, "InvalidCall", KxExceptionSeverity(0), fault);
    return {std::move(start), kNaN, 0, KxMinimumStatus::BadInput};
  }
  const std::size_t n = start.size();
  std::vector<Map> maps(n);
  if (lower != nullptr)
    for (std::size_t j = 0; j < n; ++j) maps[j] = Map((*lower)[j], (*upper)[j]);

  Search<ObjectiveRef> search(f, std::move(maps), fMaxCalls);
  search.Build(start, step);
  if (search.AllInfinite()) {
    KxException(kOrigin, "Error", KxExceptionSeverity(0),
                "no finite value on the starting simplex");
    return {std::move(start), search.BestRaw(), search.Calls(), KxMinimumStatus::NotFinite};
  }
  // Collapse is checked every n iterations while the size test fails.
  const std::size_t every = n;
  std::size_t iteration = 0;
  bool converged = search.Converged(fXTolerance, fFTolerance);
  while (!converged) {
    if (!search.Iterate()) break;
    converged = search.Converged(fXTolerance, fFTolerance);
    if (converged || ++iteration % every != 0) continue;
    if (!search.SizeMet(fXTolerance) && search.Collapsed() && !search.Restart()) break;
    converged = search.Converged(fXTolerance, fFTolerance);
  }
  if (!converged)
    KxException(kOrigin, "Error", KxExceptionSeverity(0),
                ("call limit of " + std::to_string(fMaxCalls) + " reached").c_str());
  return {search.BestX(), search.BestRaw(), search.Calls(),
          converged ? KxMinimumStatus::Converged : KxMinimumStatus::CallLimit};
}
