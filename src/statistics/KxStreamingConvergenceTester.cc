#include "KxStreamingConvergenceTester.hh"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "KxConvergenceCore.hh"
#include "KxExactSums.hh"
#include "KxIos.hh"
#include "KxPackedBytes.hh"
#include "KxSimplexDownhill.hh"
#include "KxTesterClockSource.hh"

namespace {

constexpr int kSlots = 32;         // boundaries j B, j = 1 ... 32
constexpr std::size_t kTop = 201;  // top scores kept
constexpr int kRows = 16;          // rows of the report's history
constexpr int kTailBins = 10;
constexpr std::int64_t kMaxId = std::numeric_limits<std::int64_t>::max();
// Global ids stay below 2^62, so that every grid position is exact in double.
constexpr std::int64_t kMaxEnd = std::int64_t(1) << 62;

// Separate ranges of global ids a tester keeps (coalesced, in order).
constexpr std::size_t kRanges = 256;

// Global ids [begin, end) scored by a tester.
struct IdRange {
  std::int64_t begin = 0;
  std::int64_t end = 0;
};

// One side of a merge: its ranges (the last ending at end), events, and
// whether the ranges are a cover.
struct RangeSide {
  const std::array<IdRange, kRanges>* range;
  std::size_t count;
  std::int64_t end;
  std::int64_t n;
  bool cover;
};

struct TopEntry {
  double score = 0.0;
  std::int64_t id = 0;
};

// The order of the top list: larger score first, then the lower id.
bool Before(const TopEntry& a, const TopEntry& b) {
  return a.score > b.score || (a.score == b.score && a.id < b.id);
}

// The exact state of the events below one boundary.
struct Snapshot {
  std::int64_t n = 0;
  std::int64_t k = 0;
  kxexact::State state;
};

// log2 of the grid spacing B for a run reaching end: the smallest B = 2^g
// with end <= 32 B.
int GridOf(std::int64_t end) {
  int g = 0;
  while (end > 0 && ((end - 1) >> g) >= kSlots) ++g;
  return g;
}

// Codes of the clocks in the packed form, as the stored tester's.
using kxclock::kCallerCode;
using kxclock::kEventCountCode;

// The tail model's target for the downhill simplex.
struct TailFit {
  std::vector<double> x;
  std::vector<double> density;
  double slope_fitting_function(std::vector<double> q) {
    return kxcore::ParetoObjective(q[0], q[1], x, density);
  }
};

}  // namespace

struct KxStreamingConvergenceTester::Kept {
  kxexact::Accumulator acc;  // the run's sums; its time holds merged and unpacked time
  std::array<TopEntry, kTop> top{};
  std::size_t topCount = 0;
  double largestTime = 0.0;             // time of top[0]'s event
  int grid = 0;                         // log2 of the spacing B
  std::array<Snapshot, kSlots> slot{};  // slot j - 1: events with id < j B (for j B <= end)
  // The ids scored, as coalesced ranges in increasing order; the last
  // range's end is the tester's end (kept there, not here), so that AddScore
  // touches none of this. A tester without events has one empty range at
  // its end. cover: the ranges hold every id scored and possibly unscored
  // ones too (a union that needed more than kRanges ranges had its smallest
  // gaps closed).
  std::array<IdRange, kRanges> range{};
  std::size_t rangeCount = 1;
  bool cover = false;
  std::optional<KxTesterClock> clock;
  std::unique_ptr<KxTesterClockSource> source;  // none on EventCount
  double elapsed = 0.0;                         // own time: the last reading

  // The state of the whole run (the own time folded in).
  void Full(kxexact::State& out) const {
    if (elapsed == 0.0) {
      acc.Canonical(out);
      return;
    }
    kxexact::Accumulator a = acc;
    a.AddTime(elapsed);
    a.Canonical(out);
  }
};

struct KxStreamingConvergenceTester::Figures {
  kxcore::Figures run;
  kxcore::Figures affected;
  double largestScore = 0.0;
  std::int64_t largestEvent = 0;
  double slope = 0.0;
  std::array<std::int64_t, kRows> grid{};
  std::array<std::array<double, kRows>, kxcore::kHistoryColumns> column{};
  kxcore::Checks checks{};

  kxcore::HistoryView View() const {
    kxcore::HistoryView h;
    h.points = kRows;
    h.grid = grid.data();
    for (int c = 0; c < kxcore::kHistoryColumns; ++c)
      h.columns[std::size_t(c)] = column[std::size_t(c)].data();
    return h;
  }
  void Row(int i, std::int64_t event, const kxcore::Figures& f) {
    const std::size_t r = std::size_t(i);
    grid[r] = event;
    const double v[kxcore::kHistoryColumns] = {f.mean,  f.variance, f.sd,    f.relError,
                                               f.vov,   f.fom,      f.shift, f.efficiency,
                                               f.r2Eff, f.r2Int};
    for (std::size_t c = 0; c < std::size_t(kxcore::kHistoryColumns); ++c) column[c][r] = v[c];
  }
};

