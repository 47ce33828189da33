// KxConvergenceTester — convergence figures of a Monte Carlo tally.
//
// The caller adds one score per event, in event order (zero for an event that
// contributed nothing). calStat() then computes from all scores so far: the
// mean, variance, standard deviation and relative error r of the mean, the
// efficiency (fraction of non-zero scores), the efficiency and intrinsic parts
// of r^2, the variance of the variance (VOV), the figure of merit
// FOM = 1 / (r^2 T) with T the CPU time since construction, the SHIFT, and the
// largest score with the same figures as if one more event of that score had
// happened (the affected figures). It then fits the tail of the largest
// scores with a generalised Pareto density (the slope, via a downhill-simplex
// minimiser owned until the next fit) and records the same figures at 16
// points of the run (the history). ShowResult prints the figures and eight
// pass/fail checks: seven on the second half of the history (the mean and the
// FOM uncorrelated with the event count, r and VOV falling with it, r < 0.1)
// and the slope >= 3. The Get* accessors give the same figures and the pass
// count without parsing text, so that a run can stop once all eight pass.
//
// Storage. Event indices arrive in increasing order, so the non-zero scores are
// kept as an append-only table of (event, score), 12 bytes per non-zero score,
// ordered by event, one score per event, in blocks that never move. The CPU time
// at the start of every AddScore call is kept as one double per event. Scores
// are not otherwise kept; the 201 largest positive ones are kept in order for
// the tail fit.
//
// Choices:
// - Scores below zero enter the table and the sum like any other. The largest
//   score is the largest value, the scan starting from 0: if no score is
//   positive it is 0 at event 0, taking no time, and a negative score never
//   enters the list of top scores.
// - A NaN score enters the table and the sum (so the figures become NaN), but
//   it never compares greater than anything: it enters neither the list of top
//   scores nor the largest score, and the list stays non-increasing.
// - The event count is a 32-bit int, as the event indices of the table: a run
//   holds at most 2^31 - 1 events.
// - A list of top scores without a positive entry (at least 500 non-zero
//   scores, none positive) leaves nothing to fit: the fit does not run and
//   the slope becomes 0, so the slope check fails.
// - The accessors run the checks into a stream without a buffer, so the
//   count is that of ShowResult and nothing is printed.
//
// Nothing is reported through KxException. calStat writes one notice to
// Kxcout when fewer than 500 scores are non-zero. CPU times are read through
// KxTimer (one Stop() and two reads per AddScore).
#ifndef KxConvergenceTester_hh
#define KxConvergenceTester_hh

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "KxSimplexDownhill.hh"
#include "KxTimer.hh"

class KxConvergenceTester {
 public:
  /// An empty tester; creates and starts its timer (the CPU-time origin).
  KxConvergenceTester();
  /// Releases the timer, the minimiser if any, and all containers.
  ~KxConvergenceTester();

  KxConvergenceTester(const KxConvergenceTester&) = delete;
  KxConvergenceTester& operator=(const KxConvergenceTester&) = delete;

  /// Records the score of the next event. Reads the CPU time once (timer
  /// Stop() and two reads) for every score; a non-zero score is appended to
  /// the table, added to the sum and, if greater than the last of the top
  /// scores, inserted after all equal entries (binary search, list of at most
  /// 201). A zero score (either sign) touches only the count and the times.
  /// Amortised O(1) apart from the rare insertion; allocates only when the
  /// time array grows and for a new table block every 65536 non-zero scores.
  void AddScore(double x);

  /// Recomputes every figure from all scores so far in three passes over the
  /// non-zero scores (zero scores enter through their count), then cuts the
  /// top scores to 5 % of the non-zero ones and runs the tail fit (with at
  /// least 500 non-zero scores, otherwise a notice on Kxcout), updates the
  /// history and marks the figures current. Divisions are not guarded: no
  /// score gives NaN, one event an infinite variance, T = 0 an infinite FOM.
  /// O(number of non-zero scores) plus the fit (at most 2 x 10000 simplex
  /// iterations of 10-bin objective evaluations).
  void calStat();

