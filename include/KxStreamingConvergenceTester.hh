/// \class KxStreamingConvergenceTester
/// KxStreamingConvergenceTester — the convergence figures of a Monte Carlo
/// tally from state of fixed size, for runs of any length over threads and
/// MPI ranks.
///
/// It prints the same report as KxConvergenceTester (ShowResult, ShowHistory,
/// the accessors, the per-check results) through the same statistics core,
/// but keeps no score: its state (GetStateSize(), 111256 bytes on x86-64)
/// does not grow with the run.
///
/// What it keeps.
/// - 64-bit counts of events and of non-zero scores.
/// - The sums of x, x^2, x^3 and x^4 as exact integers (every finite double is
///   an integer times 2^-1074, x^p one times 2^(-1074 p)), wide enough for
///   2^63 scores of any finite magnitude. Nothing is rounded until the figures
///   are formed, once, from these integers: the central sums d2, d3, d4 are
///   evaluated exactly and divided once. So any cut of the run, and any order
///   and grouping of merges, gives the same state bit for bit. A NaN or
///   infinite score is counted apart and makes the figures NaN (the mean
///   +-inf for infinite scores of one sign), as summing it would.
/// - The 201 largest positive scores with their global event ids, ordered by
///   score and then by id (the lower id first), and the largest score with
///   its id and the time of its event: the lower id wins a tie, however the
///   run was cut. No score is positive: the largest is 0 at event 0.
/// - The total time T, exact (a sum of doubles held as an integer) on the CPU
///   and caller's clocks; T is the number of events on EventCount.
/// - The history, below.
///
/// Global event ids. A tester fed one share of a run is constructed with the
/// global id of its first event; its events get consecutive ids from there.
/// The ids decide the tie rule, the order of equal top scores and the
/// history's boundaries, so they, not the cut, define the result. The shares
/// of one run must have disjoint ids: a tester keeps the ranges of ids it
/// has scored (adjacent ranges coalesced), and Merge refuses testers whose
/// ranges share an id. Up to 256 separate ranges are kept exactly; a merge
/// whose union needs more closes its smallest gaps and keeps a cover of the
/// ids (say, every second piece of a reduction merged first). Merges with a
/// cover are refused only when the events cannot fit in the ids the covers
/// hold: any share started at 0 again is caught, a small overlap may not be.
/// Once the gaps are filled the ranges are exact again (the state is the
/// single feeder's, byte for byte).
///
/// The history. The stored tester's 16 points at n / 16 * i need every score.
/// This tester keeps instead the exact state (counts, sums, time) of the
/// events with id below each boundary b = j B, j = 1 ... 32, of a grid with
/// B a power of two, the smallest with end <= 32 B, where end is one past the
/// highest id the tester has reached. When the run passes 32 B, the grid
/// halves: B doubles and every second snapshot is dropped (pairwise, exactly).
/// So 16 to 32 boundaries cover the run, a snapshot is a function of the ids
/// alone, and merging adds snapshots boundary by boundary. Row i of the report
/// (i = 1 ... 15) is the snapshot at the largest boundary b <= g_i + 1, with
/// g_i = int(end / 16 * i - 0.1) the stored tester's grid event, and prints
/// b - 1 as its event; row 16 is the whole run. Difference from the stored
/// tester: a row covers up to B - 1 < end / 16 fewer events than the stored
/// one (none when B divides g_i + 1; always none for row 16), its FOM takes
/// the time of exactly those events (the stored tester takes the time after
/// one event less). The checks run on these rows unchanged. A share that does not start at 0 has
/// a coarse history of its own (the grid covers ids from 0); the merged run
/// has the single feeder's history exactly.
///
/// Merging and packing. Merge adds the state of another tester: associative
/// and commutative, so a reduction in any tree shape and order gives the
/// single feeder's state exactly, Pack bytes included. Pack gives a
/// fixed-size, versioned, little-endian form with a checksum (PackedSize()
/// bytes at any event count); Unpack refuses any buffer that a tester could
/// not have packed, with a report and no change.
///
/// Agreement with KxConvergenceTester on the same stream (its list of top
/// scores not cut by an earlier report): the figures differ by the rounding
/// of the stored tester's running sums (a few ulp at 10^3 events, tens to
/// about 10^3 ulp at 10^6; its error grows with the run, this tester's does
/// not: it stays within 2 ulp of the exact figures); the slope is the same,
/// bit for bit, because the top scores are. The tail fit uses the first
/// min(201, 5 % of the non-zero scores) top scores, as the stored tester's
/// first report does; this tester never cuts its list.
///
/// Threads: a tester is fed from one thread at a time; merge testers after
/// their threads are joined. The accessors, GetCheck and the reports are
/// const, but the figures are a cache that the first of them after new
/// scores fills: even const calls on one tester must not overlap in time on
/// two threads. On ProcessCpu, which counts every thread's work, the first
/// AddScore from a thread other than the first feeding one reports
/// ("KxStreamingConvergenceTester::AddScore", "InvalidCall", "ProcessCpu
/// tester fed from a second thread: T counts every thread !"), once per
/// tester; the score is recorded as usual. Otherwise only Merge, Unpack,
/// AddScore (at id 2^62) and a bad constructor argument report through
/// KxException. calStat writes one notice to Kxcout when fewer than 500
/// scores are non-zero.
#ifndef KxStreamingConvergenceTester_hh
#define KxStreamingConvergenceTester_hh

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "KxConvergenceCheck.hh"