KxStreamingConvergenceTester::KxStreamingConvergenceTester(KxTesterClock clock,
                                                           std::int64_t firstEvent)
    : fKept(std::make_unique<Kept>()), fFig(std::make_unique<Figures>()) {
  // A value outside the enumeration counts as ProcessCpu.
  if (clock != KxTesterClock::ThreadCpu && clock != KxTesterClock::EventCount)
    clock = KxTesterClock::ProcessCpu;
  fKept->clock = clock;
  if (clock != KxTesterClock::EventCount)
    fKept->source = std::make_unique<KxTesterClockSource>(clock);
  Init(firstEvent);
}

KxStreamingConvergenceTester::KxStreamingConvergenceTester(std::function<double()> clock,
                                                           std::int64_t firstEvent)
    : fKept(std::make_unique<Kept>()), fFig(std::make_unique<Figures>()) {
  if (clock) {
    fKept->source = std::make_unique<KxTesterClockSource>(std::move(clock));
  } else {
    fKept->clock = KxTesterClock::ProcessCpu;
    fKept->source = std::make_unique<KxTesterClockSource>(KxTesterClock::ProcessCpu);
  }
  Init(firstEvent);
}

KxStreamingConvergenceTester::~KxStreamingConvergenceTester() = default;

KxStreamingConvergenceTester::KxStreamingConvergenceTester(
    KxStreamingConvergenceTester&& other) noexcept {
  *this = std::move(other);
}

KxStreamingConvergenceTester& KxStreamingConvergenceTester::operator=(
    KxStreamingConvergenceTester&& other) noexcept {
  if (this == &other) return *this;
  fKept = std::move(other.fKept);
  fFig = std::move(other.fFig);
  fN = std::exchange(other.fN, 0);
  fK = std::exchange(other.fK, 0);
  fEnd = std::exchange(other.fEnd, 0);
  fStatsCurrent = std::exchange(other.fStatsCurrent, false);
  return *this;
}

void KxStreamingConvergenceTester::Revive() const {
  if (fKept) return;
  fKept = std::make_unique<Kept>();
  fKept->clock = KxTesterClock::EventCount;
  fFig = std::make_unique<Figures>();
  fStatsCurrent = false;
}

void KxStreamingConvergenceTester::Init(std::int64_t firstEvent) {
  if (firstEvent < 0 || firstEvent > kMaxEnd) {
    kxpacked::Refuse("KxStreamingConvergenceTester::KxStreamingConvergenceTester",
                     "First event out of range !");
    firstEvent = 0;
  }
  fEnd = firstEvent;
  fKept->grid = GridOf(fEnd);
  fKept->range[0] = IdRange{fEnd, fEnd};
  fKept->rangeCount = 1;
  fKept->cover = false;
  fStatsCurrent = false;
}

std::optional<KxTesterClock> KxStreamingConvergenceTester::GetClock() const {
  Revive();
  return fKept->clock;
}

std::size_t KxStreamingConvergenceTester::GetStateSize() const {
  Revive();
  return sizeof(*this) + sizeof(Kept) + sizeof(Figures) +
         (fKept->source ? sizeof(KxTesterClockSource) : 0);
}

double KxStreamingConvergenceTester::GetTime() const {
  Revive();
  if (!fKept->source) return double(fN);
  kxexact::State s;
  fKept->Full(s);
  return kxexact::TimeOf(s);
}

void KxStreamingConvergenceTester::AddScore(double x) {
  if (fEnd == kMaxEnd) {
    kxpacked::Refuse("KxStreamingConvergenceTester::AddScore", "Event id overflow !");
    return;
  }
  if (!fKept) Revive();
  Kept& s = *fKept;
  const std::int64_t id = fEnd;
  double t = 1.0;  // EventCount: one unit per event
  if (s.source) {
    const double now = s.source->Elapsed("KxStreamingConvergenceTester::AddScore");
    t = now - s.elapsed;
    s.elapsed = now;
  }
  if ((id >> s.grid) >= kSlots) Regrid(GridOf(id + 1), fEnd, nullptr);  // rare: the grid halves
  if (x != 0.0) {                                                       // NaN included
    s.acc.AddPowers(x);
    fK += 1;
    // Most scores are not among the largest: refused here, without a call.
    if (x > 0.0 && (s.topCount < kTop || Before(TopEntry{x, id}, s.top[kTop - 1])))
      OfferTop(x, id, t);
  }
  fN += 1;
  fEnd = id + 1;
  const std::int64_t spacing = std::int64_t(1) << s.grid;
  if ((fEnd & (spacing - 1)) == 0) {
    Snapshot& slot = s.slot[std::size_t((fEnd >> s.grid) - 1)];
    slot.n = fN;
    slot.k = fK;
    s.Full(slot.state);
  }
  fStatsCurrent = false;
}

void KxStreamingConvergenceTester::OfferTop(double x, std::int64_t id, double time) {
  Kept& s = *fKept;
  const TopEntry e{x, id};
  if (s.topCount == kTop && !Before(e, s.top[kTop - 1])) return;
  TopEntry* begin = s.top.data();
  TopEntry* at = std::upper_bound(begin, begin + s.topCount, e, Before);
  const std::size_t last = std::min(s.topCount, kTop - 1);  // the entry that moves out, if full
  std::move_backward(at, begin + last, begin + last + 1);
  *at = e;
  s.topCount = last + 1;
  if (at == begin) s.largestTime = time;
}

