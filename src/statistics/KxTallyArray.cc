/*
 * Accumulates running moments of per-event totals for many bins at once. Contributions to the open
 * event gather in fOpen, with the bins they hit listed in fTouched; EndEvent folds each listed
 * total into its bin, then records the event's id in fRanges and counts it in fN. Bins hold
 * non-zero totals only, so the statistical figures are worked out on request from a bin, fN and
 * the time. Merge joins arrays whose event ids are disjoint, and Pack and Unpack carry the
 * finished events, never an open one, through a checksummed buffer.
 */
#include "KxTallyArray.hh"

#include <algorithm>
#include <limits>
#include <new>

#include "KxConvergenceCore.hh"
#include "KxPackedBytes.hh"
#include "KxTesterClockSource.hh"

namespace {

// Serves twice: in fOpen it marks a bin the open event has not touched, and as a return value it
// means there is no figure to give.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Global ids stay in [0, 2^62], as the streaming tester's.
constexpr std::int64_t kMaxEnd = std::int64_t(1) << 62;
// Far above any memory; keeps 48 bytes times the count inside size_t.
constexpr std::int64_t kMaxBins = std::int64_t(1) << 48;

constexpr char kMagic[5] = "KXTA";
constexpr std::uint32_t kVersion = 1;
// Four bytes of magic, three 32-bit fields (12) and six 64-bit fields (48) make 64. Pack and
// ReadHeader must keep to the same order and sum.
constexpr std::size_t kHeaderBytes = 64;
constexpr std::size_t kRangeBytes = 16;
// A count and four doubles, 5 * 8 bytes; the sparse form adds 8 for the bin's index.
constexpr std::size_t kBinBytes = 40;
constexpr std::size_t kSparseBinBytes = 48;
// These values are written into the buffer, so renumbering them would make existing buffers
// unreadable.
enum Form : std::uint32_t { kDense = 0, kSparse = 1 };

// Bounds every bin of honest totals (|t| <= 2^200) keeps, with a factor of 2
// (4 for the mean's rounding) to spare: |mean| <= 2^201, deviations <= 2^202.
constexpr double kMeanBound = 0x1p201;
// Powers of the 2^202 deviation bound: squared 2^404, cubed 2^606, to the fourth 2^808. They hold
// per event, so BinValid multiplies them by k; with k up to 2^62 the largest product is 2^870,
// still finite.
constexpr double kD2Bound = 0x1p404;
constexpr double kD3Bound = 0x1p606;
constexpr double kD4Bound = 0x1p808;

enum Which { kMean, kR, kVOV, kFOM, kShift, kEfficiency, kVariance };

}  // namespace

// Bad arguments are reported and replaced, so construction still yields a usable array, if need be
// one with no bins.
KxTallyArray::KxTallyArray(std::int64_t bins, KxTesterClock clock, std::int64_t firstEvent) {
  const char* origin = "KxTallyArray";
  if (clock != KxTesterClock::ThreadCpu && clock != KxTesterClock::EventCount)
    clock = KxTesterClock::ProcessCpu;
  fClock = clock;
  if (firstEvent < 0 || firstEvent > kMaxEnd) {
    kxpacked::Refuse(origin, "First event out of range !");
    firstEvent = 0;
  }
  // Id of the first event to be ended. Arrays meant to be merged need starting ids far enough
  // apart that their ranges never meet, such as 0 and 1000 for runs of up to 1000 events.
  fEnd = firstEvent;
  if (bins < 0 || bins > kMaxBins) {
    kxpacked::Refuse(origin, "Bad bin count !");
    bins = 0;
  }
  if (bins > 0) {
    const std::size_t size = static_cast<std::size_t>(bins);
    fBin.reset(new (std::nothrow) Bin[size]);
    fOpen.reset(new (std::nothrow) double[size]);
    // Both arrays or neither: fBins promises that each index below it is valid in fBin and in
    // fOpen.
    if (!fBin || !fOpen) {
      kxpacked::Refuse(origin, "Bad bin count !");
      fBin.reset();
      fOpen.reset();
      bins = 0;
    } else {
      std::fill(fBin.get(), fBin.get() + size, Bin{0, 0.0, 0.0, 0.0, 0.0});
      // Zero could not mark an untouched bin, because contributions of opposite sign can cancel to
      // it.
      std::fill(fOpen.get(), fOpen.get() + size, kNaN);
    }
  }
  fBins = bins;
  if (fClock != KxTesterClock::EventCount)
    fClockSource = std::make_unique<KxTesterClockSource>(fClock);
}

