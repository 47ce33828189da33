/// \class KxTallyArray
/// KxTallyArray — the mean, relative error R, variance of the variance VOV,
/// figure of merit FOM, SHIFT and efficiency of every bin of a mesh tally,
/// history by history, at 48 bytes per bin.
///
/// Per-history statistics. Within an event (a history) Score adds any number
/// of contributions to any bins; EndEvent closes it, and every bin it touched
/// takes its event total t as one score. A bin's figures are those of the
/// sequence of its event totals, one per event, zero for the events that did
/// not touch it: the figures a KxStreamingConvergenceTester fed those totals
/// gives, from the same statistics core (the same formulas). An event whose
/// contributions to a bin sum to zero counts as not scoring there, as the
/// testers count a zero score.
///
/// What it keeps, per bin: the count k of scoring events (64-bit, exact), the
/// mean of their totals and the sums d2, d3, d4 of the second to fourth
/// powers of their deviations from that mean (40 bytes), and the open event's
/// total (8 bytes). Totals are added one at a time, and arrays merged, by the
/// pairwise update of central sums; the n - k zeros join only when a figure is
/// formed. No power sum is ever formed, so no sum cancels: mean, R and VOV
/// stay within 4 n eps of the exact figures, or 4 eps kappa where that is
/// larger, kappa = |mean| / sd of the bin's scoring totals (the rounding of
/// the stored mean enters every deviation; a total of 1000 +- 0.003 has kappa
/// 3.5e5). Beside the
/// bins: the touched bins of the open event (8 bytes each), the event count,
/// the ids covered, the time.
///
/// Global event ids. An array fed one share of a run is made with the global
/// id of its first event; its events take consecutive ids from there. The
/// array keeps the ranges of ids it has seen: Merge refuses arrays whose
/// ranges overlap, which would count events twice.
///
/// Range of scores: a contribution, and an event total, must be finite with
/// magnitude at most 2^200 (about 1.6e60), so that the fourth-power sums of
/// 2^62 events stay finite. Others are refused one by one with a report; the
/// rest of the event is kept.
///
/// Threads: an array is fed from one thread at a time; give each thread its
/// own array and merge them once the threads are joined. Only the calls that
/// name their reports below report through KxException; nothing else throws
/// but std::bad_alloc, when the touched list (at most 8 bytes per bin) or the
/// id ranges cannot grow.
#ifndef KxTallyArray_hh
#define KxTallyArray_hh

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "KxConvergenceCheck.hh"

class KxTesterClockSource;

/// The whole-array figures a run's convergence trigger reads (GetSummary).
struct KxTallySummary {
  std::int64_t scoringBins = 0;  ///< bins with at least one scoring event
  /// The largest R among the scoring bins; NaN if one of them has a NaN R (a
  /// single event in all, n = 1) or none scored, so that no trigger fires on it.
  double largestR = 0.0;
  std::int64_t largestRBin = -1;  ///< a bin with that R (the lowest), -1 if none
  /// Fraction of the scoring bins with R below the threshold and VOV below
  /// 0.1; 0 when no bin scored.
  double convergedFraction = 0.0;
};

class KxTallyArray {
 public:
  /// Largest magnitude of a contribution and of an event total: 2^200.
  static constexpr double kLargestScore = 0x1p200;

  /// An array of `bins` empty bins on the given clock, started now, whose
  /// first event has the global id firstEvent. EventCount (the default) takes
  /// T = events, ProcessCpu and ThreadCpu read the CPU time at every
  /// EndEvent (a value outside the enumeration counts as ProcessCpu). A
  /// negative or unallocatable bin count is reported ("KxTallyArray",
  /// "InvalidCall", "Bad bin count !") and gives an array of 0 bins; a
  /// firstEvent outside [0, 2^62] is reported ("First event out of range !")
  /// and taken as 0. Allocates 48 bytes per bin, O(bins).
  explicit KxTallyArray(std::int64_t bins, KxTesterClock clock = KxTesterClock::EventCount,
                        std::int64_t firstEvent = 0);
  ~KxTallyArray();

  KxTallyArray(const KxTallyArray&) = delete;
  KxTallyArray& operator=(const KxTallyArray&) = delete;
  /// Takes the whole state, the open event included; other is left an array
  /// of 0 bins on EventCount with first event 0, which allocates nothing.
  KxTallyArray(KxTallyArray&& other) noexcept;
  /// The same as assignment; self-assignment does nothing.
  KxTallyArray& operator=(KxTallyArray&& other) noexcept;