void KxStreamingConvergenceTester::Regrid(int g, std::int64_t end,
                                          const KxStreamingConvergenceTester* other) {
  Kept& s = *fKept;
  Snapshot mine;  // this tester's state at boundaries past its end
  Snapshot theirs;
  if (other != nullptr) {
    mine.n = fN;
    mine.k = fK;
    s.Full(mine.state);
    theirs.n = other->fN;
    theirs.k = other->fK;
    other->fKept->Full(theirs.state);
  }
  const auto valueAt = [](const KxStreamingConvergenceTester& t, std::uint64_t b,
                          const Snapshot& full) -> const Snapshot& {
    if (b > std::uint64_t(t.fEnd)) return full;
    const std::size_t at = (b >> t.fKept->grid) - 1;  // b is on the grid and past 0
    return t.fKept->slot[at];
  };
  // Ascending: slot j reads this tester's slot j 2^(g - grid) - 1 >= j - 1,
  // never one already rewritten.
  for (int j = 1; j <= kSlots; ++j) {
    const std::uint64_t b = std::uint64_t(j) << g;
    Snapshot& out = s.slot[std::size_t(j - 1)];
    if (b > std::uint64_t(end)) {
      out = Snapshot();
      continue;
    }
    if (other == nullptr) {
      const std::size_t at = (b >> s.grid) - 1;
      out = s.slot[at];
      continue;
    }
    const Snapshot& a = valueAt(*this, b, mine);
    const Snapshot& c = valueAt(*other, b, theirs);
    if (&out != &a) out = a;
    out.n += c.n;
    out.k += c.k;
    kxexact::AddState(out.state, c.state);
  }
  s.grid = g;
}

namespace {

// The core's sums of n events from their exact state and time.
kxcore::Sums SumsOf(const kxexact::State& st, std::uint64_t n, std::uint64_t k, double time) {
  const kxexact::Moments m = kxexact::MomentsOf(st, n);
  kxcore::Sums s;
  s.n = double(n);
  s.nonZero = double(k);
  s.sum = m.s1;
  s.mean = m.mean;
  s.sumSq = m.s2;
  s.d2 = m.d2;
  s.d3 = m.d3;
  s.d4 = m.d4;
  s.time = time;
  return s;
}

// The slope of the score tail from the first 5 % of the k non-zero scores
// of n events, at most the topCount kept (sorted, largest first); 0 and the
// notice when k < 500.
double TailSlope(const TopEntry* sorted, std::size_t topCount, std::int64_t k, std::int64_t n) {
  if (k < 500) {
    KxcoutLine("Number of non zero history too small to calculate SLOPE");
    return 0.0;
  }
  const std::size_t keep = std::min(topCount, std::size_t(0.05 * double(k)));
  std::vector<double> top(keep);
  for (std::size_t i = 0; i < keep; ++i) top[i] = sorted[i].score;
  std::size_t m = 0;
  switch (kxcore::ClassifyTail(top, &m)) {
    case kxcore::Tail::kNone:
      return 0.0;
    case kxcore::Tail::kFlat:
      return 10.0;
    case kxcore::Tail::kFit:
      break;
  }
  TailFit fit;
  kxcore::TailHistogram(top, m, double(n), kTailBins, fit.x, fit.density);
  KxSimplexDownhill<TailFit> minimizer(&fit, 2);
  return kxcore::SlopeOfShape(minimizer.GetMinimumPoint()[1]);
}

}  // namespace

void KxStreamingConvergenceTester::calStat() {
  Refresh();
}

void KxStreamingConvergenceTester::Refresh() const {
  Revive();
  const Kept& s = *fKept;
  Figures& f = *fFig;
  const bool counted = !s.source;  // EventCount: T is the number of events
  kxexact::State full;
  s.Full(full);
  const double T = counted ? double(fN) : kxexact::TimeOf(full);

  const kxcore::Sums run = SumsOf(full, std::uint64_t(fN), std::uint64_t(fK), T);
  f.run = kxcore::FiguresOf(run);

  // The largest score (0 at event 0, taking no time, when none is positive)
  // and the run with one more event of it.
  f.largestScore = s.topCount > 0 ? s.top[0].score : 0.0;
  f.largestEvent = s.topCount > 0 ? s.top[0].id : 0;
  const double t = s.topCount > 0 ? s.largestTime : 0.0;
  kxexact::Accumulator withLargest;
  withLargest.Add(full);
  if (f.largestScore != 0.0) withLargest.AddPowers(f.largestScore);
  kxexact::State affected;
  withLargest.Canonical(affected);
  // In unsigned arithmetic: n may be 2^63 - 1.
  kxcore::Sums aff = SumsOf(affected, std::uint64_t(fN) + 1, std::uint64_t(fK) + 1, 0.0);
  f.affected = kxcore::AffectedFiguresOf(aff, f.run.relError, t + T);

  f.slope = TailSlope(s.top.data(), s.topCount, fK, fN);

  // History: row i < 16 at the largest boundary b <= g_i + 1, row 16 the run.
  std::array<std::int64_t, kRows> g{};
  kxcore::HistoryGrid(double(fEnd), kRows, g.data());
  for (int i = 0; i + 1 < kRows; ++i) {
    const std::int64_t j = (g[std::size_t(i)] + 1) >> s.grid;
    if (j == 0) {  // before the first boundary: no event
      f.Row(i, -1, kxcore::FiguresOf(SumsOf(kxexact::State(), 0, 0, 0.0)));
      continue;
    }
    const Snapshot& p = s.slot[std::size_t(j - 1)];
    const double time = counted ? double(p.n) : kxexact::TimeOf(p.state);
    kxcore::Sums h = SumsOf(p.state, std::uint64_t(p.n), std::uint64_t(p.k), time);
    h.sum = h.n * h.mean;
    f.Row(i, (j << s.grid) - 1, kxcore::FiguresOf(h));
  }
  kxcore::Sums last = run;
  last.sum = last.n * last.mean;
  f.Row(kRows - 1, fEnd - 1, kxcore::FiguresOf(last));

  f.checks = kxcore::EvaluateChecks(f.View(), f.slope, f.run.vov);
  fStatsCurrent = true;
}

