/// \class KxSimplexDownhill
/// KxSimplexDownhill — downhill simplex (Nelder–Mead) minimiser of a member
/// function of N parameters offered by a target object of type T.
///
/// The variant: a fixed starting simplex (the N unit vectors and the all-ones
/// vector, whatever the target), reflection coefficient 2.0 (not the customary
/// 1.0), expansion 2.0, contraction 0.5, shrink towards the best vertex, and a
/// convergence test on the mean absolute deviation of the heights (the
/// target's values at the vertices) relative to the magnitude of their mean:
///   rel = (sum_i |h_i - mean| / (N+1)) / |mean|,  converged when 2^-52 > rel.
/// Heights of either sign are judged alike (a negative mean does not pass a
/// wide simplex); heights that straddle 0 with a mean near 0 pass only once
/// they agree to 2^-52 of it, and heights all 0 (rel = 0/0) or containing a
/// NaN never pass. For heights >= 0, as in the tester's tail fit, |mean| is
/// the mean and the test is unchanged bit for bit. GetMinimum runs
/// two passes of at most 10000 iterations each; the second restarts from the
/// fixed simplex with its all-ones vertex replaced by the first pass's best.
/// Because the test is relative, a minimum value of 0 is approached but never
/// accepted: both passes then run to the iteration limit. The next-worst height
/// of a move is a running maximum from 0, so on negative heights every negative
/// reflection is kept and the search wanders to the limit; KxNelderMead is the
/// general minimiser. With N = 2 (the
/// library's use) a smooth bowl is located to about sqrt(2^-52) relative to its
/// curvature, e.g. within 3e-8 of the minimum of (p0-3)^2 + (p1+1)^2 + 1 in
/// about 750 calls; for larger N the long reflections can collapse the simplex
/// before the minimum (at N = 4 such a bowl stops 4e-4 above its minimum).
///
/// T must offer `double slope_fitting_function(std::vector<double>)`, called
/// through a non-const pointer (it may be private if T befriends this
/// template); each call receives its own copy of the point. The target is not
/// owned and must outlive the minimiser. Nothing is reported or tested: NaN and
/// infinite heights only steer the comparisons, which are all false on NaN.
/// One iteration calls the target N+1 times for the heights plus once or twice
/// for trial points, so a search makes at most 2 * 10000 * (N+3) calls.
///
/// Choices: for N <= 0 there is no simplex; the target is never called,
/// GetMinimum returns NaN and GetMinimumPoint an empty vector. The shrink step
/// leaves the best vertex untouched (its midpoint with itself), so huge
/// coordinates cannot overflow there. Copying is forbidden.
#ifndef KxSimplexDownhill_hh
#define KxSimplexDownhill_hh

#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

template <class T>
class KxSimplexDownhill {
 public:
  /// Stores the target (not owned, must stay valid) and the number of
  /// parameters n; the simplex stays empty until a search. Calls init().
  KxSimplexDownhill(T* pTarget, int n) : fTarget(pTarget), fNumberOfVariables(n) { init(); }
  ~KxSimplexDownhill() = default;

  KxSimplexDownhill(const KxSimplexDownhill&) = delete;
  KxSimplexDownhill& operator=(const KxSimplexDownhill&) = delete;
  /// Takes other's target, settings, simplex and result; allocates nothing.
  /// other keeps its target, N and settings with an empty simplex and no
  /// result: its next GetMinimumPoint searches afresh.
  KxSimplexDownhill(KxSimplexDownhill&& other) noexcept
      : fSimplex(std::move(other.fSimplex)),
        fHeights(std::move(other.fHeights)),
        fTarget(other.fTarget),
        fNumberOfVariables(other.fNumberOfVariables),
        fReflectionCoefficient(other.fReflectionCoefficient),
        fContractionCoefficient(other.fContractionCoefficient),
        fExpansionCoefficient(other.fExpansionCoefficient),
        fTolerance(other.fTolerance),
        fMaxIterations(other.fMaxIterations),
        fMinimized(std::exchange(other.fMinimized, false)),
        fMinimumPoint(std::move(other.fMinimumPoint)) {
    other.Emptied();
  }
  /// The same as assignment; self-assignment does nothing.
  KxSimplexDownhill& operator=(KxSimplexDownhill&& other) noexcept {
    if (this != &other) {
      fSimplex = std::move(other.fSimplex);
      fHeights = std::move(other.fHeights);
      fTarget = other.fTarget;
      fNumberOfVariables = other.fNumberOfVariables;
      fReflectionCoefficient = other.fReflectionCoefficient;
      fContractionCoefficient = other.fContractionCoefficient;
      fExpansionCoefficient = other.fExpansionCoefficient;
      fTolerance = other.fTolerance;
      fMaxIterations = other.fMaxIterations;
      fMinimized = std::exchange(other.fMinimized, false);
      fMinimumPoint = std::move(other.fMinimumPoint);
      other.Emptied();
    }
    return *this;
  }

