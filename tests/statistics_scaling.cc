// Combining statistics scored in pieces: merging accumulators and testers,
// and their packed byte form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "KxConvergenceTester.hh"
#include "KxStatDouble.hh"
#include "KxTestSupport.hh"

using Bytes = std::vector<unsigned char>;

// Test-only access to the tester's state.
class KxConvergenceTesterProbe {
 public:
  // Holds a reference, so the tester must outlive the probe, and each read shows its current
  // state: scores added after the probe was built are seen through it.
  explicit KxConvergenceTesterProbe(KxConvergenceTester& t) : t(t) {}
  const std::vector<double>& cpuTimes() const { return t.fCpuTimes; }
  int n() const { return t.fEventCount; }
  // Changes the count alone. The times and the score table keep their old length, so the real
  // count must be put back before the tester is packed.
  void setEventCount(int n) { t.fEventCount = n; }

 private:
  KxConvergenceTester& t;
};

namespace {

// Writes the low byte first whatever the byte order of the host, as the packed forms are laid out.
// The at() calls throw if an edit runs past the buffer.
void PutU32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<unsigned char>(v >> (8 * i));
}
void PutF64(Bytes& b, std::size_t at, double x) {
  std::uint64_t u;
  // Copying the bits keeps what a numeric conversion would lose, such as the sign of -0.0 or a
  // NaN, and both are needed by the forged buffers below.
  std::memcpy(&u, &x, sizeof u);
  for (int i = 0; i < 8; ++i) b.at(at + i) = static_cast<unsigned char>(u >> (8 * i));
}

// CRC-32 of the IEEE polynomial, bit by bit: the reference for the table-driven
// checksum of the packed forms.
std::uint32_t BitwiseCrc32(const unsigned char* data, std::size_t size) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    c ^= data[i];
    // The mask 0u - (c & 1u) is all ones when the bit about to be shifted out is 1 and zero
    // otherwise, so the polynomial is applied exactly for the set bits without a branch.
    for (int b = 0; b < 8; ++b) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// Rewrites the closing checksum of a version-2 buffer after an edit.
void Seal(Bytes& b) {
  // The checksum covers everything before it, magic and version included, and is stored low byte
  // first. The buffer must hold at least 4 bytes, as size() - 4 is unsigned and would wrap.
  PutU32(b, b.size() - 4, BitwiseCrc32(b.data(), b.size() - 4));
}

// The packed forms of release 0.1 (version 1) and the report its tester
// printed, kept in tests/data by tools/make_packed_v1.cc.
struct Version1Data {
  Bytes stat;
  Bytes tester;
  std::string report;
};

