/// \class KxConvergenceTester
/// KxConvergenceTester — convergence figures of a Monte Carlo tally.
///
/// The caller adds one score per event, in event order (zero for an event that
/// contributed nothing). calStat() then computes from all scores so far: the
/// mean, variance, standard deviation and relative error r of the mean, the
/// efficiency (fraction of non-zero scores), the efficiency and intrinsic parts
/// of r^2, the variance of the variance (VOV), the figure of merit
/// FOM = 1 / (r^2 T) with T the time of the tester's clock since construction
/// (Clocks below), the SHIFT, and the
/// largest score with the same figures as if one more event of that score had
/// happened (the affected figures). It then fits the tail of the largest
/// scores with a generalised Pareto density (the slope, via a downhill-simplex
/// minimiser owned until the next fit) and records the same figures at 16
/// points of the run (the history). ShowResult prints the figures and eight
/// pass/fail checks: seven on the second half of the history (the mean and the
/// FOM uncorrelated with the event count, r and VOV falling with it, r < 0.1)
/// and the slope >= 3. The Get* accessors give the same figures and the pass
/// count without parsing text, so that a run can stop once all eight pass;
/// GetCheck gives each check's verdict, figure and limit, and two more checks
/// the eight leave out (the final VOV below 0.1, a FOM constant over the
/// second half).
///
/// Clocks (KxTesterClock). ProcessCpu, the default, reads the process's CPU
/// time through the host's KxTimer: threads working beside the tester count
/// too. ThreadCpu reads the CPU time of the thread that calls AddScore.
/// EventCount counts every event as one unit: T is the number of events, the
/// FOM is per event, no time is read or stored, and a seeded run reports the
/// same, byte for byte, every time. A caller's clock is any callable
/// returning seconds.
///
/// Storage. Event indices arrive in increasing order, so the non-zero scores are
/// kept as an append-only table of (event, score), 12 bytes per non-zero score,
/// ordered by event, one score per event, in blocks that never move. The clock's
/// time at the start of every AddScore call is kept as one double per event
/// (nothing per event on EventCount). Scores
/// are not otherwise kept; the 201 largest positive ones are kept in order for
/// the tail fit.
///
/// Choices:
/// - Scores below zero enter the table and the sum like any other. The largest
///   score is the largest value, the scan starting from 0: if no score is
///   positive it is 0 at event 0, taking no time, and a negative score never
///   enters the list of top scores.
/// - A NaN score enters the table and the sum (so the figures become NaN), but
///   it never compares greater than anything: it enters neither the list of top
///   scores nor the largest score, and the list stays non-increasing.
/// - The event count is a 32-bit int, as the event indices of the table: a run
///   holds at most 2^31 - 1 events.
/// - A list of top scores without a positive entry (at least 500 non-zero
///   scores, none positive) leaves nothing to fit: the fit does not run and
///   the slope becomes 0, so the slope check fails.
/// - The accessors run the checks into a stream without a buffer, so the
///   count is that of ShowResult and nothing is printed.
/// - The accessors, GetCheck, ShowResult and ShowHistory are const: the
///   figures are a cache, brought up to date by the first of them after new
///   scores (calStat, which also cuts the top list and fits the tail). So
///   even const calls on one tester must not run on two threads at once;
///   distinct testers are independent.
/// - ProcessCpu counts every thread of the process: fed from a second
///   thread, such a tester's T grows with all threads' work and its FOM is
///   too small. The first AddScore from a thread other than the first
///   feeding one reports ("KxConvergenceTester::AddScore", "InvalidCall",
///   "ProcessCpu tester fed from a second thread: T counts every thread !"),
///   once per tester; the score is recorded as usual. Use ThreadCpu, or one
///   tester per thread merged at the end.
///
/// Scaling out. Testers fed consecutive pieces of one run (threads, MPI ranks)
/// combine with Merge, in the order of the pieces: the result is the tester that
/// was fed the whole run, its time the sum of the pieces' times. Testers of
/// different clocks do not merge. Pack and Unpack carry a tester, clock
/// included, as bytes between processes.
/// - A tester whose list of top scores was cut by an earlier calStat (to 5 %
///   of its non-zero scores) merges as it stands: the other tester's scores
///   enter the cut list as its own later AddScore calls would, so the result
///   is the whole-stream tester that reported at the same point. The other
///   tester's list is not read (its table holds all its scores), so a cut of
///   its own does not matter. Merging before any report avoids the difference.
/// - Pack keeps what the figures are computed from (clock, event count, times,
///   table of non-zero scores, top scores, slope) and a checksum; the figures
///   and the history are recomputed after Unpack, on first use.
///
/// Only Merge and Unpack report through KxException, when they refuse their
/// argument, and AddScore once as above. calStat writes one notice to Kxcout when fewer than 500
/// scores are non-zero. On ProcessCpu the time is read through KxTimer (one Stop() and two reads
/// per AddScore).
#ifndef KxConvergenceTester_hh
#define KxConvergenceTester_hh

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "KxConvergenceCheck.hh"
#include "KxSimplexDownhill.hh"
#include "KxTimer.hh"

