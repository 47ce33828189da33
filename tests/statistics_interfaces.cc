// KxStatDouble as C++17 users need it: moves, and a fill that cannot overflow
// the count.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "KxStatDouble.hh"
#include "KxTestSupport.hh"

namespace {

// The state of `s` in the version-1 packed form (no checksum), which unpack
// still reads, with its count replaced (bytes 8..11, little-endian).
std::vector<unsigned char> V1WithCount(const KxStatDouble& s, std::uint32_t count) {
  std::vector<unsigned char> bytes = s.pack();
  bytes.resize(KxStatDouble::kPackedSizeV1);
  bytes[4] = 1;
  bytes[5] = bytes[6] = bytes[7] = 0;
  for (int i = 0; i < 4; ++i) bytes[8 + static_cast<size_t>(i)] = (count >> (8 * i)) & 0xffu;
  return bytes;
}

// The count of a packed state.
std::uint32_t PackedCount(const std::vector<unsigned char>& bytes) {
  std::uint32_t count = 0;
  for (int i = 0; i < 4; ++i) count |= std::uint32_t(bytes[8 + static_cast<size_t>(i)]) << (8 * i);
  return count;
}

}  // namespace

TEST(StatDoubleFill, FillPastTheLargestCountIsRefusedAsMergeRefusesIt) {
  kxtest::CoutCapture cout;
  KxStatDouble s;
  s.fill(2.0, 1.5);
  s.scale(3.0);
  ASSERT_TRUE(s.unpack(V1WithCount(s, 0x7ffffffeu)));
  kxtest::ReportRecorder reports;
  s.fill(4.0, 0.5);  // the last fill that fits
  EXPECT_EQ(reports.size(), 0u);
  const std::vector<unsigned char> full = s.pack();
  EXPECT_EQ(PackedCount(full), 0x7fffffffu);

  // Refused whatever the weight, without the weight warning; nothing changes.
  for (double w : {1.0, -1.0}) {
    reports.clear();
    s.fill(5.0, w);
    EXPECT_EQ(reports.count("KxStatDouble::fill", "InvalidCall", "Count overflow !"), 1u);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(s.pack(), full);
  }
  EXPECT_EQ(cout.str(), "");
  // merge refuses the same count with the same code and text.
  reports.clear();
  KxStatDouble one;
  one.fill(1.0, 1.0);
  s.merge(one);
  EXPECT_EQ(reports.count("KxStatDouble::merge", "InvalidCall", "Count overflow !"), 1u);
  EXPECT_EQ(s.pack(), full);
}

TEST(StatDoubleMoves, MovedToAccumulatorCarriesTheStateAndMovedFromIsReset) {
  KxStatDouble s;
  s.fill(1.0, 2.0);
  s.fill(3.0, 0.5);
  s.scale(2.0);
  const std::vector<unsigned char> state = s.pack();
  const std::vector<unsigned char> fresh = KxStatDouble().pack();

  KxStatDouble moved(std::move(s));
  EXPECT_EQ(moved.pack(), state);
  EXPECT_EQ(s.pack(), fresh);  // NOLINT: the moved-from state is documented

  KxStatDouble target;
  target.fill(9.0, 9.0);
  target = std::move(moved);
  EXPECT_EQ(target.pack(), state);
  EXPECT_EQ(moved.pack(), fresh);  // NOLINT

  // Accumulators in a vector, one per score.
  std::vector<KxStatDouble> scores(3);
  scores.emplace_back(std::move(target));
  EXPECT_EQ(scores.back().pack(), state);
}