Bytes FromHex(const std::string& hex) {
  Bytes b;
  // Two digits make a byte, so "7f0a" gives 0x7f and 0x0a. The bound i + 1 drops a lone last digit
  // and gives no bytes for an empty string; std::stoi throws on a pair that does not start with a
  // hex digit.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    b.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

// The data file has two records of name, size in bytes and hex digits, then a line "report", then
// the printed text up to the end of the file. The reads must follow that order.
Version1Data ReadVersion1Data() {
  std::ifstream in(KX_TEST_DATA_DIR "/packed_v1.txt");
  Version1Data d;
  std::string name, hex;
  // Stays 0 if the file cannot be opened. Both size checks then compare 0 with 0 and pass, which
  // leaves the check for an empty report to fail.
  std::size_t size = 0;
  in >> name >> size >> hex;
  d.stat = FromHex(hex);
  EXPECT_EQ(d.stat.size(), size);
  in >> name >> size >> hex;
  d.tester = FromHex(hex);
  EXPECT_EQ(d.tester.size(), size);
  // The >> above stops before the newline, so one getline is spent on the rest of that line before
  // the next can take the heading. Without it the heading would end up in the report.
  std::getline(in, name);  // end of the tester line
  std::getline(in, name);  // "report"
  std::ostringstream rest;
  // Copies the remaining bytes as they are, line ends included, because the report is later
  // compared as one string.
  rest << in.rdbuf();
  d.report = rest.str();
  EXPECT_FALSE(d.report.empty()) << "tests/data/packed_v1.txt";
  return d;
}

TEST(PackedChecksum, IsTheStandardCrc32AndCatchesEveryFlippedBit) {
  const char* check = "123456789";
  // 0xCBF43926 is the published check value of CRC-32 for these nine digits. Testing the reference
  // first means that a later mismatch points to the packed form and not to this helper.
  EXPECT_EQ(BitwiseCrc32(reinterpret_cast<const unsigned char*>(check), 9), 0xCBF43926u);
  KxStatDouble s;
  s.fill(1.5, 2.0);
  const Bytes good = s.pack();
  ASSERT_EQ(good.size(), KxStatDouble::kPackedSize);
  EXPECT_EQ(good, [&] {
    Bytes b = good;
    Seal(b);
    return b;
  }()) << "the closing 4 bytes are the CRC-32 of the rest";
  // Every single flipped bit after the magic and version is refused as a
  // checksum mismatch, and the target keeps its state.
  KxStatDouble target;
  // Its state differs from that of the packed source, so an unpack that wrote anything before
  // refusing would show in the final comparison.
  target.fill(7.0, 1.0);
  const Bytes before = target.pack();
  int refused = 0;
  // Starts at bit 64, since a flip in the first 8 bytes would be reported as a bad magic number or
  // version. The range takes in the count, whose sign bit must still give the checksum message,
  // and the 4 checksum bytes themselves.
  for (std::size_t bit = 8 * 8; bit < 8 * good.size(); ++bit) {
    Bytes b = good;
    b[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
    // A new recorder for each bit, so that the count of 1 means one report for this flip and not a
    // running total.
    kxtest::ReportRecorder reports;
    if (!target.unpack(b) &&
        reports.count("KxStatDouble::unpack", "InvalidCall", "Bad checksum !") == 1)
      ++refused;
  }
  EXPECT_EQ(refused, int(8 * (good.size() - 8)));
  EXPECT_EQ(target.pack(), before);
}

// ---------------------------------------------------------------- KxStatDouble

void Fill(KxStatDouble& s, int from, int to) {
  // Small integers and dyadic weights: every sum is exact in any order.
  for (int i = from; i < to; ++i) s.fill(double(i % 7) - 2.0, 0.25 * double(1 + i % 3));
}

// Equality is exact here, with no tolerance, because the helper's samples make the sums
// independent of the order of addition.
TEST(StatDoubleMerge, EqualsOneAccumulatorFedAllSamples) {
  KxStatDouble whole;
  Fill(whole, 0, 100);
  // Cuts 0 and 100 leave one side empty, which checks a merge into a fresh accumulator and a merge
  // of one that adds nothing.
  const struct { int cut; } cases[] = {{0}, {1}, {37}, {100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cut);
    KxStatDouble a, b;
    Fill(a, 0, c.cut);
    Fill(b, c.cut, 100);
    a.merge(b);
    EXPECT_EQ(a.mean(), whole.mean());
    // With a given N the sum of weights is not used, so this checks the merged weighted sum of the
    // values by itself.
    EXPECT_EQ(a.mean(50.0), whole.mean(50.0));
    EXPECT_EQ(a.rms(), whole.rms());
    EXPECT_EQ(a.pack(), whole.pack()) << "sums, count and scale";
  }
}

TEST(StatDoubleMerge, KeepsThisScaleAndMergesWithItself) {
  KxStatDouble a, b, plain;
  Fill(a, 0, 10);
  Fill(b, 10, 20);
  Fill(plain, 0, 20);
  // Two different scales, so that the result tells whose is kept: had b's 3 been used or
  // multiplied in, the mean would be 3 or 6 times the plain one. A factor of 2 is also exact in
  // binary, which permits the exact comparisons.
  a.scale(2.0);
  b.scale(3.0);
  a.merge(b);
  EXPECT_EQ(a.mean(), 2.0 * plain.mean()) << "this scale applies to the merged sums";
  EXPECT_EQ(a.rms(), 2.0 * plain.rms());

  KxStatDouble twice;
  Fill(twice, 0, 20);
  Fill(twice, 0, 20);
  // Source and target are the same object, so the sums are read while they are being replaced.
  // Each one must double once, as if the same 20 samples had been filled twice.
  plain.merge(plain);
  EXPECT_EQ(plain.pack(), twice.pack());
}

TEST(StatDoubleMerge, RefusesACountOverflow) {
  kxtest::ReportRecorder reports;
  KxStatDouble big, one;
  Bytes bytes = big.pack();
  // Reaching 2^31 - 1 by filling would take far too long, so the count is written into the bytes
  // of an empty accumulator. Zero sums with a positive count are accepted, as fills of weight 0
  // give them.
  PutU32(bytes, 8, std::uint32_t(std::numeric_limits<std::int32_t>::max()));
  Seal(bytes);
  ASSERT_TRUE(big.unpack(bytes));
  one.fill(1.0, 1.0);
  // One more fill would bring the count to 2^31, beyond a 32-bit signed integer. The check must
  // come before any sum is touched, as the last line compares the whole state.
  big.merge(one);
  EXPECT_EQ(reports.count("KxStatDouble::merge", "InvalidCall", "Count overflow !"), 1u);
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(big.pack(), bytes) << "unchanged";
}

TEST(StatDoublePack, RoundTripIsExact) {
  kxtest::CoutCapture cout;  // the NaN and negative weights' warnings
  KxStatDouble s;
  s.fill(0.1, 0.3);
  s.fill(-1e300, -2.0);
  // Makes the sums that involve the value NaN. The check is therefore on the packed bytes, since a
  // NaN does not compare equal to itself.
  s.fill(std::nan("7"), 1.0);
  s.scale(-0.5);
  const Bytes bytes = s.pack();
  ASSERT_EQ(bytes.size(), KxStatDouble::kPackedSize);
  EXPECT_EQ(std::memcmp(bytes.data(), "KXSD", 4), 0);

  KxStatDouble t;
  // Samples already in the target show that unpack replaces the state and does not add to it.
  Fill(t, 0, 5);
  ASSERT_TRUE(t.unpack(bytes));
  EXPECT_EQ(t.pack(), bytes);
  KxStatDouble u;
  u.fill(2.0, 1.0);
  u.fill(4.0, 3.0);
  u.scale(5.0);
  // The second round uses finite numbers, so the means can be compared directly: (2 * 1 + 4 * 3) /
  // 4 = 3.5, times the scale 5, is 17.5.
  ASSERT_TRUE(t.unpack(u.pack()));
  EXPECT_EQ(t.mean(), u.mean());
  EXPECT_EQ(t.rms(), u.rms());
}

TEST(StatDoublePack, RefusesBadBuffersAndKeepsTheTarget) {
  KxStatDouble source;
  Fill(source, 0, 9);
  const Bytes good = source.pack();
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "Bad buffer size !"});
  cases.push_back({"truncated", Bytes(good.begin(), good.end() - 1), "Bad buffer size !"});
  Bytes longer = good;
  longer.push_back(0);
  cases.push_back({"trailing byte", longer, "Bad buffer size !"});
  Bytes magic = good;
  magic[3] = 'T';
  cases.push_back({"magic", magic, "Bad magic number !"});
  Bytes version = good;
  // Sealed after the edit, so the checksum is right and the version number alone is at fault.
  PutU32(version, 4, 3);
  Seal(version);
  cases.push_back({"version", version, "Unsupported version !"});
  Bytes v1Size = good;
  // Claims version 1 but keeps the 4 checksum bytes, so its length is that of version 2. The
  // expected size depends on the version read.
  PutU32(v1Size, 4, 1);
  cases.push_back({"version 1 with a checksum", v1Size, "Bad buffer size !"});
  Bytes count = good;
  // Read as a signed 32-bit integer this is -2^31. It is sealed, as the checksum is tested before
  // the count.
  PutU32(count, 8, 0x80000000u);
  Seal(count);
  cases.push_back({"negative count", count, "Bad count !"});
  Bytes flipped = good;
  // Left unsealed on purpose: the byte lies behind the count, among the sums, and the old checksum
  // no longer fits.
  flipped[20] ^= 0x10;
  cases.push_back({"flipped bit in a sum", flipped, "Bad checksum !"});
  // Version 1 ends before the checksum, so the last 4 bytes are cut off and there is nothing to
  // seal. The count check has to refuse this buffer by itself.
  Bytes v1Count(good.begin(), good.end() - 4);
  PutU32(v1Count, 4, 1);
  PutU32(v1Count, 8, 0x80000000u);
  cases.push_back({"negative count, version 1", v1Count, "Bad count !"});
  // Sums that no fills give, sealed so that the sums are what gets refused.
  const auto forged = [&](const char* name, std::size_t at, double v, std::uint32_t n) {
    Bytes b = good;
    PutU32(b, 8, n);
    PutF64(b, at, v);
    Seal(b);
    cases.push_back({name, b, "Bad sums !"});
  };
  forged("sums without a fill", 12, 1.0, 0);
  forged("negative sum of w^2", 36, -1.0, 9);
  // By the Cauchy-Schwarz inequality the sum of w cannot exceed sqrt(N sum w^2). The nine source
  // weights are 0.25, 0.5 and 0.75 three times each, so sum w^2 = 2.625 and the bound is
  // sqrt(23.625), about 4.86. Their true sum 4.5 fits and 100 does not.
  forged("sum of w beyond sqrt(N sum w^2)", 28, 100.0, 9);

  KxStatDouble target;
  Fill(target, 3, 30);
  // A scale other than 1 lets the comparison of the bytes also notice a refused buffer that resets
  // the scale.
  target.scale(4.0);
  const Bytes before = target.pack();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kxtest::ReportRecorder reports;
    EXPECT_FALSE(target.unpack(c.bytes));
    EXPECT_EQ(reports.count("KxStatDouble::unpack", "InvalidCall", c.message), 1u);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(target.pack(), before);
  }
  kxtest::ReportRecorder reports;
  // The size given is the right one, so the refusal comes from the null pointer.
  EXPECT_FALSE(target.unpack(nullptr, KxStatDouble::kPackedSize));
  EXPECT_EQ(reports.count("KxStatDouble::unpack", "InvalidCall", "Bad buffer size !"), 1u);
}

