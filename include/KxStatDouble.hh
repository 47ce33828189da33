/// \class KxStatDouble
/// KxStatDouble — weighted mean and spread of a stream of samples.
///
/// Keeps running sums only (constant space, no allocation): the sums of w x,
/// w x^2, w and w^2 and the number of fills. Every mean and spread returned is
/// multiplied by a scale factor, 1 after construction or reset().
///
/// A weight w <= 0 is accumulated like any other and a warning
/// "[KxStatDouble::fill] WARNING: weight<=0. <w>" is written to Kxcout (a NaN
/// weight gives no warning).
///
/// Accumulators filled on separate threads or processes combine with merge();
/// pack() and unpack() carry one as bytes. Only fill(), merge() and unpack()
/// report through KxException, when they refuse their argument.
#ifndef KxStatDouble_hh
#define KxStatDouble_hh

#include <cstddef>
#include <cstdint>
#include <vector>

class KxStatDouble {
 public:
  /// An empty accumulator with scale factor 1.
  KxStatDouble();
  virtual ~KxStatDouble();

  KxStatDouble(const KxStatDouble&) = delete;
  KxStatDouble& operator=(const KxStatDouble&) = delete;
  /// Takes other's sums, count and scale; other is left as after reset()
  /// (empty, scale factor 1). Allocates nothing.
  KxStatDouble(KxStatDouble&& other) noexcept;
  /// Replaces this state by other's; other is left as after reset().
  KxStatDouble& operator=(KxStatDouble&& other) noexcept;

  /// Clears all sums and the count; the scale factor returns to 1.
  void reset();

  /// Adds the sample x with weight w to the sums (count += 1). A weight <= 0 is
  /// accumulated as well, then warned about on Kxcout. A fill past a count of
  /// 2^31 - 1 is refused as merge refuses it: report ("KxStatDouble::fill",
  /// "InvalidCall", "Count overflow !"), nothing changes, no warning. O(1).
  void fill(double x, double w);

  /// Multiplies the scale factor by s; successive calls compound.
  void scale(double s);

  /// Weighted mean sum(w x) / sum(w) times the scale; 0 when sum(w) is not
  /// positive (or NaN).
  double mean() const;

  /// mean() times sum(w) / N: sum(w x) / N times the scale for a positive sum
  /// of weights. 0 when N is not positive (or NaN).
  double mean(double N) const;

  /// Spread of the given sums: sqrt((sx2/sw - (sx/sw)^2) / (n - 1)) times the
  /// scale. -1 times the scale for n < 2; 0 times the scale when rounding
  /// makes the variance negative. A zero sw is not guarded (NaN or infinity).
  double rms(double sx, double sx2, double sw, int n) const;

  /// rms(sum(w x), sum(w x^2), sw, n) with an outside sum of weights and count.
  double rms(double sw, int n) const;

  /// rms of the accumulated sums and count.
  double rms() const;

  /// Number of fills (merged ones included).
  int count() const { return fCount; }
  /// Sum of the weights, unscaled.
  double sumW() const { return fSumW; }
  /// Sum of the squared weights, unscaled.
  double sumW2() const { return fSumW2; }
  /// Effective number of entries (sum w)^2 / sum w^2: the count for equal
  /// weights, fewer for unequal ones. 0 while sum w^2 is 0 (no fill, or only
  /// zero weights); NaN or infinite weights give NaN.
  double effectiveEntries() const;

  /// Adds the fills of other to this one: the four sums and the counts add,
  /// as if other's samples had been filled here (up to the rounding of adding
  /// two partial sums). This object's scale factor is kept and applies to the
  /// merged sums; other's scale is ignored, so scale after merging. other may
  /// be this object (every sum doubles). A merged count above 2^31 - 1 is
  /// refused: report ("KxStatDouble::merge", "InvalidCall", "Count overflow !")
  /// and nothing changes. O(1).
  void merge(const KxStatDouble& other);

  /// The state as kPackedSize bytes, format version 2: the magic "KXSD", the
  /// version (32 bits), the count (32 bits), the four sums and the scale
  /// factor (IEEE doubles), then the CRC-32 of the 52 bytes before it (32
  /// bits), each little-endian. O(1).
  std::vector<unsigned char> pack() const;
  /// Replaces the whole state (sums, count, scale) by the one packed in
  /// data[0, size) and returns true. Reads version 2 and the version-1 form
  /// of release 0.1 (kPackedSizeV1 bytes: the same without the checksum). A
  /// buffer that no accumulator could have packed is refused: another size,
  /// magic or version, a checksum that does not match (any flipped bit), a
  /// negative count, or sums that no fills give (any non-zero sum with no
  /// fill, a negative sum of w^2, or (sum w)^2 above N sum w^2 beyond the
  /// rounding of N additions); one report ("KxStatDouble::unpack",
  /// "InvalidCall", "Bad buffer size !" / "Bad magic number !" / "Unsupported
  /// version !" / "Bad checksum !" / "Bad count !" / "Bad sums !"), false,
  /// nothing changes. NaN sums and any scale pass (fill and scale accept
  /// them).
  bool unpack(const unsigned char* data, std::size_t size);
  /// The same for a whole byte vector.
  bool unpack(const std::vector<unsigned char>& bytes) {
    return unpack(bytes.data(), bytes.size());
  }

  /// Size of the packed form in bytes: magic, version, count, four sums,
  /// scale and checksum.
  static constexpr std::size_t kPackedSize = 4 + 4 + 4 + 5 * 8 + 4;
  /// Size of the version-1 form (no checksum), still read by unpack.
  static constexpr std::size_t kPackedSizeV1 = kPackedSize - 4;

 private:
  double fSumWX;
  double fSumWX2;
  std::int32_t fCount;
  double fSumW;
  double fSumW2;
  double fScale;
};

#endif