class KxTesterClockSource;
namespace kxpacked {
class Reader;
}

class KxConvergenceTester {
 public:
  /// An empty tester on the ProcessCpu clock; creates and starts its timer
  /// (the CPU-time origin).
  KxConvergenceTester();
  /// An empty tester on the given clock, started now. ProcessCpu is the
  /// default tester. ThreadCpu reads the CPU time of the calling thread (one
  /// getrusage(RUSAGE_THREAD) per score, microsecond resolution): feed the
  /// tester from one thread; made on one thread and fed on another, it counts
  /// the feeding thread's time from its first score there. EventCount
  /// reads nothing and stores no times: event e takes one unit, T is the
  /// number of events, the FOM is per event and a seeded run gives the same
  /// report, byte for byte, every time. A value outside the enumeration
  /// counts as ProcessCpu.
  explicit KxConvergenceTester(KxTesterClock clock);
  /// An empty tester timed by the caller's clock, any callable returning
  /// seconds (from any origin: the first reading, taken here, is the origin).
  /// The callable is stored (std::function, one allocation at most, here)
  /// and called once per AddScore, on the calling thread. An empty callable
  /// gives the ProcessCpu tester.
  explicit KxConvergenceTester(std::function<double()> clock);
  /// Releases the clock, the minimiser if any, and all containers.
  ~KxConvergenceTester();

  KxConvergenceTester(const KxConvergenceTester&) = delete;
  KxConvergenceTester& operator=(const KxConvergenceTester&) = delete;

  /// Moves the whole state, clock, scores, figures and fit results included;
  /// the moved-to tester answers exactly as other did. The minimiser of the
  /// last fit points at its tester and stays behind, released (nothing in
  /// the tester reads it after the fit; the next fit makes a new one).
  /// other is left a valid empty EventCount tester that holds no memory: it
  /// answers as a new EventCount tester does and allocates its small fixed
  /// state (the top-score list and history, about 1.5 KiB) on first use.
  /// Allocates nothing; noexcept.
  KxConvergenceTester(KxConvergenceTester&& other) noexcept;
  /// The same as assignment; the previous state of this tester is released.
  /// Self-assignment does nothing.
  KxConvergenceTester& operator=(KxConvergenceTester&& other) noexcept;

  /// The clock of the tester; empty (std::nullopt) for a caller's clock.
  std::optional<KxTesterClock> GetClock() const;

  /// Records the score of the next event. Reads the clock once for every
  /// score (ProcessCpu: timer Stop() and two reads; ThreadCpu: one
  /// getrusage; EventCount: nothing); a non-zero score is appended to
  /// the table, added to the sum and, if greater than the last of the top
  /// scores, inserted after all equal entries (binary search, list of at most
  /// 201). A zero score (either sign) touches only the count and the times.
  /// Amortised O(1) apart from the rare insertion; on EventCount about 1.5 ns
  /// for a zero score and 9–10 ns for a non-zero one (1.3–1.4 times a plain
  /// Welford update; bench/README.md). Allocates only when the
  /// time array grows (never on EventCount) and for a new table block every
  /// 65536 non-zero scores.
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
  void ShowResult(std::ostream& out) const;
  /// Prints the stored history: the header "i/16 till_ith  mean ..." and one
  /// row per point (index, grid event, ten figures, each after a blank, and a
  /// closing blank). Never recomputes: shows the last calStat, or zeros.
  void ShowHistory(std::ostream& out) const;