KxTallyArray::~KxTallyArray() = default;

// Every member has its empty value before the assignment takes other's.
KxTallyArray::KxTallyArray(KxTallyArray&& other) noexcept {
  *this = std::move(other);
}

KxTallyArray& KxTallyArray::operator=(KxTallyArray&& other) noexcept {
  // Without this test the closing Clear would empty the very array being assigned.
  if (this == &other) return *this;
  fBins = other.fBins;
  fBin = std::move(other.fBin);
  fOpen = std::move(other.fOpen);
  fTouched = std::move(other.fTouched);
  // Raw pointers into the list's storage. They stay valid because moving the unique_ptr hands over
  // the same block.
  fTouchedEnd = other.fTouchedEnd;
  fTouchedCap = other.fTouchedCap;
  fRanges = std::move(other.fRanges);
  fClockSource = std::move(other.fClockSource);
  fClock = other.fClock;
  fN = other.fN;
  fEnd = other.fEnd;
  fRejected = other.fRejected;
  fOwnTime = other.fOwnTime;
  fMergedTime = other.fMergedTime;
  // Otherwise other would keep a bin count without arrays, and pointers into storage it no longer
  // owns.
  other.Clear();
  return *this;
}

void KxTallyArray::Clear() {
  fBins = 0;
  fBin.reset();
  fOpen.reset();
  fTouched.reset();
  fTouchedEnd = nullptr;
  fTouchedCap = nullptr;
  // Swapping with an empty vector releases the capacity too, which clear() would keep.
  std::vector<Range>().swap(fRanges);
  fClockSource.reset();
  fClock = KxTesterClock::EventCount;
  fN = 0;
  fEnd = 0;
  fRejected = 0;
  fOwnTime = 0.0;
  fMergedTime = 0.0;
}

// Counts the refusal and picks the message: if the bin is inside the array, the score itself must
// be at fault. The open event is left as it is.
void KxTallyArray::RefuseScore(std::int64_t bin) {
  ++fRejected;
  const bool inside = bin >= 0 && bin < fBins;
  kxpacked::Refuse("KxTallyArray::Score", inside ? "Score out of range !" : "Bin out of range !");
}

// Storage for twice the touched bins (at least 16, at most one per bin: a bin
// is listed once per event), the list copied over, bin appended.
void KxTallyArray::GrowTouched(std::int64_t bin) {
  const std::size_t used = GetTouchedCount();
  // From an empty list this gives 16, then 32, 64 and so on. With 20 bins it goes from 16 to 20
  // and stops there, since the list can't outgrow the bins.
  const std::size_t capacity =
      std::min(std::max<std::size_t>(16, 2 * used), static_cast<std::size_t>(fBins));
  // Allocated before any member changes, so the old list is intact if this throws.
  std::unique_ptr<std::int64_t[]> grown(new std::int64_t[capacity]);
  std::copy(fTouched.get(), fTouchedEnd, grown.get());
  // Frees the old block, so the copy must come first and both pointers must be set again from the
  // new one.
  fTouched = std::move(grown);
  fTouchedEnd = fTouched.get() + used;
  fTouchedCap = fTouched.get() + capacity;
  *fTouchedEnd++ = bin;
}

// Forgets the open event: its bins untouched again, the list emptied.
void KxTallyArray::DropOpenEvent() {
  // Walks only the listed bins, so the cost follows the size of the event, not of the array. fN,
  // fEnd and fRanges are not touched.
  for (const std::int64_t* p = fTouched.get(); p != fTouchedEnd; ++p)
    fOpen[static_cast<std::size_t>(*p)] = kNaN;
  fTouchedEnd = fTouched.get();
}

