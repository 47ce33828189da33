/*
 * Accumulates weighted samples as running sums and derives a mean, an error and an effective entry
 * count from them on request. Filling and merging only add to the sums, while the scale factor
 * stays apart and is multiplied in when a mean or rms is read. Packing writes count, sums and
 * scale behind a magic number and version, and unpacking checks them before the object changes.
 */
#include "KxStatDouble.hh"

#include <cmath>
#include <limits>
#include <utility>

#include "KxIos.hh"
#include "KxPackedBytes.hh"

KxStatDouble::KxStatDouble() {
  reset();
}

KxStatDouble::~KxStatDouble() = default;

KxStatDouble::KxStatDouble(KxStatDouble&& other) noexcept : KxStatDouble() {
  *this = std::move(other);
}

KxStatDouble& KxStatDouble::operator=(KxStatDouble&& other) noexcept {
  // Without this guard a self-move would end in reset() and wipe the sums.
  if (this != &other) {
    fSumWX = other.fSumWX;
    fSumWX2 = other.fSumWX2;
    fCount = other.fCount;
    fSumW = other.fSumW;
    fSumW2 = other.fSumW2;
    fScale = other.fScale;
    other.reset();
  }
  return *this;
}

void KxStatDouble::reset() {
  fSumWX = 0.0;
  fSumWX2 = 0.0;
  fSumW = 0.0;
  fSumW2 = 0.0;
  fCount = 0;
  fScale = 1.0;
}

void KxStatDouble::fill(double x, double w) {
  // Tested before any sum changes, so a refused fill leaves the object as it was.
  if (fCount == std::numeric_limits<std::int32_t>::max()) {
    kxpacked::Refuse("KxStatDouble::fill", "Count overflow !");
    return;
  }
  fCount += 1;
  fSumWX += x * w;
  fSumWX2 += (x * x) * w;
  fSumW += w;
  fSumW2 += w * w;
  // Only a warning: the sample has already been added.
  if (w <= 0.0) KxcoutLine("[KxStatDouble::fill] WARNING: weight<=0. ", w);
}

void KxStatDouble::scale(double s) {
  // Factors compound, 2 then 3 giving 6, and also apply to samples filled later.
  fScale *= s;
}

double KxStatDouble::mean() const {
  const double m = fSumW > 0.0 ? fSumWX / fSumW : 0.0;
  return m * fScale;
}

double KxStatDouble::mean(double N) const {
  // Trades the division by the weight sum for one by N: sums 8 and 4 with N = 16 give 2 * 0.25 =
  // 0.5.
  const double f = N > 0.0 ? fSumW / N : 0.0;
  return mean() * f;
}

double KxStatDouble::rms(double sx, double sx2, double sw, int n) const {
  if (n < 2) return -1.0 * fScale;
  // Spread of the mean, not of the samples: unit-weight fills of 1 and 3 give (10/2 - 2 * 2) / 1 =
  // 1.
  const double v = (1.0 / (double(n) - 1.0)) * (sx2 / sw - (sx / sw) * (sx / sw));
  // Rounding can push the difference slightly below zero when the samples are nearly equal.
  if (v < 0.0) return 0.0 * fScale;
  return std::sqrt(v) * fScale;
}

double KxStatDouble::rms(double sw, int n) const {
  return rms(fSumWX, fSumWX2, sw, n);
}

double KxStatDouble::rms() const {
  return rms(fSumWX, fSumWX2, fSumW, fCount);
}

double KxStatDouble::effectiveEntries() const {
  if (fSumW2 == 0.0) return 0.0;
  // Equal weights give back the number of fills: three of weight 2 give 36 / 12 = 3.
  return (fSumW * fSumW) / fSumW2;
}

namespace {
constexpr char kMagic[5] = "KXSD";
constexpr std::uint32_t kVersion = 2;

using kxpacked::Refuse;

// True if the sums could come from `count` fills. Cauchy-Schwarz bounds
// (sum w)^2 by N sum w^2; the slack covers the rounding of N additions and
// squares, and underflow of tiny squared weights. NaN passes: fill takes it.
bool SumsPossible(std::int32_t count, double sumWX, double sumWX2, double sumW, double sumW2) {
  if (count == 0) return sumWX == 0.0 && sumWX2 == 0.0 && sumW == 0.0 && sumW2 == 0.0;
  if (sumW2 < 0.0) return false;
  const double n = double(count);
  const double eps = std::numeric_limits<double>::epsilon();
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double bound = n * sumW2 * (1.0 + 4.0 * n * eps) + 2.0 * n * n * tiny;
  // With count 2 and sumW 3, a sumW2 of 4 fails (9 > 8) but 5 passes. The negated comparison lets
  // NaN through.
  return !(sumW * sumW > bound);
}
}  // namespace

void KxStatDouble::merge(const KxStatDouble& other) {
  // Subtracting from the maximum avoids overflowing the sum being tested.
  if (other.fCount > std::numeric_limits<std::int32_t>::max() - fCount) {
    Refuse("KxStatDouble::merge", "Count overflow !");
    return;
  }
  fCount += other.fCount;
  fSumWX += other.fSumWX;
  fSumWX2 += other.fSumWX2;
  fSumW += other.fSumW;
  fSumW2 += other.fSumW2;
}

std::vector<unsigned char> KxStatDouble::pack() const {
  kxpacked::Writer out(kPackedSize);
  out.Magic(kMagic);
  out.U32(kVersion);
  out.I32(fCount);
  // unpack reads these in the same order.
  for (double v : {fSumWX, fSumWX2, fSumW, fSumW2, fScale}) out.F64(v);
  out.Checksum();
  return out.Take();
}

bool KxStatDouble::unpack(const unsigned char* data, std::size_t size) {
  const char* origin = "KxStatDouble::unpack";
  if (data == nullptr || (size != kPackedSize && size != kPackedSizeV1))
    return Refuse(origin, "Bad buffer size !");
  kxpacked::Reader in(data, size);
  if (!in.Magic(kMagic)) return Refuse(origin, "Bad magic number !");
  const std::uint32_t version = in.U32();
  if (version != 1 && version != kVersion) return Refuse(origin, "Unsupported version !");
  // The first size test accepts either length; this ties it to the version read.
  if (size != (version == 1 ? kPackedSizeV1 : kPackedSize))
    return Refuse(origin, "Bad buffer size !");
  // Version 1 buffers are accepted without a checksum test.
  if (version == kVersion && !kxpacked::ChecksumMatches(data, size))
    return Refuse(origin, "Bad checksum !");
  const std::int32_t count = in.I32();
  if (count < 0) return Refuse(origin, "Bad count !");
  const double sumWX = in.F64();
  const double sumWX2 = in.F64();
  const double sumW = in.F64();
  const double sumW2 = in.F64();
  if (!SumsPossible(count, sumWX, sumWX2, sumW, sumW2)) return Refuse(origin, "Bad sums !");
  // Assignment starts only after the last refusal, so a rejected buffer leaves the object
  // unchanged.
  fCount = count;
  fSumWX = sumWX;
  fSumWX2 = sumWX2;
  fSumW = sumW;
  fSumW2 = sumW2;
  fScale = in.F64();
  return true;
}