void KxStreamingConvergenceTester::UpdateStatistics() const {
  Revive();
  if (!fStatsCurrent) Refresh();
}

void KxStreamingConvergenceTester::ShowResult(std::ostream& out) const {
  UpdateStatistics();
  kxcore::ResultView r;
  r.run = &fFig->run;
  r.largestScore = fFig->largestScore;
  r.largestScoreEvent = fFig->largestEvent;
  r.affected = &fFig->affected;
  r.checks = &fFig->checks;
  kxcore::PrintResult(out, r);
}

void KxStreamingConvergenceTester::ShowHistory(std::ostream& out) const {
  Revive();
  kxcore::PrintHistory(out, fFig->View());
}

double KxStreamingConvergenceTester::GetEfficiency() const {
  UpdateStatistics();
  return fFig->run.efficiency;
}
double KxStreamingConvergenceTester::GetMean() const {
  UpdateStatistics();
  return fFig->run.mean;
}
double KxStreamingConvergenceTester::GetVariance() const {
  UpdateStatistics();
  return fFig->run.variance;
}
double KxStreamingConvergenceTester::GetSD() const {
  UpdateStatistics();
  return fFig->run.sd;
}
double KxStreamingConvergenceTester::GetR() const {
  UpdateStatistics();
  return fFig->run.relError;
}
double KxStreamingConvergenceTester::GetShift() const {
  UpdateStatistics();
  return fFig->run.shift;
}
double KxStreamingConvergenceTester::GetVOV() const {
  UpdateStatistics();
  return fFig->run.vov;
}
double KxStreamingConvergenceTester::GetFOM() const {
  UpdateStatistics();
  return fFig->run.fom;
}
double KxStreamingConvergenceTester::GetLargestScore() const {
  UpdateStatistics();
  return fFig->largestScore;
}
std::int64_t KxStreamingConvergenceTester::GetLargestScoreEvent() const {
  UpdateStatistics();
  return fFig->largestEvent;
}
double KxStreamingConvergenceTester::GetAffectedMean() const {
  UpdateStatistics();
  return fFig->affected.mean;
}
double KxStreamingConvergenceTester::GetAffectedVariance() const {
  UpdateStatistics();
  return fFig->affected.variance;
}
double KxStreamingConvergenceTester::GetAffectedR() const {
  UpdateStatistics();
  return fFig->affected.relError;
}
double KxStreamingConvergenceTester::GetAffectedShift() const {
  UpdateStatistics();
  return fFig->affected.shift;
}
double KxStreamingConvergenceTester::GetAffectedFOM() const {
  UpdateStatistics();
  return fFig->affected.fom;
}
double KxStreamingConvergenceTester::GetSlope() const {
  UpdateStatistics();
  return fFig->slope;
}

int KxStreamingConvergenceTester::GetChecksPassed() const {
  UpdateStatistics();
  return kxcore::CountPassed(fFig->checks, kxcore::kReportChecks);
}

int KxStreamingConvergenceTester::GetCheckCount() const {
  return kxcore::kChecks;
}

KxConvergenceCheck KxStreamingConvergenceTester::GetCheck(int i) const {
  if (i < 0 || i >= kxcore::kChecks) return kxcore::OutOfRangeCheck();
  UpdateStatistics();
  return fFig->checks[std::size_t(i)];
}

namespace {

// The non-empty ranges of one side, explicit (the last one ending at its end).
std::size_t ExplicitRanges(const RangeSide& side, IdRange* out) {
  std::size_t m = 0;
  for (std::size_t i = 0; i < side.count; ++i) {
    IdRange x = (*side.range)[i];
    if (i + 1 == side.count) x.end = side.end;
    if (x.begin < x.end) out[m++] = x;
  }
  return m;
}

// Closes the smallest gaps of the m sorted, separated ranges r until at
// most `target` remain; equal gaps close from the lowest ids up. Returns the
// new count.
std::size_t CloseSmallestGaps(IdRange* r, std::size_t m, std::size_t target) {
  const std::size_t excess = m - target;
  std::array<std::int64_t, 2 * kRanges> gaps;
  std::array<std::int64_t, 2 * kRanges> sorted;
  for (std::size_t i = 0; i + 1 < m; ++i) gaps[i] = sorted[i] = r[i + 1].begin - r[i].end;
  std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(excess - 1),
                   sorted.begin() + std::ptrdiff_t(m - 1));
  const std::int64_t limit = sorted[excess - 1];
  std::size_t below = 0;  // gaps under the limit: all closed
  for (std::size_t i = 0; i + 1 < m; ++i) below += gaps[i] < limit;
  std::size_t atLimit = excess - below;  // gaps at the limit still to close
  std::size_t kept = 1;
  for (std::size_t i = 1; i < m; ++i) {
    const std::int64_t g = gaps[i - 1];
    if (g < limit || (g == limit && atLimit > 0)) {
      if (g == limit) --atLimit;
      r[kept - 1].end = r[i].end;
    } else {
      r[kept++] = r[i];
    }
  }
  return kept;
}