  /// Prints the 24-line result on out: eight figures, the largest score, five
  /// affected figures with their ratios to the run's (unguarded divisions),
  /// the seven history checks, the slope check (fSlope >= 3), the pass count
  /// and an empty line. Calls calStat first if scores were added since the
  /// last one. Uses the stream's own number formatting.
  void ShowResult(std::ostream& out);
  /// Prints the stored history: the header "i/16 till_ith  mean ..." and one
  /// row per point (index, grid event, ten figures, each after a blank, and a
  /// closing blank). Never recomputes: shows the last calStat, or zeros.
  void ShowHistory(std::ostream& out);

  /// The figures of the result, brought up to date first as ShowResult does
  /// (calStat, with its Kxcout notice below 500 non-zero scores, when scores
  /// were added since the last computation).
  double GetEfficiency();
  double GetMean();
  double GetVariance();
  double GetSD();
  double GetR();
  double GetShift();
  double GetVOV();
  double GetFOM();
  double GetLargestScore();
  int GetLargestScoreEvent();  ///< 0-based event index
  double GetAffectedMean();
  double GetAffectedVariance();
  double GetAffectedR();
  double GetAffectedShift();
  double GetAffectedFOM();
  /// Slope of the score tail from the last fit: 10 for a flat or light tail,
  /// 1 + 1/k for a fitted shape k >= 1/9, 0 before any fit.
  double GetSlope();
  /// Number of the eight checks passed, as the pass line of ShowResult would
  /// print it; runs the checks (updating the count) without printing them.
  int GetChecksPassed();

  /// Fits the tail of the given top scores (non-increasing, a trailing 0
  /// being the placeholder) and sets fSlope: 10 if the positive scores lie
  /// within 1 % of the largest; otherwise a 10-bin logarithmic density of
  /// them, divided by the event count, is fitted by a generalised Pareto
  /// density (scale a, shape k) with a new minimiser, and fSlope = 1 + 1/k,
  /// or 10 for k < 1/9 or above 10. The minimiser is kept until the next fit.
  /// A list with no positive entry (empty or the placeholder alone) fits
  /// nothing and sets fSlope = 0; neither it nor a flat list touches the tail
  /// arrays or the minimiser of an earlier fit.
  void calc_slope_fit(std::vector<double> topScores);
  /// Sum of squared residuals between the tail density and the generalised
  /// Pareto density at q = (a, k) (two entries, as the minimiser passes;
  /// not checked); 3.402823466e+38 for a <= 0 or k = 0, and
  /// that penalty added for every bin where 1 + k x / a < 0. One pow per bin;
  /// reads fTailX and fTailDensity and changes nothing.
  double slope_fitting_function(std::vector<double> q);

  /// fGridEvents[i - 1] = int(n / 16 * i - 0.1), i = 1 ... 16: the 0-based
  /// index of the last event of each sixteenth of the run (all 0 for n = 0).
  void calc_grid_point_of_history();
  /// The calStat figures over the first g + 1 events at each grid event g,
  /// except the FOM, which takes the CPU time after g events. Unguarded
  /// divisions as in calStat. One pass over the non-zero scores for the
  /// counts and sums, then one over the first events of each point.
  void calc_stat_history();
  /// Runs the seven checks on the second half of the history (points 9-16),
  /// one line each on out, and sets fChecksPassed to their passes. Reads the
  /// history as stored; a NaN correlation fails its check.
  void check_stat_history(std::ostream& out);
  /// Pearson correlation of the first n pairs of x and y; NaN for n <= 0 or a
  /// constant x or y.
  double calc_Pearson_r(int n, std::vector<double> x, std::vector<double> y);
  /// True if no entry exceeds its predecessor (equal neighbours and arrays
  /// of one entry pass); on true also adds 1 to fChecksPassed.
  bool is_monotonically_decrease(std::vector<double> v);