TEST(StatDoublePack, ReadsTheVersionOneFormOfRelease01) {
  const Version1Data v1 = ReadVersion1Data();
  ASSERT_EQ(v1.stat.size(), KxStatDouble::kPackedSizeV1);
  // The same fills as tools/make_packed_v1.cc.
  KxStatDouble s;
  for (int i = 0; i < 9; ++i) s.fill(0.5 * i - 1.0, 0.25 * (1 + i % 3));
  s.scale(3.0);
  KxStatDouble t;
  kxtest::ReportRecorder reports;
  ASSERT_TRUE(t.unpack(v1.stat));
  EXPECT_EQ(reports.size(), 0u);
  const Bytes v2 = t.pack();
  EXPECT_EQ(v2, s.pack()) << "same state, written as version 2";
  Bytes body(v2.begin(), v2.end() - 4);
  // With the checksum removed, the version field is the one remaining difference between the two
  // forms. Setting it back to 1 must give the stored bytes exactly.
  PutU32(body, 4, 1);
  EXPECT_EQ(body, v1.stat) << "version 2 is version 1 and a checksum";
}

// --------------------------------------------------------- KxConvergenceTester

// A seeded stream with zeros, ties, a few negative scores and a heavy tail.
std::vector<double> Stream(std::size_t n, unsigned seed) {
  // The same n and seed repeat the same stream within a build. The distribution is left to the
  // library, so the tests compare testers with each other and do not rely on particular values of
  // the stream.
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> s(n);
  for (double& x : s) {
    // One draw picks the kind of score: about 30 % zeros, 2 % at -0.5, 8 % ties at 1 and 60 % from
    // the tail, which takes a second draw.
    const double r = u(rng);
    if (r < 0.3) {
      x = 0.0;
    } else if (r < 0.32) {
      x = -0.5;
    } else if (r < 0.4) {
      x = 1.0;
    } else {
      // The offset keeps the base above zero, where a negative power would be infinite. Scores run
      // from just below 1 up to about 15.8, which is 0.001 to the power -0.4.
      x = std::pow(u(rng) + 1e-3, -0.4);
    }
  }
  return s;
}