// Closes the open event. An event that touched no bin still counts in fN and takes an id, for it
// is a zero score in every bin.
void KxTallyArray::EndEvent() {
  // The event is dropped uncounted, as its range would have to end above the greatest id allowed.
  if (fEnd >= kMaxEnd) {
    kxpacked::Refuse("KxTallyArray::EndEvent", "Event id overflow !");
    DropOpenEvent();
    return;
  }
  // The touched bins lie anywhere in the array: their sums and open totals are
  // fetched some bins ahead, so that the misses overlap with the updates.
  constexpr std::size_t kAhead = 32;
  const std::int64_t* const list = fTouched.get();
  const std::size_t touched = GetTouchedCount();
  for (std::size_t j = 0; j < touched; ++j) {
#if defined(__GNUC__)
    if (j + kAhead < touched) {
      const std::size_t next = static_cast<std::size_t>(list[j + kAhead]);
      const Bin* ahead = &fBin[next];
      __builtin_prefetch(ahead, 1);
      // A Bin may straddle two cache lines, so its last byte is fetched as well as its first.
      __builtin_prefetch(reinterpret_cast<const char*>(ahead) + sizeof(Bin) - 1, 1);
      __builtin_prefetch(&fOpen[next], 1);
    }
#endif
    const std::int64_t bin = list[j];
    double& slot = fOpen[static_cast<std::size_t>(bin)];
    const double t = slot;
    // Reset before either continue below, so that the slot is untouched for the next event
    // whichever way this total goes.
    slot = kNaN;
    // Nothing needs storing: the bin's k stays put while fN rises, which is how zeros are
    // represented.
    if (t == 0.0) continue;  // cancelled contributions: a zero score
    // Written as a negation so that a NaN total is refused too. The event still counts, so for
    // this bin it becomes a zero score.
    if (!(std::fabs(t) <= kLargestScore)) {
      ++fRejected;
      kxpacked::Refuse("KxTallyArray::EndEvent", "Event total out of range !");
      continue;
    }
    Bin& b = fBin[static_cast<std::size_t>(bin)];
    kxcore::CentralSums s{double(b.k), b.mean, b.d2, b.d3, b.d4};
    kxcore::AddOne(s, t);
    // The new count comes from the integer, not from the double in s, which is no longer exact
    // above 2^53.
    b = Bin{b.k + 1, s.mean, s.d2, s.d3, s.d4};
  }
  fTouchedEnd = fTouched.get();
  // Ranges are half-open: events 100, 101 and 102 give the one range [100, 103). A new range
  // starts when fEnd lies beyond the last one, as it can after a Merge. Since fEnd is never below
  // a stored range's end, appending keeps the list sorted.
  if (fRanges.empty() || fRanges.back().second != fEnd)
    fRanges.emplace_back(fEnd, fEnd + 1);
  else
    ++fRanges.back().second;
  ++fEnd;
  ++fN;
  // Overwritten at each event, not added up. Time brought in by Merge or Unpack is kept apart in
  // fMergedTime, so this can't erase it.
  if (fClockSource) fOwnTime = fClockSource->Elapsed("KxTallyArray::EndEvent");
}

// With the event-count clock the time is fN itself, so it needs no bookkeeping in Merge or Unpack.
double KxTallyArray::GetTime() const {
  if (fClock == KxTesterClock::EventCount) return double(fN);
  return fMergedTime + fOwnTime;
}

std::size_t KxTallyArray::GetStateSize() const {
  std::size_t size = sizeof(*this);
  size += static_cast<std::size_t>(fBins) * (sizeof(Bin) + sizeof(double));
  // Counts the capacity reserved, not the part in use. For an array without a list both pointers
  // are null and the difference is 0.
  size += static_cast<std::size_t>(fTouchedCap - fTouched.get()) * sizeof(std::int64_t) +
          fRanges.capacity() * sizeof(Range);
  if (fClockSource) size += sizeof(KxTesterClockSource);
  return size;
}

bool KxTallyArray::BinOk(std::int64_t bin, const char* origin) const {
  if (bin >= 0 && bin < fBins) return true;
  kxpacked::Refuse(origin, "Bin out of range !");
  return false;
}

// Common path of the seven getters. A bin alone is not enough: after totals 4, 0, 0, 0 it holds k
// = 1 and mean 4, and only fN = 4 tells of the three zeros. Figures therefore shift as events end,
// even for a bin they miss. The open event is not included.
double KxTallyArray::Figure(std::int64_t bin, int which) const {
  if (!BinOk(bin, "KxTallyArray::Get")) return kNaN;
  const Bin& b = fBin[static_cast<std::size_t>(bin)];
  const kxcore::CentralSums s{double(b.k), b.mean, b.d2, b.d3, b.d4};
  const kxcore::Figures f = kxcore::FiguresOf(kxcore::SumsOfScoringGroup(s, double(fN), GetTime()));
  switch (which) {
    case kMean:
      return f.mean;
    case kR:
      return f.relError;
    case kVOV:
      return f.vov;
    case kFOM:
      return f.fom;
    case kShift:
      return f.shift;
    case kEfficiency:
      return f.efficiency;
    default:
      return f.variance;
  }
}