 private:
  friend class KxConvergenceTesterProbe;  // test-only access, defined by the tests

  /// The non-zero scores in ascending event order, in blocks of kBlock
  /// (event, score) entries held as two parallel arrays reserved once: an
  /// entry is written once and never moved, so a growing table touches each
  /// page of memory once (on these machines a first touch costs about 4 us
  /// per page, and copying on growth would repeat it).
  class ScoreTable {
   public:
    static constexpr std::size_t kBlock = std::size_t(1) << 16;

    std::size_t size() const { return fSize; }
    void clear() {
      fBlocks.clear();
      fSize = 0;
    }
    void push_back(std::int32_t event, double score) {
      if (fSize % kBlock == 0) AddBlock();
      Block& b = fBlocks.back();
      b.fEvent.push_back(event);
      b.fScore.push_back(score);
      ++fSize;
    }
    /// Calls f(event, score) for every entry in event order.
    template <class F>
    void ForEach(F f) const {
      ForEachOfFirst(fSize, f);
    }
    /// Calls f(event, score) for the first count entries in event order.
    template <class F>
    void ForEachOfFirst(std::size_t count, F f) const {
      for (const Block& b : fBlocks) {
        if (count == 0) return;
        const std::size_t m = std::min(b.fScore.size(), count);
        const std::int32_t* event = b.fEvent.data();
        const double* score = b.fScore.data();
        for (std::size_t i = 0; i < m; ++i) f(event[i], score[i]);
        count -= m;
      }
    }

   private:
    struct Block {
      std::vector<std::int32_t> fEvent;
      std::vector<double> fScore;
    };
    void AddBlock();

    std::vector<Block> fBlocks;
    std::size_t fSize = 0;
  };

  /// Inserts x into fTopScores before the first smaller entry; keeps at most
  /// fMaxTopScores entries.
  void InsertTopScore(double x);
  /// calStat if scores were added since the last one.
  void UpdateStatistics();
  /// The member's value after UpdateStatistics (read through the reference,
  /// so after the update).
  template <class V>
  V Updated(const V& member) {
    UpdateStatistics();
    return member;
  }
  /// Checks 1 to 7 and the slope check on out; fChecksPassed counts them.
  void RunChecks(std::ostream& out);

  static constexpr std::size_t fMaxTopScores = 201;

  ScoreTable fScoresByEvent;
  int fEventCount;
  double fScoreSum;
  std::unique_ptr<KxTimer> fTimer;
  std::vector<double> fCpuTimes;
  double fMean;
  double fVariance;
  double fSD;
  double fRelError;
  double fEfficiency;
  double fR2Eff;
  double fR2Int;
  double fShift;
  double fVOV;
  double fFOM;
  double fLargestScore;
  int fLargestScoreEvent;
  double fAffMean;
  double fAffVariance;
  double fAffSD;
  double fAffRelError;
  double fAffShift;
  double fAffVOV;
  double fAffFOM;
  int fHistPoints;
  std::vector<int> fGridEvents;
  std::vector<double> fHistMean;
  std::vector<double> fHistVar;
  std::vector<double> fHistSD;
  std::vector<double> fHistR;
  std::vector<double> fHistVOV;
  std::vector<double> fHistFOM;
  std::vector<double> fHistShift;
  std::vector<double> fHistEfficiency;
  std::vector<double> fHistR2Eff;
  std::vector<double> fHistR2Int;
  double fSlope;
  std::vector<double> fTopScores;
  std::vector<double> fTailX;
  std::vector<double> fTailDensity;
  int fTailBins;
  std::unique_ptr<KxSimplexDownhill<KxConvergenceTester>> fMinimizer;  // of the last fit
  int fChecksPassed;
  int fChecksTotal;
  bool fStatsCurrent;
};

#endif