// Takes the half-open range [from, to), so neighbouring pieces share a cut without repeating an
// event, and from == to feeds nothing. The caller keeps to within the stream.
void Feed(KxConvergenceTester& t, const std::vector<double>& s, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) t.AddScore(s[i]);
}

std::string Report(KxConvergenceTester& t) {
  std::ostringstream out;
  // Seventeen significant digits tell any two doubles apart, so comparing the text is as strict as
  // comparing the numbers.
  out << std::setprecision(17);
  // Not a pure read: the report cuts the tester's top scores, which is why the tester is passed by
  // non-const reference. It also goes first because the history of an unpacked tester stays at
  // zeros until its figures are computed.
  t.ShowResult(out);
  t.ShowHistory(out);
  return out.str();
}

enum class Route { kDirect, kThroughBytes };

// Feeds each piece to its own tester, one after the other, and merges them in
// order into an empty tester, directly or after a pack and unpack.
std::string MergedReport(const std::vector<double>& s, const std::vector<std::size_t>& cuts,
                         Route route) {
  KxConvergenceTester merged;
  std::size_t from = 0;
  // One piece more than there are cuts, the last ending at the end of the stream. Equal
  // neighbouring cuts, a cut at 0 or one at the end give an empty piece, which must merge without
  // effect.
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    const std::size_t to = i < cuts.size() ? cuts[i] : s.size();
    KxConvergenceTester piece;
    Feed(piece, s, from, to);
    if (route == Route::kDirect) {
      merged.Merge(piece);
    } else {
      KxConvergenceTester received;
      // The tester rebuilt from bytes is merged in place of the original, so anything the packed
      // form loses shows in the final report.
      EXPECT_TRUE(received.Unpack(piece.Pack()));
      merged.Merge(received);
    }
    from = to;
  }
  return Report(merged);
}