namespace kxstreaming {
struct Unpacked;  // a packed state as read and checked (private to the library)
}

class KxStreamingConvergenceTester {
 public:
  /// An empty tester on the given clock, started now, whose first event has
  /// the global id firstEvent. ProcessCpu reads the process CPU time through
  /// the host's KxTimer, ThreadCpu the calling thread's (feed the tester from
  /// that thread), EventCount nothing (T = events, FOM per event); a value
  /// outside the enumeration counts as ProcessCpu. Global
  /// ids lie in [0, 2^62]: a firstEvent outside is reported
  /// ("KxStreamingConvergenceTester", "InvalidCall", "First event out of
  /// range !") and taken as 0. Allocates the fixed state once.
  explicit KxStreamingConvergenceTester(KxTesterClock clock = KxTesterClock::ProcessCpu,
                                        std::int64_t firstEvent = 0);
  /// An empty tester timed by the caller's clock, any callable returning
  /// seconds (its first reading, taken here, is the origin), called once per
  /// AddScore on the calling thread. An empty callable gives ProcessCpu.
  explicit KxStreamingConvergenceTester(std::function<double()> clock, std::int64_t firstEvent = 0);
  ~KxStreamingConvergenceTester();

  KxStreamingConvergenceTester(const KxStreamingConvergenceTester&) = delete;
  KxStreamingConvergenceTester& operator=(const KxStreamingConvergenceTester&) = delete;
  /// Moves the whole state (two pointers); allocates nothing, noexcept.
  /// other is left an empty EventCount tester with first event 0 that holds
  /// no memory: it answers as a new one does and allocates its fixed state
  /// again on first use (any call but the counts and GetEnd, const ones too).
  KxStreamingConvergenceTester(KxStreamingConvergenceTester&& other) noexcept;
  /// The same as assignment; self-assignment does nothing.
  KxStreamingConvergenceTester& operator=(KxStreamingConvergenceTester&& other) noexcept;

  /// The clock; empty (std::nullopt) for a caller's clock.
  std::optional<KxTesterClock> GetClock() const;

  /// Records the score of the next event (the next global id). Reads the
  /// clock once (not on EventCount). A zero score (either sign) touches only
  /// the count (about 2 ns on EventCount); a non-zero one adds its four
  /// powers exactly (six 128-bit products, about 23 digit additions; about
  /// 16 ns on EventCount, 2.3 times a plain Welford update, more under load)
  /// and, if positive and among the 201 largest, enters the list (binary
  /// search and a move of at most 200 entries). At every boundary of the
  /// history grid the state is copied (about 3 KB, every B events). No
  /// allocation. An event at id 2^62 is reported
  /// ("KxStreamingConvergenceTester::AddScore", "InvalidCall",
  /// "Event id overflow !") and ignored.
  void AddScore(double x);