double KxTallyArray::GetMean(std::int64_t bin) const {
  return Figure(bin, kMean);
}
double KxTallyArray::GetR(std::int64_t bin) const {
  return Figure(bin, kR);
}
double KxTallyArray::GetVOV(std::int64_t bin) const {
  return Figure(bin, kVOV);
}
double KxTallyArray::GetFOM(std::int64_t bin) const {
  return Figure(bin, kFOM);
}
double KxTallyArray::GetShift(std::int64_t bin) const {
  return Figure(bin, kShift);
}
double KxTallyArray::GetEfficiency(std::int64_t bin) const {
  return Figure(bin, kEfficiency);
}
double KxTallyArray::GetVariance(std::int64_t bin) const {
  return Figure(bin, kVariance);
}

// Events whose accepted total was non-zero, so cancelled and refused totals are left out. The 0
// for a bad bin comes with a report.
std::int64_t KxTallyArray::GetScoringEvents(std::int64_t bin) const {
  if (!BinOk(bin, "KxTallyArray::Get")) return 0;
  return fBin[static_cast<std::size_t>(bin)].k;
}

KxTallySummary KxTallyArray::GetSummary(double rThreshold) const {
  KxTallySummary out;
  std::int64_t converged = 0;
  bool nanR = false;
  const double time = GetTime();
  for (std::int64_t i = 0; i < fBins; ++i) {
    const Bin& b = fBin[static_cast<std::size_t>(i)];
    // Bins never hit are left out of the summary, also of the fraction: with 4 scoring bins out of
    // 100, 3 of them converged, it is 0.75.
    if (b.k == 0) continue;
    const kxcore::CentralSums s{double(b.k), b.mean, b.d2, b.d3, b.d4};
    const kxcore::Figures f = kxcore::FiguresOf(kxcore::SumsOfScoringGroup(s, double(fN), time));
    if (out.scoringBins == 0 || f.relError > out.largestR) {
      out.largestR = f.relError;
      out.largestRBin = i;
    }
    // A NaN compares false with everything, so the search for the maximum above would pass over
    // it; the flag makes the result NaN instead. The convergence test below likewise fails for a
    // NaN.
    if (std::isnan(f.relError)) nanR = true;
    if (f.relError < rThreshold && f.vov < 0.1) ++converged;
    ++out.scoringBins;
  }
  if (out.scoringBins == 0 || nanR) out.largestR = kNaN;
  if (out.scoringBins > 0) out.convergedFraction = double(converged) / double(out.scoringBins);
  return out;
}

namespace {

using Range = std::pair<std::int64_t, std::int64_t>;

// True if two sorted lists of disjoint id ranges share an id.
bool Overlap(const std::vector<Range>& a, const std::vector<Range>& b) {
  // Walks both lists at once, each time stepping past the range that ends first. Ends are
  // exclusive, so [0, 5) and [5, 9) share nothing.
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].second <= b[j].first)
      ++i;
    else if (b[j].second <= a[i].first)
      ++j;
    else
      return true;
  }
  return false;
}

// The union of two sorted, disjoint lists, touching ranges joined.
std::vector<Range> Union(const std::vector<Range>& a, const std::vector<Range>& b) {
  // For example [0, 5), [10, 12) united with [5, 10) gives the single range [0, 12).
  std::vector<Range> all;
  all.reserve(a.size() + b.size());
  std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(all));
  std::vector<Range> out;
  out.reserve(all.size());
  for (const Range& r : all) {
    if (!out.empty() && out.back().second >= r.first)
      out.back().second = std::max(out.back().second, r.second);
    else
      out.push_back(r);
  }
  return out;
}

}  // namespace