TEST(ConvergenceTesterMerge, PiecesMergedInOrderPrintWhatTheWholeStreamPrints) {
  // Dyadic clock steps: every CPU time and every sum of them is exact.
  kxtest::ScriptedClock clock(0.25, 0.125);
  kxtest::CoutCapture cout;  // the notice of the short streams
  const struct {
    const char* name;
    std::size_t n;
    std::vector<std::size_t> cuts;
  } cases[] = {
      {"one piece", 2000, {}},
      {"halves", 2000, {1000}},
      {"first and last event alone", 2000, {1, 1999}},
      {"empty pieces", 2000, {0, 700, 700, 1500, 2000}},
      {"uneven, 4 pieces", 3001, {13, 1700, 2900}},
      {"short stream, no fit", 30, {10, 20}},
      {"no event at all", 0, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> s = Stream(c.n, 42);
    KxConvergenceTester whole;
    Feed(whole, s, 0, s.size());
    // Times are part of what must agree. A piece of m events spans m clock steps from its own
    // start, so halves of 1000 steps add up to the 2000 steps of the whole, 750 s at 0.375 s a
    // step.
    const std::string expected = Report(whole);
    for (Route route : {Route::kDirect, Route::kThroughBytes}) {
      SCOPED_TRACE(route == Route::kDirect ? "direct" : "through bytes");
      EXPECT_EQ(MergedReport(s, c.cuts, route), expected);
    }
  }
}

TEST(ConvergenceTesterMerge, ATesterCutByAReportMergesAsItStands) {
  kxtest::ScriptedClock clock(0.5, 0.0);
  const std::vector<double> s = Stream(4000, 7);
  // Takes the text of reports that are printed for their effect on the tester, not for comparison.
  std::ostringstream sink;
  // The whole stream with a report after the first 1500 events: the report
  // cuts the top scores to 5 % of the non-zero ones.
  KxConvergenceTester whole;
  Feed(whole, s, 0, 1500);
  // The place of this call matters: the cut keeps fewer of the first 1500 scores, and those that
  // follow are added to the shortened list. The merged pair below has to go through the same
  // steps.
  whole.ShowResult(sink);
  Feed(whole, s, 1500, s.size());
  const std::string expected = Report(whole);

  KxConvergenceTester first;
  Feed(first, s, 0, 1500);
  first.ShowResult(sink);
  KxConvergenceTester second;  // its clock starts after first's events
  Feed(second, s, 1500, s.size());
  first.Merge(second);
  EXPECT_EQ(Report(first), expected);

  // Cut, merged and tied lists are what a tester packs: they travel.
  KxConvergenceTester back;
  ASSERT_TRUE(back.Unpack(first.Pack()));
  EXPECT_EQ(Report(back), Report(first));

  // Without the report the merged list is longer and the fit differs.
  KxConvergenceTester uncut;
  Feed(uncut, s, 0, s.size());
  // If the cut had no effect on the slope, the comparison above would pass even for a merge that
  // ignored it.
  EXPECT_NE(uncut.GetSlope(), first.GetSlope()) << "the fixture must show the cut";

  // A cut of the merged tester's own list does not matter: its table holds
  // every score.
  KxConvergenceTester head;
  Feed(head, s, 0, 1500);
  KxConvergenceTester tail;
  Feed(tail, s, 1500, s.size());
  tail.ShowResult(sink);
  head.Merge(tail);
  EXPECT_EQ(Report(head), Report(uncut));
}

TEST(ConvergenceTesterMerge, LaterScoresContinueAfterTheMergedTime) {
  const double h = 0.375;  // CPU time per clock reading
  kxtest::ScriptedClock clock(0.25, 0.125);
  KxConvergenceTester a;
  Feed(a, {1.0, 2.0, 0.0}, 0, 3);
  // Index of the reading taken when a was built. By now a has taken four, one at its start and one
  // for each of its three scores.
  const long aStart = kxtest::ScriptedClock::Readings() - 4;
  KxConvergenceTester b;
  Feed(b, {3.0, 0.0}, 0, 2);
  a.Merge(b);
  KxConvergenceTesterProbe pa(a);
  ASSERT_EQ(pa.cpuTimes().size(), 6u);
  // The list has one entry more than there are events, so index 5 is the fifth event. Its time is
  // 3 + 2 steps, 1.875 s, and the reading b took at its own start is not counted.
  EXPECT_EQ(pa.cpuTimes()[5], 3 * h + 2 * h) << "a's time, then b's";
  a.AddScore(4.0);
  // Steps from a's first reading to its latest. These include the readings b took in between,
  // because a's own clock kept running while b was fed.
  const double aElapsed = double(kxtest::ScriptedClock::Readings() - 1 - aStart) * h;
  EXPECT_EQ(pa.cpuTimes().back(), 2 * h + aElapsed) << "b's time added to a's own clock";

  KxConvergenceTester u;
  ASSERT_TRUE(u.Unpack(a.Pack()));
  u.AddScore(5.0);
  KxConvergenceTesterProbe pu(u);
  // Unpacking restarts the clock from the packed time. Time that passed between pack and unpack is
  // not charged to the next event.
  EXPECT_EQ(pu.cpuTimes().back(), pa.cpuTimes().back() + h) << "one reading after the unpack";
}

TEST(ConvergenceTesterMerge, RefusesItselfAndAnEventCountOverflow) {
  kxtest::ReportRecorder reports;
  KxConvergenceTester a, b;
  Feed(a, {1.0, 0.0, 2.0}, 0, 3);
  Feed(b, {3.0}, 0, 1);
  const Bytes before = a.Pack();
  // Unlike KxStatDouble, which doubles its sums when merged with itself, the tester reports this
  // call and leaves its state as it was.
  a.Merge(a);
  EXPECT_EQ(reports.count("KxConvergenceTester::Merge", "InvalidCall",
                          "Cannot merge a tester into itself !"),
            1u);
  EXPECT_EQ(a.Pack(), before);

  KxConvergenceTesterProbe pa(a);
  // Stands in for 2^31 - 1 real events. The single event of b is then enough to overflow.
  pa.setEventCount(std::numeric_limits<int>::max());
  a.Merge(b);
  EXPECT_EQ(reports.count("KxConvergenceTester::Merge", "InvalidCall", "Event count overflow !"),
            1u);
  EXPECT_EQ(pa.n(), std::numeric_limits<int>::max());
  // Three events and the leading entry: nothing of b was appended before the refusal.
  EXPECT_EQ(pa.cpuTimes().size(), 4u);
  // Pack needs a count that agrees with the times and the table, so the true one is restored
  // before the bytes are compared.
  pa.setEventCount(3);
  EXPECT_EQ(a.Pack(), before);
  EXPECT_EQ(reports.size(), 2u);
}

// Layout of the fixture {0, 2, 0, 5, 3}: n = 5, k = 3, t = 4 (5, 3, 2, 0).
constexpr std::size_t kTimesAt = 32;
// Five times of 8 bytes follow the 32-byte header, so the table starts at 72. The times start with
// the first event; the leading zero entry is not packed.
constexpr std::size_t kTableAt = kTimesAt + 5 * 8;
// A table entry takes 12 bytes, a 4-byte event index and an 8-byte score, which puts the top
// scores at 72 + 36 = 108.
constexpr std::size_t kTopAt = kTableAt + 3 * 12;
// Four top scores and the 4-byte checksum end the buffer at 108 + 32 + 4 = 144 bytes.
constexpr std::size_t kFixtureSize = kTopAt + 4 * 8 + 4;

TEST(ConvergenceTesterPack, WritesTheDocumentedLayoutAndRoundTrips) {
  kxtest::ScriptedClock clock(0.25, 0.0);
  KxConvergenceTester t;
  Feed(t, {0.0, 2.0, 0.0, 5.0, 3.0}, 0, 5);
  const Bytes bytes = t.Pack();
  ASSERT_EQ(bytes.size(), kFixtureSize);
  // Filled with a nonzero pattern so that a byte the lines below fail to set differs from a packed
  // zero and does not pass unnoticed.
  Bytes expected(bytes.size(), 0xAB);
  std::memcpy(expected.data(), "KXCT", 4);
  PutU32(expected, 4, 2);
  PutU32(expected, 8, 0);  // ProcessCpu
  PutU32(expected, 12, 5);
  PutU32(expected, 16, 3);
  PutU32(expected, 20, 4);
  // The slope is 0 because no fit has been made for this tester.
  PutF64(expected, 24, 0.0);
  for (int i = 0; i < 5; ++i) PutF64(expected, kTimesAt + 8 * i, 0.25 * (i + 1));
  // Event indices count from 0 and include the zero scores, which have no entry of their own: the
  // events 0 and 2 are absent.
  const std::pair<int, double> table[] = {{1, 2.0}, {3, 5.0}, {4, 3.0}};
  for (int i = 0; i < 3; ++i) {
    PutU32(expected, kTableAt + 12 * i, std::uint32_t(table[i].first));
    PutF64(expected, kTableAt + 12 * i + 4, table[i].second);
  }
  // Largest first, with a zero closing the list of the three non-zero scores.
  const double top[] = {5.0, 3.0, 2.0, 0.0};
  for (int i = 0; i < 4; ++i) PutF64(expected, kTopAt + 8 * i, top[i]);
  Seal(expected);
  EXPECT_EQ(bytes, expected);

  // A long run, reported once (cut list, fitted slope): the copy reports the
  // same and packs to the same bytes.
  const std::vector<double> s = Stream(3000, 3);
  KxConvergenceTester run;
  Feed(run, s, 0, s.size());
  const std::string report = Report(run);
  KxConvergenceTester copy;
  // An unrelated score in the copy proves that Unpack discards what was there.
  Feed(copy, {9.0}, 0, 1);
  ASSERT_TRUE(copy.Unpack(run.Pack()));
  // Compared before the copy prints its own report, since a report can change the state that gets
  // packed.
  EXPECT_EQ(copy.Pack(), run.Pack());
  EXPECT_EQ(Report(copy), report);
}

TEST(ConvergenceTesterPack, UnpackedTesterStartsWithoutFigures) {
  kxtest::ScriptedClock clock(0.25, 0.0);
  kxtest::CoutCapture cout;
  KxConvergenceTester run;
  Feed(run, Stream(100, 5), 0, 100);
  std::ostringstream sink;
  run.ShowResult(sink);
  KxConvergenceTester copy;
  ASSERT_TRUE(copy.Unpack(run.Pack()));
  KxConvergenceTester fresh;
  std::ostringstream shown, zeros;
  // Must come before any call on the copy that computes the figures, such as GetMean below, or the
  // history would no longer be that of a new tester.
  copy.ShowHistory(shown);
  fresh.ShowHistory(zeros);
  EXPECT_EQ(shown.str(), zeros.str()) << "history recomputed on first use only";
  EXPECT_EQ(copy.GetMean(), run.GetMean());

  KxConvergenceTester empty, target;
  Feed(target, {1.0, 2.0}, 0, 2);
  // A state with no events is valid input and must clear the two scores the target held.
  ASSERT_TRUE(target.Unpack(empty.Pack()));
  EXPECT_EQ(Report(target), Report(empty)) << "an empty state reads as a new tester";
}

TEST(ConvergenceTesterPack, RefusesBadBuffersAndKeepsTheTarget) {
  kxtest::ScriptedClock clock(0.25, 0.0);
  kxtest::CoutCapture cout;
  KxConvergenceTester source;
  Feed(source, {0.0, 2.0, 0.0, 5.0, 3.0}, 0, 5);
  const Bytes good = source.Pack();
  ASSERT_EQ(good.size(), kFixtureSize);
  // An edit of the counts is refused before the checksum is read; an edit of
  // the contents is sealed with a new checksum, so that what it breaks is
  // what gets refused.
  const auto edited = [&](auto edit) {
    // Works on a copy, so every case starts from the same good buffer and differs from it by its
    // own edit.
    Bytes b = good;
    edit(b);
    return b;
  };
  const auto sealed = [&](auto edit) {
    Bytes b = edited(edit);
    Seal(b);
    return b;
  };
  const std::uint32_t maxEvents = 0x7fffffffu;
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  // Unsealed edits of size, magic, version and counts show that these are checked before the
  // checksum. With n = 2^31 - 1 the times alone would need about 17 GB, so the size refuses it.
  // Setting the second event to 1 repeats the first, which counts as out of order. The score -0.0
  // equals zero. Top scores 5, 5, 2, 0 do not rise, yet the table holds 5 once; 5, 3, 1.5, 0 leave
  // out its 2.
  const Case cases[] = {
      {"empty", {}, "Bad buffer size !"},
      {"header only", Bytes(good.begin(), good.begin() + 27), "Bad buffer size !"},
      {"truncated", Bytes(good.begin(), good.end() - 1), "Bad buffer size !"},
      {"trailing byte", edited([](Bytes& b) { b.push_back(0); }), "Bad buffer size !"},
      {"magic", edited([](Bytes& b) { b[0] = 'k'; }), "Bad magic number !"},
      {"version", edited([](Bytes& b) { PutU32(b, 4, 0); }), "Unsupported version !"},
      {"version 3", sealed([](Bytes& b) { PutU32(b, 4, 3); }), "Unsupported version !"},
      {"n above 2^31 - 1", edited([&](Bytes& b) { PutU32(b, 12, maxEvents + 1); }), "Bad counts !"},
      {"k above n", edited([](Bytes& b) { PutU32(b, 16, 6); }), "Bad counts !"},
      {"no top score", edited([](Bytes& b) { PutU32(b, 20, 0); }), "Bad counts !"},
      {"202 top scores", edited([](Bytes& b) { PutU32(b, 20, 202); }), "Bad counts !"},
      {"hostile n, small buffer", edited([&](Bytes& b) { PutU32(b, 12, maxEvents); }),
       "Bad buffer size !"},
      {"flipped bit in a score", edited([](Bytes& b) { b[kTableAt + 4 + 3] ^= 0x01; }),
       "Bad checksum !"},
      {"flipped bit in a time", edited([](Bytes& b) { b[kTimesAt + 8] ^= 0x80; }),
       "Bad checksum !"},
      {"flipped bit in the checksum", edited([](Bytes& b) { b.back() ^= 0x04; }), "Bad checksum !"},
      {"unknown clock", sealed([](Bytes& b) { PutU32(b, 8, 4); }), "Bad clock !"},
      {"caller's clock", sealed([](Bytes& b) { PutU32(b, 8, 3); }),
       "Needs a tester with a caller's clock !"},
      {"events out of order", sealed([](Bytes& b) { PutU32(b, kTableAt + 12, 1); }),
       "Bad score table !"},
      {"event beyond n", sealed([](Bytes& b) { PutU32(b, kTableAt + 24, 5); }),
       "Bad score table !"},
      {"negative event", sealed([](Bytes& b) { PutU32(b, kTableAt, 0xffffffffu); }),
       "Bad score table !"},
      {"zero score", sealed([](Bytes& b) { PutF64(b, kTableAt + 4, -0.0); }), "Bad score table !"},
      {"top scores rising", sealed([](Bytes& b) { PutF64(b, kTopAt + 8, 6.0); }),
       "Bad top scores !"},
      {"NaN top score", sealed([](Bytes& b) { PutF64(b, kTopAt, std::nan("")); }),
       "Bad top scores !"},
      {"zero before the end", sealed([](Bytes& b) { PutF64(b, kTopAt + 16, 0.0); }),
       "Bad top scores !"},
      {"negative top score", sealed([](Bytes& b) { PutF64(b, kTopAt + 24, -1.0); }),
       "Bad top scores !"},
      // Forged with the checksum recomputed: what no tester could have packed.
      {"top score the table cannot hold", sealed([](Bytes& b) { PutF64(b, kTopAt, 1e300); }),
       "Bad top scores !"},
      {"duplicate top entry", sealed([](Bytes& b) { PutF64(b, kTopAt + 8, 5.0); }),
       "Bad top scores !"},
      {"top list missing a table score", sealed([](Bytes& b) { PutF64(b, kTopAt + 16, 1.5); }),
       "Bad top scores !"},
      {"slope no fit gives", sealed([](Bytes& b) { PutF64(b, 24, 11.0); }), "Bad slope !"},
      {"negative slope", sealed([](Bytes& b) { PutF64(b, 24, -3.0); }), "Bad slope !"},
  };

  KxConvergenceTester target;
  Feed(target, Stream(50, 11), 0, 50);
  std::ostringstream sink;
  // Needed before the state is saved: the first report cuts the top scores, and the loop prints a
  // report in each round. Saving an earlier state would make the later comparisons fail without
  // any fault in Unpack.
  target.ShowResult(sink);
  const Bytes before = target.Pack();
  const std::string report = Report(target);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kxtest::ReportRecorder reports;
    EXPECT_FALSE(target.Unpack(c.bytes));
    EXPECT_EQ(reports.count("KxConvergenceTester::Unpack", "InvalidCall", c.message), 1u)
        << (reports.size() ? reports.reports()[0].description : std::string("no report"));
    EXPECT_EQ(reports.size(), 1u);
    // Bytes and report are both compared, as the bytes show the stored state and the report also
    // shows the figures computed from it.
    EXPECT_EQ(target.Pack(), before);
    EXPECT_EQ(Report(target), report);
  }
  kxtest::ReportRecorder reports;
  EXPECT_FALSE(target.Unpack(nullptr, 100));
  EXPECT_EQ(reports.count("KxConvergenceTester::Unpack", "InvalidCall", "Bad buffer size !"), 1u);
  // The fixture's edits are refused for what they break, not for the layout.
  EXPECT_TRUE(target.Unpack(good));
}