  /// Forms every figure from the exact state (the run, the run with one more
  /// event of the largest score, the 16 history rows), runs the tail fit with
  /// at least 500 non-zero scores (otherwise a notice on Kxcout and slope 0)
  /// and marks the figures current. Unguarded divisions as in
  /// KxConvergenceTester. A few big-integer products per row: microseconds,
  /// plus the fit.
  void calStat();

  /// The 24-line result of KxConvergenceTester::ShowResult, from the core
  /// that prints it. Calls calStat first if scores were added or merged.
  void ShowResult(std::ostream& out) const;
  /// The history table of KxConvergenceTester::ShowHistory (its event column
  /// giving each row's last event id). Never recomputes: the last calStat.
  void ShowHistory(std::ostream& out) const;

  /// The figures, brought up to date first as ShowResult does.
  double GetEfficiency() const;
  double GetMean() const;                     ///< mean score per event
  double GetVariance() const;                 ///< variance of the scores
  double GetSD() const;                       ///< standard deviation of the scores
  double GetR() const;                        ///< relative error of the mean
  double GetShift() const;                    ///< SHIFT (skewness term)
  double GetVOV() const;                      ///< variance of the variance
  double GetFOM() const;                      ///< figure of merit 1 / (r^2 T)
  double GetLargestScore() const;             ///< the largest score (lowest id of equal ones)
  std::int64_t GetLargestScoreEvent() const;  ///< its global event id
  double GetAffectedMean() const;             ///< mean with one more event of the largest score
  double GetAffectedVariance() const;         ///< variance, same
  double GetAffectedR() const;                ///< relative error, same
  double GetAffectedShift() const;            ///< SHIFT, same
  double GetAffectedFOM() const;              ///< FOM, same
  /// Slope of the score tail: 10 for a flat or light tail, 1 + 1/k for a
  /// fitted shape k >= 1/9, 0 without a fit (fewer than 500 non-zero scores).
  double GetSlope() const;
  /// Number of the eight report checks passed, as ShowResult's pass line.
  int GetChecksPassed() const;
  /// Check i (0 ... GetCheckCount() - 1) in report order, then the two
  /// extra checks, as KxConvergenceTester::GetCheck defines them. An index
  /// outside gets a failed check with NaN value and threshold named
  /// "out_of_range" (no report, as the stored tester).
  KxConvergenceCheck GetCheck(int i) const;
  /// How many checks GetCheck serves.
  int GetCheckCount() const;

  /// Events scored or merged (64-bit).
  std::int64_t GetEventCount() const { return fN; }
  /// Non-zero scores among them.
  std::int64_t GetNonZeroCount() const { return fK; }
  /// One past the highest global id reached (the next id this tester scores).
  std::int64_t GetEnd() const { return fEnd; }
  /// The total time T of the FOM: events on EventCount, otherwise the exact
  /// sum of the merged times and this tester's own, rounded once.
  double GetTime() const;
  /// Bytes this tester holds, itself and its fixed heap state (constant).
  std::size_t GetStateSize() const;

  /// Adds other's state: counts, exact sums and times added, top lists
  /// merged by (score, then lower id), the largest the first of the two,
  /// snapshots added boundary by boundary on the coarser grid, end the
  /// larger. Exact, associative and commutative. Later AddScore calls take
  /// ids from the merged end on, timed by this tester's clock. Refused with one report
  /// ("KxStreamingConvergenceTester::Merge", "InvalidCall", ...) and no
  /// change: other being this tester ("Cannot merge a tester into itself !"),
  /// another clock ("Cannot merge testers of different clocks !"; caller's
  /// clocks merge with each other), ranges of ids that share an id ("Event
  /// ranges overlap !"; with a cover, events that cannot fit in its ids) or a
  /// count above 2^63 - 1 ("Event count overflow !"). About 20 us (O(state
  /// size)), no allocation.
  void Merge(const KxStreamingConvergenceTester& other);