// All refusals come before the first change, so a refused merge leaves this array as it was. Only
// finished events are taken from other; open events on either side stay where they are.
void KxTallyArray::Merge(const KxTallyArray& other) {
  const char* origin = "KxTallyArray::Merge";
  if (&other == this) {
    kxpacked::Refuse(origin, "Cannot merge an array into itself !");
    return;
  }
  if (other.fBins != fBins) {
    kxpacked::Refuse(origin, "Cannot merge arrays of different sizes !");
    return;
  }
  if (other.fClock != fClock) {
    kxpacked::Refuse(origin, "Cannot merge arrays of different clocks !");
    return;
  }
  // A shared id would mean the same event counted twice.
  if (Overlap(fRanges, other.fRanges)) {
    kxpacked::Refuse(origin, "Cannot merge overlapping event ranges !");
    return;
  }
  for (std::int64_t i = 0; i < fBins; ++i) {
    const Bin& o = other.fBin[static_cast<std::size_t>(i)];
    if (o.k == 0) continue;
    Bin& b = fBin[static_cast<std::size_t>(i)];
    kxcore::CentralSums s{double(b.k), b.mean, b.d2, b.d3, b.d4};
    kxcore::AddGroup(s, double(o.k), o.mean, o.d2, o.d3, o.d4);
    b = Bin{b.k + o.k, s.mean, s.d2, s.d3, s.d4};
  }
  fRanges = Union(fRanges, other.fRanges);
  // Can't overflow: the ids are disjoint and lie below 2^62, so there are at most 2^62 of them.
  fN += other.fN;
  fEnd = std::max(fEnd, other.fEnd);
  // Saturates at the maximum. The test subtracts because the sum itself could overflow, which is
  // undefined for signed integers.
  fRejected = other.fRejected > std::numeric_limits<std::int64_t>::max() - fRejected
                  ? std::numeric_limits<std::int64_t>::max()
                  : fRejected + other.fRejected;
  // other.GetTime() includes what other had merged before, so chained merges lose no time. For
  // event counts the sum of fN already does this.
  if (fClock != KxTesterClock::EventCount) fMergedTime += other.GetTime();
}

// The size of the dense form. It is the upper limit because Pack turns to the sparse form only
// when that is smaller.
std::size_t KxTallyArray::GetMaxPackedSize() const {
  return kHeaderBytes + kRangeBytes * fRanges.size() + kBinBytes * std::size_t(fBins) +
         kxpacked::kChecksumSize;
}

std::vector<unsigned char> KxTallyArray::Pack() const {
  std::size_t scoring = 0;
  for (std::int64_t i = 0; i < fBins; ++i)
    if (fBin[static_cast<std::size_t>(i)].k > 0) ++scoring;
  const std::size_t dense = GetMaxPackedSize();
  // Replaces 40 bytes per bin by an 8-byte count and 48 per scoring bin. With 1000 bins, 833
  // scoring ones take 39992 bytes against 40000 and go sparse; 834 take 40040 and go dense.
  const std::size_t sparse = dense - kBinBytes * std::size_t(fBins) + 8 + kSparseBinBytes * scoring;
  const bool isSparse = sparse < dense;

  kxpacked::Writer out(isSparse ? sparse : dense);
  out.Magic(kMagic);
  out.U32(kVersion);
  out.U32(isSparse ? kSparse : kDense);
  out.U32(kxclock::PackedCode(fClock));
  out.U64(std::uint64_t(fBins));
  out.U64(std::uint64_t(fN));
  out.U64(std::uint64_t(fEnd));
  out.U64(std::uint64_t(fRejected));
  // Own and merged time are written as one sum; Unpack puts it all into fMergedTime.
  out.F64(GetTime());
  out.U64(fRanges.size());
  for (const Range& r : fRanges) {
    out.U64(std::uint64_t(r.first));
    out.U64(std::uint64_t(r.second));
  }
  if (isSparse) out.U64(scoring);
  for (std::int64_t i = 0; i < fBins; ++i) {
    const Bin& b = fBin[static_cast<std::size_t>(i)];
    // The dense form writes empty bins too, since there a bin's position is its index.
    if (isSparse && b.k == 0) continue;
    if (isSparse) out.U64(std::uint64_t(i));
    out.U64(std::uint64_t(b.k));
    out.F64(b.mean);
    out.F64(b.d2);
    out.F64(b.d3);
    out.F64(b.d4);
  }
  out.Checksum();
  return out.Take();
}

