// KxConvergenceTester — convergence figures of a Monte Carlo tally.
//
// The caller adds one score per event, in event order (zero for an event that
// contributed nothing). calStat() then computes from all scores so far: the
// mean, variance, standard deviation and relative error r of the mean, the
// efficiency (fraction of non-zero scores), the efficiency and intrinsic parts
// of r^2, the variance of the variance (VOV), the figure of merit
// FOM = 1 / (r^2 T) with T the CPU time since construction, the SHIFT, and the
// largest score with the same figures as if one more event of that score had
// happened (the affected figures).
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
//
// Nothing is reported through KxException. calStat writes one notice to
// Kxcout when fewer than 500 scores are non-zero. CPU times are read through
// KxTimer (one Stop() and two reads per AddScore).
#ifndef KxConvergenceTester_hh
#define KxConvergenceTester_hh

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "KxTimer.hh"

template <class T>
class KxSimplexDownhill;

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
  /// O(number of non-zero scores).
  void calStat();

  /// Fits the tail of the given top scores and sets fSlope. Not built yet:
  /// leaves fSlope, fTailX, fTailDensity and fMinimizer unchanged.
  void calc_slope_fit(std::vector<double> topScores);
  /// Sets the event index at which each history point ends. Not built yet:
  /// fGridEvents keeps its values.
  void calc_grid_point_of_history();
  /// Computes the statistics at the history points. Not built yet: the
  /// history arrays keep their values.
  void calc_stat_history();

 private:
  friend class KxConvergenceTesterProbe;  // test-only read access, defined by the tests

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
      for (const Block& b : fBlocks) {
        const std::size_t m = b.fScore.size();
        const std::int32_t* event = b.fEvent.data();
        const double* score = b.fScore.data();
        for (std::size_t i = 0; i < m; ++i) f(event[i], score[i]);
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

  using Minimizer = KxSimplexDownhill<KxConvergenceTester>;
  // The minimiser's deleter is supplied where one is created, so that this
  // header needs only its declaration.
  using MinimizerHolder = std::unique_ptr<Minimizer, void (*)(Minimizer*)>;

  /// Inserts x into fTopScores before the first smaller entry; keeps at most
  /// fMaxTopScores entries.
  void InsertTopScore(double x);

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
  MinimizerHolder fMinimizer;
  int fChecksPassed;
  int fChecksTotal;
  bool fStatsCurrent;
};

#endif