TEST(ConvergenceTesterPack, ReadsTheVersionOneFormOfRelease01) {
  const Version1Data v1 = ReadVersion1Data();
  kxtest::CoutCapture cout;
  // Starts on another clock on purpose, so that the check of GetClock below shows the clock being
  // replaced.
  KxConvergenceTester t(KxTesterClock::EventCount);
  kxtest::ReportRecorder reports;
  ASSERT_TRUE(t.Unpack(v1.tester));
  EXPECT_EQ(reports.size(), 0u);
  EXPECT_EQ(t.GetClock(), KxTesterClock::ProcessCpu) << "version 1 knew only process CPU time";
  EXPECT_EQ(Report(t), v1.report) << "the report release 0.1 printed from the same bytes";
  KxConvergenceTester u;
  ASSERT_TRUE(u.Unpack(t.Pack()));
  EXPECT_EQ(Report(u), v1.report) << "through version 2";
}

// A caller's clock that advances 0.25 s at every reading.
struct QuarterClock {
  // Copies of the clock share this counter, so a copy held by one tester advances the readings of
  // the others. The pointer also lets the const call operator step it.
  std::shared_ptr<int> calls = std::make_shared<int>(0);
  double operator()() const { return 0.25 * double((*calls)++); }
};

std::unique_ptr<KxConvergenceTester> OnClock(int clock, const QuarterClock& caller) {
  // A caller's clock, number 3, has to be built from a callable; numbers 0 to 2 convert to the
  // enumerators. They are the same numbers the packed form stores.
  if (clock == 3) return std::make_unique<KxConvergenceTester>(caller);
  return std::make_unique<KxConvergenceTester>(KxTesterClock(clock));
}