namespace {

// True for a bin of k scoring events among n that an array could hold.
bool BinValid(std::uint64_t k, std::uint64_t n, double mean, double d2, double d3, double d4) {
  if (k > n) return false;
  // An empty bin has to look just as the constructor left it.
  if (k == 0) return mean == 0.0 && d2 == 0.0 && d3 == 0.0 && d4 == 0.0;
  if (!(std::fabs(mean) <= kMeanBound)) return false;
  // A single event has no deviation from its own mean, and that mean can't be 0 because EndEvent
  // never stores a zero total.
  if (k == 1) return mean != 0.0 && d2 == 0.0 && d3 == 0.0 && d4 == 0.0;
  const double kk = double(k);
  // Any NaN fails these comparisons. Only d3 can be negative, hence its absolute value.
  return d2 >= 0.0 && d2 <= kk * kD2Bound && std::fabs(d3) <= kk * kD3Bound && d4 >= 0.0 &&
         d4 <= kk * kD4Bound;
}

// The fixed fields of a packed array, as read.
struct Header {
  // Integers are kept unsigned as read and cast to signed only after their bounds are checked: n
  // and rejected in ReadHeader, end in ReadRanges.
  std::uint32_t form;
  std::uint32_t clock;
  std::uint64_t n;
  std::uint64_t end;
  std::uint64_t rejected;
  double time;
  std::uint64_t rangeCount;
};

// Reads and checks the header of a packed array for an array of `bins` bins:
// the message of the first fault, or nullptr.
const char* ReadHeader(kxpacked::Reader& in, const unsigned char* data, std::size_t size,
                       std::int64_t bins, Header& h) {
  // Magic and version come before the checksum, so that a foreign buffer or another version is
  // reported as such and not as damage.
  if (!in.Magic(kMagic)) return "Bad magic number !";
  if (in.U32() != kVersion) return "Unsupported version !";
  if (!kxpacked::ChecksumMatches(data, size)) return "Bad checksum !";
  h.form = in.U32();
  if (h.form != kDense && h.form != kSparse) return "Bad form !";
  h.clock = in.U32();
  if (h.clock > kxclock::kEventCountCode) return "Bad clock !";
  // The receiving array keeps its size, so the buffer must have been packed from one with equally
  // many bins.
  if (in.U64() != std::uint64_t(bins)) return "Different bin count !";
  h.n = in.U64();
  h.end = in.U64();
  h.rejected = in.U64();
  h.time = in.F64();
  h.rangeCount = in.U64();
  // An event-count time must repeat n exactly, as GetTime would give it. A NaN fails either test.
  const bool timeOk = h.clock == kxclock::kEventCountCode ? h.time == double(h.n)
                                                          : (h.time >= 0.0 && h.time <= 1e300);
  const std::uint64_t maxCount = std::uint64_t(std::numeric_limits<std::int64_t>::max());
  if (h.n > std::uint64_t(kMaxEnd) || h.rejected > maxCount || !timeOk) return "Bad counts !";
  return nullptr;
}

// Checks the size the header gives (for sparse, the least one: the count of
// bins follows the ranges) before the ranges are read, then reads and checks
// them: sorted, each non-empty, neither touching nor overlapping, inside
// [0, end] with end <= 2^62, and n ids in all. body is left the size of what
// follows the ranges, checksum excluded.
const char* ReadRanges(kxpacked::Reader& in, const Header& h, std::size_t size, std::int64_t bins,
                       std::vector<Range>& ranges, std::size_t& body) {
  const std::size_t fixed = kHeaderBytes + kxpacked::kChecksumSize;
  // Dividing avoids the overflow that multiplying a huge count could cause, and it keeps the
  // resize below within what the buffer can hold. Unpack has already checked that size is at least
  // fixed.
  if (h.rangeCount > (size - fixed) / kRangeBytes) return "Bad buffer size !";
  body = size - fixed - kRangeBytes * std::size_t(h.rangeCount);
  if (h.form == kDense ? body != kBinBytes * std::size_t(bins) : body < 8)
    return "Bad buffer size !";
  if (h.end > std::uint64_t(kMaxEnd)) return "Bad event ranges !";
  ranges.resize(h.rangeCount);
  std::uint64_t total = 0;
  std::uint64_t previous = 0;  // the end of the range before, 0 for the first
  for (Range& r : ranges) {
    const std::uint64_t first = in.U64();
    const std::uint64_t last = in.U64();
    // Strictly greater, so [0, 5) followed by [5, 9) is refused: EndEvent and Union would have
    // stored [0, 9).
    const bool follows = total == 0 || first > previous;  // ranges are non-empty
    if (first >= last || last > h.end || !follows) return "Bad event ranges !";
    r = Range(std::int64_t(first), std::int64_t(last));
    previous = last;
    // Can't wrap, as the ranges are disjoint and end by 2^62.
    total += last - first;
  }
  if (total != h.n) return "Bad event ranges !";
  return nullptr;
}

// True if the `scoring` packed bins that `in` reads are all ones an array of
// `bins` bins and n events could hold; sparse indices strictly increasing.
bool PackedBinsValid(kxpacked::Reader in, bool sparse, std::uint64_t scoring, std::int64_t bins,
                     std::uint64_t n) {
  // The reader is passed by value, so the caller's own still stands at the first bin afterwards.
  // Starting from -1 lets index 0 through.
  std::int64_t previous = -1;
  for (std::uint64_t j = 0; j < scoring; ++j) {
    if (sparse) {
      const std::uint64_t index = in.U64();
      // An index of 2^63 or more turns negative in the cast and fails the first test.
      if (std::int64_t(index) <= previous || index >= std::uint64_t(bins)) return false;
      previous = std::int64_t(index);
    }
    const std::uint64_t k = in.U64();
    const double mean = in.F64();
    const double d2 = in.F64();
    const double d3 = in.F64();
    const double d4 = in.F64();
    if (!BinValid(k, n, mean, d2, d3, d4) || (sparse && k == 0)) return false;
  }
  return true;
}

}  // namespace