  /// Resets the coefficients (2.0, 0.5, 2.0), the tolerance (2^-52) and the
  /// iteration limit (10000), and marks the minimiser as not minimised.
  void init();

  /// Runs both passes afresh from the fixed starting simplex and returns the
  /// mean height of the final simplex (NaN for N <= 0). At most
  /// 2 * 10000 * (N+3) target calls; as few as 2 (N+1) for a flat target.
  double GetMinimum();

  /// The best vertex (N entries): runs GetMinimum first unless it has completed
  /// since construction or the last init(); otherwise makes no target call.
  std::vector<double> GetMinimumPoint();

  /// Starting simplex: vertex i < N is the unit vector e_i, vertex N is all
  /// ones. Heights already held are kept (new ones are 0).
  void initialize();

  /// Evaluates the target at a copy of every vertex, in index order.
  void calHeights();

  /// The convergence test above on the stored heights; false with no simplex.
  bool isItGoodEnough() const;

  /// Centroid of all vertices but vertex k (an index outside the simplex
  /// excludes none); every coordinate is divided by N before it is summed.
  std::vector<double> calCentroid(int k) const;

  /// Trial points for a moved point p and the centroid ctr, both of N entries
  /// (not checked), formed as (1 + a) ctr - a p, (1 - g) ctr + g p and
  /// (1 - b) ctr + b p with the coefficients a = 2, g = 2, b = 0.5.
  /// Reflection: 3 ctr - 2 p.
  std::vector<double> getReflectionPoint(std::vector<double> p, std::vector<double> ctr) const;
  /// Expansion: 2 p - ctr.
  std::vector<double> getExpansionPoint(std::vector<double> p, std::vector<double> ctr) const;
  /// Contraction: (ctr + p) / 2.
  std::vector<double> getContractionPoint(std::vector<double> p, std::vector<double> ctr) const;

  /// One pass: up to 10000 iterations of heights, convergence test and one
  /// reflection, expansion, contraction or shrink of the worst vertex. On the
  /// limit the stored heights are those of the last iteration's start.
  void doDownhill();

 private:
  /// Target value at p; the target receives its own copy.
  double Height(const std::vector<double>& p) { return fTarget->slope_fitting_function(p); }
  /// (0 + h_0 + ... + h_N) / (N+1), NaN with no simplex.
  double MeanHeight() const;
  /// Index of the first smallest stored height (0 with no simplex).
  std::size_t BestIndex() const;
  /// N as a size, 0 for N <= 0.
  std::size_t Dimension() const {
    return fNumberOfVariables > 0 ? static_cast<std::size_t>(fNumberOfVariables) : 0;
  }
  /// Clears the containers a move left behind (no allocation).
  void Emptied() noexcept {
    fSimplex.clear();
    fHeights.clear();
    fMinimumPoint.clear();
  }
  /// cc * ctr + cp * p, coordinate by coordinate, N entries.
  std::vector<double> Combine(double cc, const std::vector<double>& ctr, double cp,
                              const std::vector<double>& p) const;

  std::vector<std::vector<double>> fSimplex;
  std::vector<double> fHeights;
  T* fTarget;
  int fNumberOfVariables;
  double fReflectionCoefficient = 0.0;
  double fContractionCoefficient = 0.0;
  double fExpansionCoefficient = 0.0;
  double fTolerance = 0.0;
  int fMaxIterations = 0;
  bool fMinimized = false;
  std::vector<double> fMinimumPoint;
};

template <class T>
void KxSimplexDownhill<T>::init() {
  fReflectionCoefficient = 2.0;
  fContractionCoefficient = 0.5;
  fExpansionCoefficient = 2.0;
  fTolerance = std::numeric_limits<double>::epsilon();  // 2^-52
  fMaxIterations = 10000;
  fMinimized = false;
}

template <class T>
double KxSimplexDownhill<T>::GetMinimum() {
  initialize();
  doDownhill();
  if (!fHeights.empty()) fMinimumPoint = fSimplex[BestIndex()];
  // Second pass: the all-ones vertex gives way to the first pass's best.
  initialize();
  if (!fSimplex.empty()) fSimplex.back() = fMinimumPoint;
  doDownhill();
  fMinimized = true;
  return MeanHeight();
}

template <class T>
std::vector<double> KxSimplexDownhill<T>::GetMinimumPoint() {
  if (!fMinimized) GetMinimum();
  if (!fHeights.empty()) fMinimumPoint = fSimplex[BestIndex()];
  return fMinimumPoint;
}

template <class T>
void KxSimplexDownhill<T>::initialize() {
  const std::size_t n = Dimension();
  const std::size_t vertices = n > 0 ? n + 1 : 0;
  fSimplex.resize(vertices);
  fHeights.resize(vertices);
  for (std::size_t i = 0; i < n; ++i) {
    fSimplex[i].assign(n, 0.0);
    fSimplex[i][i] = 1.0;
  }
  if (n > 0) fSimplex[n].assign(n, 1.0);
}