  /// Size of every packed form.
  static std::size_t PackedSize();
  /// The state as PackedSize() = 106364 bytes, little-endian, at offsets:
  /// 0 magic "KXSC", 4 version 1, 8 clock (0 ProcessCpu, 1 ThreadCpu,
  /// 2 EventCount, 3 caller's), 12 grid g (B = 2^g), 16 events n, 24 non-zero
  /// k, 32 end, 40 top count t, 48 the largest's time (double), 56 the run's
  /// state, 3040 the 201 top entries (score double, id 64-bit; zeros past t),
  /// 6256 the 32 snapshots (3000 bytes each: n, k and a state; zeros past the
  /// end), 102256 the number r of id ranges (1 to 256; plus 2^32 when they
  /// are a cover, holding more ids than events), 102264 the 256
  /// ranges (begin, end, 64-bit each; the last one's end is the tester's end,
  /// zeros past r), 106360 the CRC-32 of all before it. A state is 3000 - 16 bytes:
  /// the counts of NaN, +inf, -inf scores and times (64-bit each), then the
  /// 734 32-bit digits of the exact sums of the time, x, x^2, x^3, x^4.
  /// Equal states give equal bytes. The own time so far is folded into the
  /// packed time. O(state size).
  std::vector<unsigned char> Pack() const;
  /// Replaces the state by the packed one and returns true; the figures are
  /// recomputed on first use, the tester takes the packed clock (a caller's
  /// clock needs a target with a caller's clock of its own, which it keeps),
  /// the clock restarts (later scores add their time to the packed T) and ids
  /// continue at the packed end. Refused with one report
  /// ("KxStreamingConvergenceTester::Unpack", "InvalidCall",
  /// "Bad buffer size !" / "Bad magic number !" / "Unsupported version !" /
  /// "Bad checksum !" / "Bad clock !" / "Needs a tester with a caller's
  /// clock !" / "Bad counts !" / "Bad sums !" / "Bad top scores !" /
  /// "Bad history !"), false and no change, for any buffer a tester could
  /// not have packed: wrong size, checksum, counts (k <= n, the grid of the
  /// end, an end above 2^62), sums outside the range of 2^63 finite scores, top entries not
  /// positive, out of order or past the end, snapshot counts that fall, or
  /// non-zero padding. Allocates only a new clock reader. O(state size).
  bool Unpack(const unsigned char* data, std::size_t size);
  /// The same for a whole byte vector.
  bool Unpack(const std::vector<unsigned char>& bytes) {
    return Unpack(bytes.data(), bytes.size());
  }

 private:
  struct Kept;     // the fixed heap state
  struct Figures;  // the figures of the last calStat

  /// Unpack's last step: takes a checked packed state (the snapshots read
  /// again from data).
  void Take(const kxstreaming::Unpacked& p, const unsigned char* data);

  void Init(std::int64_t firstEvent);
  /// Gives a moved-from tester back the fixed state of a new EventCount
  /// tester at first event 0; nothing otherwise.
  void Revive() const;
  /// Rebuilds the snapshots on grid g for a run reaching end, adding other's
  /// (if any) boundary by boundary.
  void Regrid(int g, std::int64_t end, const KxStreamingConvergenceTester* other);
  /// Inserts a positive score into the top list if it is among the 201 first.
  void OfferTop(double x, std::int64_t id, double time);
  /// calStat's work: the figures of the cache.
  void Refresh() const;
  void UpdateStatistics() const;

  // Null only in a moved-from tester (Revive restores them, from const calls
  // too); fFig is the cache of figures.
  mutable std::unique_ptr<Kept> fKept;
  mutable std::unique_ptr<Figures> fFig;
  std::int64_t fN = 0;
  std::int64_t fK = 0;
  std::int64_t fEnd = 0;
  mutable bool fStatsCurrent = true;
};

#endif