  /// Adds x to the open event's total in `bin` (any number of calls per bin
  /// per event). A bin outside [0, bins) ("KxTallyArray::Score", "InvalidCall",
  /// "Bin out of range !") or an x that is NaN, infinite or beyond
  /// kLargestScore ("Score out of range !") is reported and left out, alone.
  /// One load and add, and on a bin's first contribution of the event one
  /// append to the touched list (amortised; the list keeps its capacity, at
  /// most one entry per bin).
  void Score(std::int64_t bin, double x) {
    if (static_cast<std::uint64_t>(bin) >= static_cast<std::uint64_t>(fBins) ||
        !(std::fabs(x) <= kLargestScore)) {
      RefuseScore(bin);
      return;
    }
    double& t = fOpen[static_cast<std::size_t>(bin)];
    if (t != t) {  // NaN marks a bin the open event has not touched
      t = x;
      if (fTouchedEnd != fTouchedCap)
        *fTouchedEnd++ = bin;
      else
        GrowTouched(bin);
    } else {
      t += x;
    }
  }

  /// Closes the open event: every bin it touched with a non-zero total t adds
  /// t to its central sums (one pairwise update, one division) and counts a
  /// scoring event; the event count grows by one, the next id follows. A
  /// total beyond kLargestScore is reported ("KxTallyArray::EndEvent",
  /// "InvalidCall", "Event total out of range !") and that bin's total left
  /// out. An event at id 2^62 is reported ("Event id overflow !") and
  /// dropped. O(bins touched); reads the clock once (not on EventCount).
  void EndEvent();

  /// Number of bins.
  std::int64_t GetBinCount() const { return fBins; }
  /// Events closed or merged (64-bit).
  std::int64_t GetEventCount() const { return fN; }
  /// One past the highest global id reached: the id of the next event.
  std::int64_t GetEnd() const { return fEnd; }
  /// The clock.
  KxTesterClock GetClock() const { return fClock; }
  /// The time T of the FOM: events on EventCount, otherwise the time of the
  /// own events up to the last EndEvent plus the merged and unpacked times.
  double GetTime() const;
  /// Contributions and event totals left out as out of range (this array's
  /// and those merged or unpacked into it).
  std::int64_t GetRejectedCount() const { return fRejected; }
  /// Bins the open event has touched so far.
  std::size_t GetTouchedCount() const {
    return static_cast<std::size_t>(fTouchedEnd - fTouched.get());
  }
  /// Bytes this array holds: itself, its bins, the touched list's capacity
  /// and its id ranges.
  std::size_t GetStateSize() const;

  /// Per-bin figures of the closed events, by the testers' formulas:
  /// efficiency k / n, mean, R = (sd / mean) / sqrt(n) with the variance
  /// d2 / (n - 1), VOV = d4 / d2^2 - 1 / n, SHIFT = d3 / (2 var n), FOM =
  /// 1 / (R^2 T). Unguarded like the testers' (a bin that never scored has
  /// mean 0 and NaN R and VOV; no event gives NaN everywhere). A bin outside
  /// [0, bins) is reported ("KxTallyArray::Get", "InvalidCall", "Bin out of
  /// range !") and gets NaN. O(1).
  double GetMean(std::int64_t bin) const;
  double GetR(std::int64_t bin) const;           ///< relative error of the mean
  double GetVOV(std::int64_t bin) const;         ///< variance of the variance
  double GetFOM(std::int64_t bin) const;         ///< figure of merit 1 / (R^2 T)
  double GetShift(std::int64_t bin) const;       ///< SHIFT (skewness term)
  double GetEfficiency(std::int64_t bin) const;  ///< fraction of events that scored
  double GetVariance(std::int64_t bin) const;    ///< variance of the event totals
  /// Scoring events of the bin (0, and the report above, outside the bins).
  std::int64_t GetScoringEvents(std::int64_t bin) const;

  /// The figures a convergence trigger needs, over all bins: the scoring
  /// bins, the largest R, and the fraction of scoring bins with R below
  /// rThreshold and VOV below 0.1 (a NaN threshold passes no bin). O(bins).
  KxTallySummary GetSummary(double rThreshold = 0.1) const;