  /// The figures of the result, brought up to date first as ShowResult does
  /// (calStat, with its Kxcout notice below 500 non-zero scores, when scores
  /// were added since the last computation).
  double GetEfficiency() const;
  double GetMean() const;              ///< mean score per event
  double GetVariance() const;          ///< variance of the scores
  double GetSD() const;                ///< standard deviation of the scores
  double GetR() const;                 ///< relative error of the mean
  double GetShift() const;             ///< SHIFT (skewness term)
  double GetVOV() const;               ///< variance of the variance
  double GetFOM() const;               ///< figure of merit 1 / (r^2 T)
  double GetLargestScore() const;      ///< the largest score (the earliest of equal ones)
  int GetLargestScoreEvent() const;    ///< 0-based event index
  double GetAffectedMean() const;      ///< mean with one more event of the largest score
  double GetAffectedVariance() const;  ///< variance, same
  double GetAffectedR() const;         ///< relative error, same
  double GetAffectedShift() const;     ///< SHIFT, same
  double GetAffectedFOM() const;       ///< FOM, same
  /// Slope of the score tail from the last fit: 10 for a flat or light tail,
  /// 1 + 1/k for a fitted shape k >= 1/9, 0 before any fit.
  double GetSlope() const;
  /// Number of the eight checks passed, as the pass line of ShowResult would
  /// print it; runs the checks (updating the count) without printing them.
  int GetChecksPassed() const;

  /// Number of checks GetCheck serves: 10. Checks 0 ... 7 are those of
  /// ShowResult, in its order, and agree with its lines; 8 and 9 are two more
  /// that ShowResult and its pass count leave out.
  int GetCheckCount() const;
  /// Check i after bringing the figures up to date (as ShowResult does):
  ///   0 "mean_random"    t of (grid event, mean) < 0.429318
  ///   1 "r_inverse_sqrt" t of (1 / sqrt(grid event), r) > 1.090546
  ///   2 "r_decreasing"   r never rises (value: the largest rise, threshold 0)
  ///   3 "r_small"        r of the last point < 0.1
  ///   4 "vov_inverse"    t of (1 / grid event, VOV) > 1.090546
  ///   5 "vov_decreasing" VOV never rises (value: the largest rise, threshold 0)
  ///   6 "fom_random"     t of (grid event, FOM) < 0.429318
  ///   7 "slope"          slope of the score tail >= 3
  ///   8 "vov_small"      VOV of the final result < 0.1
  ///   9 "fom_constant"   FOM statistically constant over the second half:
  ///                      the largest relative deviation of a FOM of points
  ///                      9-16 from their mean (value) < 2 sqrt(VOV + 4 r^2)
  ///                      with the VOV and r of point 16 (threshold), two
  ///                      relative standard deviations of the FOM as far as
  ///                      the scores make it uncertain
  /// Each t is the Student t of a correlation over history points 9 to 16.
  /// A NaN figure fails its check (a NaN never counts as a rise). An i
  /// outside [0, 10) gives a failed check with NaN value and threshold and
  /// the name "out_of_range". Runs the checks (O(1)); prints nothing.
  KxConvergenceCheck GetCheck(int i) const;

  /// Appends other's events as if they had been scored here after this
  /// tester's own: event indices shifted by this tester's event count, CPU
  /// times continued from this tester's last one (and later AddScore calls
  /// continue after the merged time), non-zero scores added to the sum one by
  /// one in event order and offered to the top scores under the rules of AddScore.
  /// Figures become not current when other has events. Merging the pieces
  /// of a stream in order reproduces the whole-stream tester exactly, to the
  /// last bit of every figure, given the same CPU-time readings. Refused with
  /// one report ("KxConvergenceTester::Merge", "InvalidCall", ...) and no
  /// change: other being this tester ("Cannot merge a tester into itself !")
  /// a merged event count above 2^31 - 1 ("Event count overflow !"), or other
  /// on another clock ("Cannot merge testers of different clocks !"; two
  /// caller's clocks count as the same: the caller vouches for them).
  /// O(other's events).
  void Merge(const KxConvergenceTester& other);