template <class T>
void KxSimplexDownhill<T>::calHeights() {
  for (std::size_t i = 0; i < fHeights.size(); ++i) fHeights[i] = Height(fSimplex[i]);
}

template <class T>
bool KxSimplexDownhill<T>::isItGoodEnough() const {
  if (fHeights.empty()) return false;
  const double mean = MeanHeight();
  double dev = 0.0;
  for (double h : fHeights) dev += std::fabs(h - mean);
  // Relative to |mean|: a negative mean must not make rel negative and pass a
  // wide simplex. For heights >= 0 (the tester's tail fit) |mean| is the mean,
  // bit for bit. A NaN rel (all heights 0, or a NaN) fails the comparison.
  const double rel = (dev / static_cast<double>(fHeights.size())) / std::fabs(mean);
  return fTolerance > rel;
}

template <class T>
std::vector<double> KxSimplexDownhill<T>::calCentroid(int k) const {
  const std::size_t n = Dimension();
  const double divisor = fNumberOfVariables;
  std::vector<double> ctr(n, 0.0);
  for (std::size_t i = 0; i < fSimplex.size(); ++i) {
    if (static_cast<int>(i) == k) continue;
    for (std::size_t j = 0; j < n; ++j) ctr[j] = fSimplex[i][j] / divisor + ctr[j];
  }
  return ctr;
}

template <class T>
std::vector<double> KxSimplexDownhill<T>::getReflectionPoint(std::vector<double> p,
                                                             std::vector<double> ctr) const {
  return Combine(1.0 + fReflectionCoefficient, ctr, -fReflectionCoefficient, p);
}

template <class T>
std::vector<double> KxSimplexDownhill<T>::getExpansionPoint(std::vector<double> p,
                                                            std::vector<double> ctr) const {
  return Combine(1.0 - fExpansionCoefficient, ctr, fExpansionCoefficient, p);
}

template <class T>
std::vector<double> KxSimplexDownhill<T>::getContractionPoint(std::vector<double> p,
                                                              std::vector<double> ctr) const {
  return Combine(1.0 - fContractionCoefficient, ctr, fContractionCoefficient, p);
}

template <class T>
void KxSimplexDownhill<T>::doDownhill() {
  if (fMaxIterations <= 0 || fHeights.empty()) return;
  const std::size_t vertices = fHeights.size();
  const std::size_t n = Dimension();
  for (int iteration = 0; iteration < fMaxIterations; ++iteration) {
    calHeights();
    if (isItGoodEnough()) return;

    // Worst w and best b, first index on ties; next is the running maximum of
    // the other heights from 0, so it is never below 0.
    std::size_t w = 0;
    for (std::size_t i = 1; i < vertices; ++i)
      if (fHeights[i] > fHeights[w]) w = i;
    const std::size_t b = BestIndex();
    const double maxH = fHeights[w];
    const double minH = fHeights[b];
    double next = 0.0;
    for (std::size_t i = 0; i < vertices; ++i)
      if (i != w && fHeights[i] > next) next = fHeights[i];

    const std::vector<double> ctr = calCentroid(static_cast<int>(w));
    std::vector<double> rr = getReflectionPoint(fSimplex[w], ctr);
    const double hr = Height(rr);
    if (hr <= minH) {
      std::vector<double> ee = getExpansionPoint(rr, ctr);
      const double he = Height(ee);
      fSimplex[w] = he <= minH ? std::move(ee) : std::move(rr);
    } else if (hr <= next) {
      fSimplex[w] = std::move(rr);
    } else {
      if (hr <= maxH) fSimplex[w] = std::move(rr);
      std::vector<double> kk = getContractionPoint(fSimplex[w], ctr);
      const double hc = Height(kk);
      if (hc <= maxH) {
        fSimplex[w] = std::move(kk);
      } else {
        for (std::size_t i = 0; i < vertices; ++i) {
          if (i == b) continue;
          for (std::size_t j = 0; j < n; ++j)
            fSimplex[i][j] = (fSimplex[i][j] + fSimplex[b][j]) * 0.5;
        }
      }
    }
  }
}

template <class T>
double KxSimplexDownhill<T>::MeanHeight() const {
  if (fHeights.empty()) return std::numeric_limits<double>::quiet_NaN();
  double sum = 0.0;
  for (double h : fHeights) sum += h;
  return sum / static_cast<double>(fHeights.size());
}

template <class T>
std::size_t KxSimplexDownhill<T>::BestIndex() const {
  std::size_t b = 0;
  for (std::size_t i = 1; i < fHeights.size(); ++i)
    if (fHeights[i] < fHeights[b]) b = i;
  return b;
}

template <class T>
std::vector<double> KxSimplexDownhill<T>::Combine(double cc, const std::vector<double>& ctr,
                                                  double cp, const std::vector<double>& p) const {
  const std::size_t n = Dimension();
  std::vector<double> q(n);
  for (std::size_t j = 0; j < n; ++j) q[j] = cc * ctr[j] + cp * p[j];
  return q;
}

#endif