  /// Adds other's closed events: counts exactly, central sums pairwise bin by
  /// bin, times summed, id ranges joined. Merging in the same tree gives the
  /// same bits; any order agrees within the accuracy above. This array's open
  /// event stays open, other's is not taken; later events take ids from the
  /// larger end. Refused with one report ("KxTallyArray::Merge",
  /// "InvalidCall", ...) and no change: other being this array ("Cannot
  /// merge an array into itself !"), another bin count ("Cannot merge arrays
  /// of different sizes !"), another clock ("Cannot merge arrays of different
  /// clocks !") or a shared event id ("Cannot merge overlapping event
  /// ranges !"; disjoint ids in [0, 2^62] also bound the count). O(bins).
  void Merge(const KxTallyArray& other);

  /// The closed events as bytes, little-endian, dense or sparse, whichever is
  /// smaller: 0 magic "KXTA", 4 version 1, 8 form (0 dense, 1 sparse), 12
  /// clock (0 ProcessCpu, 1 ThreadCpu, 2 EventCount), 16 bins, 24 events n,
  /// 32 end, 40 rejected, 48 time T (double), 56 range count r, 64 the r id
  /// ranges [first, end) (two 64-bit each); then dense: per bin k (64-bit),
  /// mean, d2, d3, d4 (doubles, 40 bytes); or sparse: the count s of scoring
  /// bins, then per scoring bin in increasing order its index and the same 40
  /// bytes; last the CRC-32 of all before it. O(bins).
  std::vector<unsigned char> Pack() const;
  /// Size of the dense form, the largest Pack can give for the current ranges.
  std::size_t GetMaxPackedSize() const;
  /// Replaces the closed events by the packed ones and returns true; the open
  /// event is dropped, the packed clock taken and restarted (its time adds to
  /// the packed T), ids continue at the packed end. Refused with one report
  /// ("KxTallyArray::Unpack", "InvalidCall", "Bad buffer size !" / "Bad
  /// magic number !" / "Unsupported version !" / "Bad checksum !" / "Bad
  /// form !" / "Bad clock !" / "Different bin count !" / "Bad counts !" /
  /// "Bad event ranges !" / "Bad bins !"), false and no change, for any
  /// buffer an array of this size could not have packed: a checksum, form or
  /// clock that does not match, ranges out of order, overlapping, touching or
  /// not summing to n, a count k above n, sums negative, non-finite or beyond
  /// what k totals within 2^200 give, a bin with k = 0 that holds anything or
  /// with k = 1 that holds a spread, sparse indices out of order. O(size).
  bool Unpack(const unsigned char* data, std::size_t size);
  /// The same for a whole byte vector.
  bool Unpack(const std::vector<unsigned char>& bytes) {
    return Unpack(bytes.data(), bytes.size());
  }

 private:
  /// The closed events of a bin: scoring count, mean and central sums.
  struct Bin {
    std::int64_t k;  // <= 2^62; signed, for a quick conversion to double
    double mean;
    double d2;
    double d3;
    double d4;
  };
  using Range = std::pair<std::int64_t, std::int64_t>;  // ids [first, end)

  void RefuseScore(std::int64_t bin);
  void GrowTouched(std::int64_t bin);
  void DropOpenEvent();
  bool BinOk(std::int64_t bin, const char* origin) const;
  double Figure(std::int64_t bin, int which) const;
  void Clear();

  std::int64_t fBins = 0;
  std::unique_ptr<Bin[]> fBin;      // closed events, per bin
  std::unique_ptr<double[]> fOpen;  // open event's totals (NaN: untouched)
  // The bins the open event touched, [fTouched, fTouchedEnd), in storage up to
  // fTouchedCap: plain pointers, so that Score appends with one store.
  std::unique_ptr<std::int64_t[]> fTouched;
  std::int64_t* fTouchedEnd = nullptr;
  std::int64_t* fTouchedCap = nullptr;
  std::vector<Range> fRanges;                         // ids seen, sorted, disjoint, not touching
  std::unique_ptr<KxTesterClockSource> fClockSource;  // null on EventCount
  KxTesterClock fClock = KxTesterClock::EventCount;
  std::int64_t fN = 0;
  std::int64_t fEnd = 0;
  std::int64_t fRejected = 0;
  double fOwnTime = 0.0;     // own events' time at the last EndEvent
  double fMergedTime = 0.0;  // time merged or unpacked in
};

#endif