  /// The state as bytes, format version 2, all little-endian: the magic
  /// "KXCT", the version, the clock (0 ProcessCpu, 1 ThreadCpu, 2 EventCount,
  /// 3 a caller's), the event count n, the number k of non-zero scores, the
  /// number t of top scores (32 bits each), the slope, then n times (none on
  /// EventCount), k pairs of (32-bit event, score) and t top scores (IEEE
  /// doubles), and last the CRC-32 of all bytes before it (32 bits):
  /// 36 + 8n + 12k + 8t bytes, 36 + 12k + 8t on EventCount. O(n).
  std::vector<unsigned char> Pack() const;
  /// Replaces the state by the one packed in data[0, size) and returns true;
  /// the figures and history return to zeros, to be recomputed on first use
  /// (at once current for n = 0), the clock restarts and later scores
  /// continue after the last packed time. The tester takes the packed clock
  /// (ProcessCpu for version 1, the form of release 0.1, which is still read);
  /// a caller's clock cannot travel, so its buffer needs a tester that has a
  /// caller's clock, whose callable then goes on. Magic, version, the counts
  /// (n <= 2^31 - 1, k <= n, 1 <= t <= 201) and the size matching them
  /// exactly are checked before anything is allocated, then the checksum
  /// (version 2: any flipped bit is refused) and the clock. A checksum only
  /// catches accidents, so before the tester changes every invariant a
  /// tester keeps is checked too: a slope that a fit gives (0, NaN or within
  /// [1, 10]); events increasing within [0, n) and scores non-zero; top
  /// scores non-increasing, never NaN and positive but for a last 0; and the
  /// top list one the table produces: with b its last entry, exactly the
  /// table's scores above b, and no more entries equal to b than the table
  /// has (all its positive scores when b is the placeholder 0). CPU times are
  /// taken as they are (a caller's clock may give any double). A bad buffer
  /// gets one report ("KxConvergenceTester::Unpack", "InvalidCall", "Bad
  /// buffer size !" / "Bad magic number !" / "Unsupported version !" / "Bad
  /// counts !" / "Bad checksum !" / "Bad clock !" / "Needs a tester with a
  /// caller's clock !" / "Bad slope !" / "Bad score table !" / "Bad top
  /// scores !"), false, and no change.
  /// Allocates only in proportion to size. O(n).
  bool Unpack(const unsigned char* data, std::size_t size);
  /// The same for a whole byte vector.
  bool Unpack(const std::vector<unsigned char>& bytes) {
    return Unpack(bytes.data(), bytes.size());
  }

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

    ScoreTable() = default;
    /// Moves leave other empty, holding no memory.
    ScoreTable(ScoreTable&& other) noexcept
        : fBlocks(std::move(other.fBlocks)), fSize(std::exchange(other.fSize, 0)) {
      other.fBlocks.clear();
    }
    ScoreTable& operator=(ScoreTable&& other) noexcept {
      fBlocks = std::move(other.fBlocks);
      other.fBlocks.clear();
      fSize = std::exchange(other.fSize, 0);
      return *this;
    }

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