// The union of two testers' ranges, coalesced, closed by an empty range at
// the merged end if no range reaches it; false for an overlap. Exact ranges
// that share an id overlap. Where either side is a cover only the counts can
// show it: the events must fit in the ids the union covers. A union of more
// than kRanges ranges has its smallest gaps closed and becomes a cover.
bool UniteRanges(const RangeSide& a, const RangeSide& b, std::array<IdRange, kRanges>& out,
                 std::size_t& count, bool& cover) {
  std::array<IdRange, kRanges> x;
  std::array<IdRange, kRanges> y;
  const std::size_t nx = ExplicitRanges(a, x.data());
  const std::size_t ny = ExplicitRanges(b, y.data());
  cover = a.cover || b.cover;
  std::array<IdRange, 2 * kRanges> u;
  std::size_t i = 0;
  std::size_t j = 0;
  std::size_t m = 0;
  std::int64_t ids = 0;
  while (i < nx || j < ny) {
    const IdRange r = (j == ny || (i < nx && x[i].begin < y[j].begin)) ? x[i++] : y[j++];
    if (m > 0 && r.begin < u[m - 1].end) {
      if (!cover) return false;
      ids += std::max<std::int64_t>(0, r.end - u[m - 1].end);
      u[m - 1].end = std::max(u[m - 1].end, r.end);
      continue;
    }
    ids += r.end - r.begin;
    if (m > 0 && r.begin == u[m - 1].end)
      u[m - 1].end = r.end;
    else
      u[m++] = r;
  }
  if (cover && ids < a.n + b.n) return false;
  if (ids == a.n + b.n) cover = false;  // a cover with no unscored id is exact
  const std::int64_t end = std::max(a.end, b.end);
  const bool closing = m == 0 || u[m - 1].end < end;
  const std::size_t room = closing ? kRanges - 1 : kRanges;
  if (m > room) {
    m = CloseSmallestGaps(u.data(), m, room);
    cover = true;
  }
  if (closing) u[m++] = IdRange{end, end};
  std::copy(u.begin(), u.begin() + std::ptrdiff_t(m), out.begin());
  count = m;
  return true;
}

}  // namespace

void KxStreamingConvergenceTester::Merge(const KxStreamingConvergenceTester& other) {
  const char* origin = "KxStreamingConvergenceTester::Merge";
  if (&other == this) {
    kxpacked::Refuse(origin, "Cannot merge a tester into itself !");
    return;
  }
  Revive();
  other.Revive();
  if (kxclock::PackedCode(fKept->clock) != kxclock::PackedCode(other.fKept->clock)) {
    kxpacked::Refuse(origin, "Cannot merge testers of different clocks !");
    return;
  }
  if (other.fN > kMaxId - fN) {
    kxpacked::Refuse(origin, "Event count overflow !");
    return;
  }
  Kept& s = *fKept;
  const Kept& o = *other.fKept;
  std::array<IdRange, kRanges> united;
  std::size_t rangeCount = 0;
  bool cover = false;
  if (!UniteRanges(RangeSide{&s.range, s.rangeCount, fEnd, fN, s.cover},
                   RangeSide{&o.range, o.rangeCount, other.fEnd, other.fN, o.cover}, united,
                   rangeCount, cover)) {
    kxpacked::Refuse(origin, "Event ranges overlap !");
    return;
  }
  const std::int64_t end = std::max(fEnd, other.fEnd);
  Regrid(GridOf(end), end, &other);

  kxexact::State theirs;
  o.Full(theirs);
  s.acc.Add(theirs);

  // The first kTop of both lists in their common order; the largest's time
  // comes with the entry that wins.
  std::array<TopEntry, kTop> top{};
  std::size_t i = 0;
  std::size_t j = 0;
  std::size_t m = 0;
  const bool theirsFirst = o.topCount > 0 && (s.topCount == 0 || Before(o.top[0], s.top[0]));
  while (m < kTop && (i < s.topCount || j < o.topCount)) {
    if (j == o.topCount || (i < s.topCount && !Before(o.top[j], s.top[i])))
      top[m++] = s.top[i++];
    else
      top[m++] = o.top[j++];
  }
  s.top = top;
  s.topCount = m;
  if (theirsFirst) s.largestTime = o.largestTime;
  s.range = united;
  s.rangeCount = rangeCount;
  s.cover = cover;

  fN += other.fN;
  fK += other.fK;
  fEnd = end;
  fStatsCurrent = false;
}