TEST(ConvergenceTesterMerge, RefusesTestersOfDifferentClocks) {
  // Listed in the order of the clock numbers, so that the loop index picks both the clock and its
  // name.
  const char* names[] = {"ProcessCpu", "ThreadCpu", "EventCount", "caller's clock"};
  const QuarterClock caller;
  for (int a = 0; a < 4; ++a) {
    for (int b = 0; b < 4; ++b) {
      SCOPED_TRACE(std::string(names[a]) + " <- " + names[b]);
      std::unique_ptr<KxConvergenceTester> x = OnClock(a, caller);
      std::unique_ptr<KxConvergenceTester> y = OnClock(b, caller);
      Feed(*x, {1.0, 0.0}, 0, 2);
      Feed(*y, {2.0, 3.0, 0.0}, 0, 3);
      const Bytes before = x->Pack();
      kxtest::ReportRecorder reports;
      x->Merge(*y);
      // Equal numbers must merge without a report, including two testers with copies of one
      // caller's clock. The pooled scores are 1, 0, 2, 3, 0, so the mean is 6 / 5 with the zeros
      // counted.
      if (a == b) {
        EXPECT_EQ(reports.size(), 0u);
        EXPECT_EQ(x->GetMean(), 6.0 / 5.0);
      } else {
        EXPECT_EQ(reports.count("KxConvergenceTester::Merge", "InvalidCall",
                                "Cannot merge testers of different clocks !"),
                  1u);
        EXPECT_EQ(reports.size(), 1u);
        EXPECT_EQ(x->Pack(), before) << "unchanged";
      }
    }
  }
}