  /// Records the non-zero score x of `event`: the table, the top-score list
  /// and the sum, by the rule every scoring path (AddScore, Merge) shares.
  void RecordScore(std::int32_t event, double x);
  /// Inserts x into fTopScores before the first smaller entry; keeps at most
  /// fMaxTopScores entries.
  void InsertTopScore(double x) const;
  /// The ten history arrays, in the order of the history table's columns.
  std::array<std::vector<double>*, 10> HistoryColumns() const;
  /// The figures, history, tail arrays and minimiser of a new tester.
  void ClearFigures() const;
  /// Gives a moved-from tester back the fixed state of a new one (the
  /// placeholder top score and the history arrays); nothing otherwise.
  void Revive() const;
  /// Leaves this tester as moved-from: empty EventCount, holding no memory.
  void BecomeMovedFrom() noexcept;
  /// Takes other's whole state; other becomes moved-from.
  void TakeFrom(KxConvergenceTester& other) noexcept;
  /// calStat if scores were added since the last one. Changes only the
  /// cache (mutable members).
  void UpdateStatistics() const;
  /// The member's value after UpdateStatistics (read through the reference,
  /// so after the update).
  template <class V>
  V Updated(const V& member) const {
    UpdateStatistics();
    return member;
  }
  /// calStat's work, on the cache only.
  void Refresh() const;
  /// The const bodies of calc_slope_fit, calc_grid_point_of_history and
  /// calc_stat_history.
  void FitSlope(const std::vector<double>& topScores) const;
  void GridOfHistory() const;
  void StatHistory() const;
  /// Steps of Unpack: the table of non-zero scores (events increasing in
  /// [0, n), scores non-zero) with their sum in event order; whether a top
  /// list is one this table can have produced; the packed clock taken.
  static bool ReadScoreTable(kxpacked::Reader& in, std::uint32_t n, std::uint32_t k,
                             ScoreTable& table, double& sum);
  static bool TopScoresFitTable(const std::vector<double>& top, const ScoreTable& table);
  void TakeClock(std::uint32_t code);
  /// Steps of calStat: the run's figures, the largest score with the
  /// affected figures, and the tail fit.
  void ComputeRunFigures() const;
  void ComputeAffectedFigures() const;
  void FitTail() const;
  /// Checks 1 to 7 and the slope check on out; fChecksPassed counts them.
  void RunChecks(std::ostream& out) const;
  /// All checks, in GetCheck's order, on the stored history and figures.
  std::array<KxConvergenceCheck, 10> EvaluateChecks() const;
  /// Time from the tester's origin to the start of the j-th AddScore call:
  /// the stored reading, or j itself on the EventCount clock.
  double TimeAt(std::size_t j) const { return fClock ? fCpuTimes[j] : double(j); }

  static constexpr std::size_t fMaxTopScores = 201;

  // The scores and times: what Pack keeps.
  ScoreTable fScoresByEvent;
  int fEventCount;
  double fScoreSum;
  std::unique_ptr<KxTesterClockSource> fClock;  // none for EventCount
  std::vector<double> fCpuTimes;                // empty for EventCount
  double fTimeOffset;  // CPU time of merged or unpacked events, added to the timer's
  // The cache of figures that calStat (also reached from const calls)
  // brings up to date; the top list is cut there, so it is part of it too.
  mutable double fMean;
  mutable double fVariance;
  mutable double fSD;
  mutable double fRelError;
  mutable double fEfficiency;
  mutable double fR2Eff;
  mutable double fR2Int;
  mutable double fShift;
  mutable double fVOV;
  mutable double fFOM;
  mutable double fLargestScore;
  mutable int fLargestScoreEvent;
  mutable double fAffMean;
  mutable double fAffVariance;
  mutable double fAffSD;
  mutable double fAffRelError;
  mutable double fAffShift;
  mutable double fAffVOV;
  mutable double fAffFOM;
  int fHistPoints;
  mutable std::vector<int> fGridEvents;
  mutable std::vector<double> fHistMean;
  mutable std::vector<double> fHistVar;
  mutable std::vector<double> fHistSD;
  mutable std::vector<double> fHistR;
  mutable std::vector<double> fHistVOV;
  mutable std::vector<double> fHistFOM;
  mutable std::vector<double> fHistShift;
  mutable std::vector<double> fHistEfficiency;
  mutable std::vector<double> fHistR2Eff;
  mutable std::vector<double> fHistR2Int;
  mutable double fSlope;
  mutable std::vector<double> fTopScores;
  mutable std::vector<double> fTailX;
  mutable std::vector<double> fTailDensity;
  int fTailBins;
  mutable std::unique_ptr<KxSimplexDownhill<KxConvergenceTester>> fMinimizer;  // of the last fit
  mutable int fChecksPassed;
  int fChecksTotal;
  mutable bool fStatsCurrent;
};

#endif