namespace {

constexpr char kMagic[5] = "KXSC";
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderBytes = 4 * 4 + 3 * 8 + 8 + 8 + 6 * 8;
constexpr std::size_t kStateBytes = 4 * std::size_t(kxexact::kTotalDigits);
constexpr std::size_t kTopBytes = kTop * 16;
constexpr std::size_t kSlotBytes = 2 * 8 + 6 * 8 + kStateBytes;
constexpr std::size_t kRangeBytes = 8 + kRanges * 16;
constexpr std::uint64_t kCoverFlag = std::uint64_t(1) << 32;  // in the range count
constexpr std::size_t kTopAt = kHeaderBytes + kStateBytes;
constexpr std::size_t kSlotAt = kTopAt + kTopBytes;
constexpr std::size_t kRangeAt = kSlotAt + std::size_t(kSlots) * kSlotBytes;
constexpr std::size_t kPackedBytes = kRangeAt + kRangeBytes + kxpacked::kChecksumSize;

void WriteSpecials(kxpacked::Writer& out, const kxexact::Specials& s) {
  out.U64(std::uint64_t(s.nan));
  out.U64(std::uint64_t(s.posInf));
  out.U64(std::uint64_t(s.negInf));
}

void WriteState(kxpacked::Writer& out, const kxexact::State& s) {
  WriteSpecials(out, s.scores);
  WriteSpecials(out, s.time);
  for (std::uint32_t d : s.digit) out.U32(d);
}

// Reads a count that must lie in [0, 2^63); false otherwise.
bool ReadCount(kxpacked::Reader& in, std::int64_t& v) {
  const std::uint64_t u = in.U64();
  v = std::int64_t(u & 0x7fffffffffffffffu);
  return u <= std::uint64_t(kMaxId);
}

// Reads a state; false if a count of specials is not a count or an
// EventCount tester holds time.
bool ReadState(kxpacked::Reader& in, kxexact::State& s, bool counted) {
  bool ok = true;
  for (kxexact::Specials* sp : {&s.scores, &s.time}) {
    ok = ReadCount(in, sp->nan) && ok;
    ok = ReadCount(in, sp->posInf) && ok;
    ok = ReadCount(in, sp->negInf) && ok;
  }
  for (std::uint32_t& d : s.digit) d = in.U32();
  if (!ok) return false;
  if (counted) {
    if (s.time.nan != 0 || s.time.posInf != 0 || s.time.negInf != 0) return false;
    for (int i = 0; i < kxexact::kDigits[0]; ++i)
      if (s.digit[std::size_t(i)] != 0) return false;
  }
  return true;
}

bool AllZero(const unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

}  // namespace

// A packed tester as read and checked, before the target takes it.
struct kxstreaming::Unpacked {
  std::uint32_t clock = 0;
  bool counted = false;
  std::uint32_t grid = 0;
  std::int64_t n = 0;
  std::int64_t k = 0;
  std::int64_t end = 0;
  std::size_t topCount = 0;
  double largestTime = 0.0;
  kxexact::State full;
  std::array<TopEntry, kTop> top{};
  std::array<IdRange, kRanges> range{};
  std::size_t rangeCount = 0;
  bool cover = false;
};

namespace {

using kxstreaming::Unpacked;

// Counts and the run's sums: k <= n, the grid of the end, an end within
// 2^62, sums that k non-zero scores give.
const char* ReadRun(kxpacked::Reader& in, Unpacked& p) {
  p.grid = in.U32();
  bool ok = ReadCount(in, p.n);
  ok = ReadCount(in, p.k) && ok;
  ok = ReadCount(in, p.end) && ok;
  const std::uint64_t topCount = in.U64();
  p.largestTime = in.F64();
  if (!ok || p.k > p.n || p.end > kMaxEnd || p.grid != std::uint32_t(GridOf(p.end)) ||
      topCount > kTop || topCount > std::uint64_t(p.k))
    return "Bad counts !";
  p.topCount = std::size_t(topCount);
  if (!ReadState(in, p.full, p.counted) || !kxexact::PossibleScores(p.full, p.k))
    return "Bad sums !";
  return nullptr;
}

// Top entries: positive (not NaN), ids the run reached, strictly in the
// list's order, zeros past the count; the largest's time +0 without a
// positive score and one unit on EventCount.
const char* ReadTop(kxpacked::Reader& in, const unsigned char* data, Unpacked& p) {
  for (std::size_t i = 0; i < kTop; ++i) {
    TopEntry& e = p.top[i];
    e.score = in.F64();
    const std::uint64_t id = in.U64();
    e.id = std::int64_t(id & 0x7fffffffffffffffu);
    if (i >= p.topCount) {
      if (!AllZero(data + kTopAt + 16 * i, 16)) return "Bad top scores !";
      continue;
    }
    const bool valid =
        e.score > 0.0 && id < std::uint64_t(p.end) && (i == 0 || Before(p.top[i - 1], e));
    if (!valid) return "Bad top scores !";
  }
  std::uint64_t timeBits;
  std::memcpy(&timeBits, &p.largestTime, sizeof timeBits);
  if (p.topCount == 0 ? timeBits != 0 : p.counted && p.largestTime != 1.0)
    return "Bad top scores !";
  // One score per event: no id twice.
  std::array<std::int64_t, kTop> ids{};
  for (std::size_t i = 0; i < p.topCount; ++i) ids[i] = p.top[i].id;
  std::sort(ids.begin(), ids.begin() + std::ptrdiff_t(p.topCount));
  if (std::adjacent_find(ids.begin(), ids.begin() + std::ptrdiff_t(p.topCount)) !=
      ids.begin() + std::ptrdiff_t(p.topCount))
    return "Bad top scores !";
  return nullptr;
}

// Ids scored below b.
std::int64_t Covered(const Unpacked& p, std::int64_t b) {
  std::int64_t c = 0;
  for (std::size_t i = 0; i < p.rangeCount; ++i)
    c += std::max<std::int64_t>(0, std::min(p.range[i].end, b) - p.range[i].begin);
  return c;
}

// The id ranges as a tester keeps them: 1 to kRanges, increasing, separated
// (coalesced), within [0, end], non-empty but for a last one at the end,
// the last reaching the end; their ids number n (more than n for a cover);
// zeros past the count; and every top entry's id among them.
const char* ReadRanges(kxpacked::Reader& in, const unsigned char* data, Unpacked& p) {
  std::uint64_t count = in.U64();
  p.cover = (count & kCoverFlag) != 0;
  count &= ~kCoverFlag;
  if (count < 1 || count > kRanges) return "Bad event ranges !";
  p.rangeCount = count;  // at most kRanges
  std::int64_t last = -1;
  std::int64_t ids = 0;
  for (std::size_t i = 0; i < kRanges; ++i) {
    IdRange& r = p.range[i];
    const std::uint64_t b = in.U64();
    const std::uint64_t e = in.U64();
    if (i >= p.rangeCount) {
      if (!AllZero(data + kRangeAt + 8 + 16 * i, 16)) return "Bad event ranges !";
      continue;
    }
    const bool lastRange = i + 1 == p.rangeCount;
    if (b > std::uint64_t(p.end) || e > std::uint64_t(p.end) || b > e || std::int64_t(b) <= last ||
        (b == e && !lastRange) || (lastRange && e != std::uint64_t(p.end)))
      return "Bad event ranges !";
    r = IdRange{std::int64_t(b), std::int64_t(e)};
    last = r.end;
    ids += r.end - r.begin;
  }
  if (p.cover ? ids <= p.n : ids != p.n) return "Bad event ranges !";
  for (std::size_t i = 0; i < p.topCount; ++i) {
    const std::int64_t id = p.top[i].id;
    if (Covered(p, id + 1) == Covered(p, id)) return "Bad top scores !";
  }
  return nullptr;
}

// The increment from the state `from` (n0, k0 events) to `to` (n1, k1) must
// be an honest state of n1 - n0 events, k1 - k0 of them non-zero; and the
// top entries with ids in [lo, hi) are scores among them, so that taking
// them out leaves an honest state of the other non-zero scores (exactly:
// a top score the sums cannot hold leaves a negative S2 or S4).
const char* CheckIncrement(const Unpacked& p, const kxexact::State& from, std::int64_t n0,
                           std::int64_t k0, const kxexact::State& to, std::int64_t n1,
                           std::int64_t k1, std::int64_t lo, std::int64_t hi) {
  if (n1 < n0 || k1 < k0 || k1 - k0 > n1 - n0) return "Bad history !";
  kxexact::State d = to;
  kxexact::SubtractState(d, from);
  if (!kxexact::PossibleScores(d, k1 - k0)) return "Bad history !";
  kxexact::Accumulator tops;
  std::int64_t entries = 0;
  for (std::size_t i = 0; i < p.topCount; ++i) {
    if (p.top[i].id < lo || p.top[i].id >= hi) continue;
    tops.AddPowers(p.top[i].score);
    ++entries;
  }
  if (entries == 0) return nullptr;
  if (entries > k1 - k0) return "Bad top scores !";
  kxexact::State t;
  tops.Canonical(t);
  kxexact::SubtractState(d, t);
  return kxexact::PossibleScores(d, k1 - k0 - entries) ? nullptr : "Bad top scores !";
}

// Snapshots: each the state of exactly the ids scored below its boundary,
// every step from one to the next (and from the last to the run) an honest
// increment; zeros past the end.
const char* CheckHistory(const unsigned char* data, const Unpacked& p) {
  kxpacked::Reader slots(data + kSlotAt, std::size_t(kSlots) * kSlotBytes);
  kxexact::State previous;
  std::int64_t lastN = 0;
  std::int64_t lastK = 0;
  std::int64_t lastB = 0;
  for (int j = 1; j <= kSlots; ++j) {
    const std::int64_t b = std::int64_t(j) << p.grid;
    if (b > p.end) {
      if (!AllZero(data + kSlotAt + std::size_t(j - 1) * kSlotBytes, kSlotBytes))
        return "Bad history !";
      continue;
    }
    std::int64_t pn = 0;
    std::int64_t pk = 0;
    kxexact::State ps;
    bool ok = ReadCount(slots, pn);
    ok = ReadCount(slots, pk) && ok;
    ok = ReadState(slots, ps, p.counted) && ok;
    const std::int64_t covered = Covered(p, b);
    if (!ok || (p.cover ? pn > covered : pn != covered)) return "Bad history !";
    if (const char* bad = CheckIncrement(p, previous, lastN, lastK, ps, pn, pk, lastB, b))
      return bad;
    previous = ps;
    lastN = pn;
    lastK = pk;
    lastB = b;
  }
  return CheckIncrement(p, previous, lastN, lastK, p.full, p.n, p.k, lastB, p.end);
}

}  // namespace

std::size_t KxStreamingConvergenceTester::PackedSize() {
  return kPackedBytes;
}

std::vector<unsigned char> KxStreamingConvergenceTester::Pack() const {
  Revive();
  const Kept& s = *fKept;
  kxpacked::Writer out(kPackedBytes);
  out.Magic(kMagic);
  out.U32(kVersion);
  out.U32(kxclock::PackedCode(s.clock));
  out.U32(std::uint32_t(s.grid));
  out.U64(std::uint64_t(fN));
  out.U64(std::uint64_t(fK));
  out.U64(std::uint64_t(fEnd));
  out.U64(s.topCount);
  out.F64(s.topCount > 0 ? s.largestTime : 0.0);
  kxexact::State full;
  s.Full(full);
  WriteState(out, full);
  for (std::size_t i = 0; i < kTop; ++i) {
    const TopEntry e = i < s.topCount ? s.top[i] : TopEntry();
    out.F64(e.score);
    out.U64(std::uint64_t(e.id));
  }
  for (const Snapshot& p : s.slot) {
    out.U64(std::uint64_t(p.n));
    out.U64(std::uint64_t(p.k));
    WriteState(out, p.state);
  }
  out.U64(s.rangeCount | (s.cover ? kCoverFlag : 0));
  for (std::size_t i = 0; i < kRanges; ++i) {
    IdRange r = i < s.rangeCount ? s.range[i] : IdRange();
    if (i + 1 == s.rangeCount) r.end = fEnd;
    out.U64(std::uint64_t(r.begin));
    out.U64(std::uint64_t(r.end));
  }
  out.Checksum();
  return out.Take();
}

bool KxStreamingConvergenceTester::Unpack(const unsigned char* data, std::size_t size) {
  const char* origin = "KxStreamingConvergenceTester::Unpack";
  using kxpacked::Refuse;
  if (data == nullptr || size != kPackedBytes) return Refuse(origin, "Bad buffer size !");
  kxpacked::Reader in(data, size);
  if (!in.Magic(kMagic)) return Refuse(origin, "Bad magic number !");
  if (in.U32() != kVersion) return Refuse(origin, "Unsupported version !");
  if (!kxpacked::ChecksumMatches(data, size)) return Refuse(origin, "Bad checksum !");
  Revive();
  // Read and checked into this scratch first (the snapshots one at a time,
  // in place); the tester changes only once all is known to be sound.
  std::unique_ptr<Unpacked> p = std::make_unique<Unpacked>();
  p->clock = in.U32();
  if (p->clock > kCallerCode) return Refuse(origin, "Bad clock !");
  if (p->clock == kCallerCode && !(fKept->source && fKept->source->IsCaller()))
    return Refuse(origin, "Needs a tester with a caller's clock !");
  p->counted = p->clock == kEventCountCode;
  const char* bad = ReadRun(in, *p);
  if (bad == nullptr) bad = ReadTop(in, data, *p);
  kxpacked::Reader ranges(data + kRangeAt, kRangeBytes);
  if (bad == nullptr) bad = ReadRanges(ranges, data, *p);
  if (bad == nullptr) bad = CheckHistory(data, *p);
  if (bad != nullptr) return Refuse(origin, bad);
  Take(*p, data);
  return true;
}

void KxStreamingConvergenceTester::Take(const kxstreaming::Unpacked& p, const unsigned char* data) {
  Kept& s = *fKept;
  fN = p.n;
  fK = p.k;
  fEnd = p.end;
  s.grid = int(p.grid);
  s.acc.Clear();
  s.acc.Add(p.full);
  s.top = p.top;
  s.topCount = p.topCount;
  s.largestTime = p.largestTime;
  s.range = p.range;
  s.rangeCount = p.rangeCount;
  s.cover = p.cover;
  kxpacked::Reader slots(data + kSlotAt, std::size_t(kSlots) * kSlotBytes);
  for (Snapshot& q : s.slot) {
    ReadCount(slots, q.n);
    ReadCount(slots, q.k);
    ReadState(slots, q.state, p.counted);
  }
  // The packed clock: a caller's clock stays this tester's own; another is
  // kept if it is already this tester's, otherwise made anew.
  if (p.clock != kxclock::PackedCode(s.clock) || p.clock == kCallerCode) {
    if (p.clock == kEventCountCode) {
      s.clock = KxTesterClock::EventCount;
      s.source.reset();
    } else if (p.clock != kCallerCode) {
      s.clock = kxclock::ClockOfCode(p.clock);
      s.source = std::make_unique<KxTesterClockSource>(*s.clock);
    }
  }
  s.elapsed = 0.0;
  if (s.source) s.source->Start();
  fStatsCurrent = false;
}