TEST(ConvergenceTesterPack, EveryClockTravelsAndMergesThroughBytes) {
  kxtest::ScriptedClock process(0.25, 0.125);
  kxtest::CoutCapture cout;
  const std::vector<double> s = Stream(2500, 8);
  // The last cut is the length of the stream, so the loop needs no extra piece for the remainder.
  const std::vector<std::size_t> cuts = {900, 1700, 2500};
  for (int clock : {0, 2, 3}) {  // the clocks whose readings a test can script
    SCOPED_TRACE(clock);
    // Shared by all testers of this round. They run one after the other, and each time is a
    // difference from the tester's own start, so the readings used up earlier do not matter.
    const QuarterClock caller;
    std::unique_ptr<KxConvergenceTester> whole = OnClock(clock, caller);
    Feed(*whole, s, 0, s.size());
    const std::string expected = Report(*whole);
    std::unique_ptr<KxConvergenceTester> merged = OnClock(clock, caller);
    std::size_t from = 0;
    for (std::size_t to : cuts) {
      std::unique_ptr<KxConvergenceTester> piece = OnClock(clock, caller);
      Feed(*piece, s, from, to);
      // The target takes the packed clock; a caller's clock needs one of its own.
      std::unique_ptr<KxConvergenceTester> received = OnClock(clock == 3 ? 3 : 0, caller);
      ASSERT_TRUE(received->Unpack(piece->Pack()));
      // For clock 2 the receiver was built on clock 0, so agreement here means that the clock came
      // from the bytes.
      EXPECT_EQ(received->GetClock(), piece->GetClock());
      merged->Merge(*received);
      from = to;
    }
    EXPECT_EQ(Report(*merged), expected);
  }

  // The thread clock travels too (its readings cannot be scripted).
  KxConvergenceTester thread(KxTesterClock::ThreadCpu);
  Feed(thread, s, 0, 100);
  KxConvergenceTester received(KxTesterClock::EventCount);
  ASSERT_TRUE(received.Unpack(thread.Pack()));
  EXPECT_EQ(received.GetClock(), KxTesterClock::ThreadCpu);
  // Real thread times differ from run to run, but the two packs agree because the recorded times
  // were copied and not measured again.
  EXPECT_EQ(received.Pack(), thread.Pack());

  // Event counts carry no times: 36 bytes, 12 per non-zero score, 8 per top score.
  KxConvergenceTester events(KxTesterClock::EventCount);
  Feed(events, {0.0, 2.0, 0.0, 5.0, 3.0}, 0, 5);
  // The 36 bytes are the 32-byte header and the checksum. The total is 36 + 36 + 32 = 104, which
  // is the 144 bytes of the same scores under a CPU clock less five times of 8 bytes.
  EXPECT_EQ(events.Pack().size(), 36u + 3 * 12 + 4 * 8);
}

}  // namespace
