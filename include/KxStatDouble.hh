/// \class KxStatDouble
/// KxStatDouble — weighted mean and spread of a stream of samples.
///
/// Keeps running sums only (constant space, no allocation): the sums of w x,
/// w x^2, w and w^2 and the number of fills. Every mean and spread returned is
/// multiplied by a scale factor, 1 after construction or reset().
///
/// A weight w <= 0 is accumulated like any other and a warning
/// "[KxStatDouble::fill] WARNING: weight<=0. <w>" is written to Kxcout (a NaN
/// weight gives no warning). Nothing is reported through KxException.
#ifndef KxStatDouble_hh
#define KxStatDouble_hh

#include <cstdint>

class KxStatDouble {
 public:
  /// An empty accumulator with scale factor 1.
  KxStatDouble();
  virtual ~KxStatDouble();

  KxStatDouble(const KxStatDouble&) = delete;
  KxStatDouble& operator=(const KxStatDouble&) = delete;

  /// Clears all sums and the count; the scale factor returns to 1.
  void reset();

  /// Adds the sample x with weight w to the sums (count += 1). A weight <= 0 is
  /// accumulated as well, then warned about on Kxcout. O(1).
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
  double rms(double sx, double sx2, double sw, int n);

  /// rms(sum(w x), sum(w x^2), sw, n) with an outside sum of weights and count.
  double rms(double sw, int n);

  /// rms of the accumulated sums and count.
  double rms();

 private:
  double fSumWX;
  double fSumWX2;
  std::int32_t fCount;
  double fSumW;
  double fSumW2;  // kept for completeness; no operation reads it
  double fScale;
};

#endif