// Checks the whole buffer first and commits afterwards, so a refused buffer leaves the array
// unchanged. On success the old contents are replaced, not merged.
bool KxTallyArray::Unpack(const unsigned char* data, std::size_t size) {
  const char* origin = "KxTallyArray::Unpack";
  using kxpacked::Refuse;
  if (data == nullptr || size < kHeaderBytes + kxpacked::kChecksumSize)
    return Refuse(origin, "Bad buffer size !");
  kxpacked::Reader in(data, size);
  Header h{};
  if (const char* fault = ReadHeader(in, data, size, fBins, h)) return Refuse(origin, fault);
  std::vector<Range> ranges;
  std::size_t body = 0;
  if (const char* fault = ReadRanges(in, h, size, fBins, ranges, body))
    return Refuse(origin, fault);
  const bool sparse = h.form == kSparse;
  std::uint64_t scoring = std::uint64_t(fBins);
  if (sparse) {
    scoring = in.U64();
    if (scoring > std::uint64_t(fBins)) return Refuse(origin, "Bad bins !");
    // ReadRanges made sure of body >= 8, and scoring is bounded by the bin count, so neither side
    // can wrap.
    if (body - 8 != kSparseBinBytes * scoring) return Refuse(origin, "Bad buffer size !");
  }
  // Every bin checked before anything changes; then read again and kept.
  if (!PackedBinsValid(in, sparse, scoring, fBins, h.n)) return Refuse(origin, "Bad bins !");

  // A sparse buffer names only the scoring bins, so the rest must be emptied here; a dense one
  // overwrites each bin.
  if (sparse) std::fill(fBin.get(), fBin.get() + fBins, Bin{0, 0.0, 0.0, 0.0, 0.0});
  for (std::uint64_t j = 0; j < scoring; ++j) {
    const std::uint64_t index = sparse ? in.U64() : j;
    Bin& b = fBin[static_cast<std::size_t>(index)];
    b.k = std::int64_t(in.U64());  // k <= n <= 2^62, checked above
    b.mean = in.F64();
    b.d2 = in.F64();
    b.d3 = in.F64();
    b.d4 = in.F64();
  }
  // The open totals belonged to the contents just replaced.
  DropOpenEvent();
  fRanges = std::move(ranges);
  fN = std::int64_t(h.n);
  fEnd = std::int64_t(h.end);
  fRejected = std::int64_t(h.rejected);
  // The clock comes from the buffer too, whatever this array was constructed with.
  fClock = kxclock::ClockOfCode(h.clock);
  fOwnTime = 0.0;
  // Stored as merged time so that the next EndEvent, which overwrites fOwnTime, adds to it in
  // GetTime. Until then GetTime returns exactly the packed time.
  fMergedTime = fClock == KxTesterClock::EventCount ? 0.0 : h.time;
  if (fClock == KxTesterClock::EventCount)
    fClockSource.reset();
  else
    fClockSource = std::make_unique<KxTesterClockSource>(fClock);
  return true;
}
