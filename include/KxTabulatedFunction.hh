/// \class KxTabulatedFunction
/// KxTabulatedFunction — a function given by a table of points (x[i], y[i]),
/// interpolated by laws chosen range by range, as evaluated data tables are.
///
/// Table: n >= 2 points whose abscissae increase or decrease (at most INT_MAX
/// points). A repeated abscissa x[i] = x[i+1] marks a jump: the left limit
/// y[i] and the right limit y[i+1] are both kept, each side is interpolated on
/// its own (the cubic and monotone laws restart there), and evaluation exactly
/// at the jump gives the right-hand value (the limit from larger x, for either
/// table direction). The function is right-continuous throughout.
///
/// Ranges: each range is given by the index (in the caller's order) of its
/// last point; consecutive ranges share their boundary point, the last range
/// ends at n-1. Each range has one law (KxInterpolationLaw). A "segment" is a
/// maximal run of intervals of non-zero width within one range: the cubic and
/// monotone laws are fitted per segment.
///
/// Bad input: tables of different sizes, fewer than two points, a NaN or an
/// infinite entry, abscissae that change direction, three equal abscissae, a
/// log law on a non-positive abscissa (LinLog, LogLog) or value (LogLin,
/// LogLog), ranges that do not end increasing at n-1, or a periodic segment
/// whose end values differ: one report from the constructor (origin
/// "KxTabulatedFunction::KxTabulatedFunction()", code "InvalidCall", the
/// message naming the index in the caller's table), and every operation then
/// returns NaN without further reports. IsValid() tells which.
///
/// Holds: the table (2 doubles per point, sorted increasing), for the cubic
/// and monotone laws the two end slopes of each interval (2 doubles per
/// point), and the ranges. Copying is forbidden; moves are noexcept and leave
/// the source empty (invalid, evaluating to NaN), allocating nothing.
#ifndef KxTabulatedFunction_hh
#define KxTabulatedFunction_hh

#include <cstddef>
#include <vector>

/// Interpolation law of a range. The log laws work on logarithms: LinLog has
/// y linear in ln x, LogLin has ln y linear in x, LogLog ln y linear in ln x.
/// Histogram holds, on each interval, the value at its lower abscissa.
/// The cubic laws are C2 splines with natural, not-a-knot, clamped or
/// periodic ends; Steffen, Pchip (Fritsch–Carlson, with the three-point ends
/// of Moler's pchip), Akima and Makima are C1 Hermite cubics with local
/// slopes. A segment of two points gives the straight line under every cubic
/// or monotone law (clamped ends aside), of three points under not-a-knot the
/// parabola.
enum class KxInterpolationLaw {
  Histogram,
  LinLin,
  LinLog,
  LogLin,
  LogLog,
  CubicNatural,
  CubicNotAKnot,
  CubicClamped,
  CubicPeriodic,
  Steffen,
  Pchip,
  Akima,
  Makima
};

/// What an evaluation outside [min x, max x] gives: NaN (the default), the
/// value at the nearer end (Constant), or the nearer end interval's law
/// continued (Extrapolate; a histogram end stays constant).
enum class KxOutOfRange { NaN, Constant, Extrapolate };

/// Settings beyond the laws. The clamped derivatives are dy/dx at x[0] and at
/// x[n-1] of the caller's table; a clamped segment that ends inside the table
/// (at a jump or a change of range) has a natural end there.
struct KxTabulatedOptions {
  KxOutOfRange outside = KxOutOfRange::NaN;  ///< evaluation outside the table
  double firstDerivative = 0.0;              ///< clamped dy/dx at x[0]
  double lastDerivative = 0.0;               ///< clamped dy/dx at x[n-1]
};

class KxTabulatedFunction {
 public:
  /// One law over the whole table. Copies the table and fits the law, O(n).
  KxTabulatedFunction(const std::vector<double>& x, const std::vector<double>& y,
                      KxInterpolationLaw law = KxInterpolationLaw::LinLin,
                      const KxTabulatedOptions& options = KxTabulatedOptions());
  /// The same from n points at x and y.
  KxTabulatedFunction(const double* x, const double* y, std::size_t n,
                      KxInterpolationLaw law = KxInterpolationLaw::LinLin,
                      const KxTabulatedOptions& options = KxTabulatedOptions());
  /// Laws by range: range r ends at point rangeEnds[r] (indices increasing,
  /// the last n-1) and follows laws[r]. Bad ranges are reported (see above).
  KxTabulatedFunction(const std::vector<double>& x, const std::vector<double>& y,
                      const std::vector<std::size_t>& rangeEnds,
                      const std::vector<KxInterpolationLaw>& laws,
                      const KxTabulatedOptions& options = KxTabulatedOptions());
  /// The same from n points and nr ranges.
  KxTabulatedFunction(const double* x, const double* y, std::size_t n, const std::size_t* rangeEnds,
                      const KxInterpolationLaw* laws, std::size_t nr,
                      const KxTabulatedOptions& options = KxTabulatedOptions());

  ~KxTabulatedFunction();
  KxTabulatedFunction(const KxTabulatedFunction&) = delete;
  KxTabulatedFunction& operator=(const KxTabulatedFunction&) = delete;
  /// Takes other's table; other is left empty and invalid.
  KxTabulatedFunction(KxTabulatedFunction&& other) noexcept;
  /// Releases this table and takes other's; other is left empty and invalid.
  KxTabulatedFunction& operator=(KxTabulatedFunction&& other) noexcept;

  /// Value at x by the law of the interval holding x; at a jump the
  /// right-hand value. Within a few eps of the exact law on smooth data; the
  /// log laws cost one log and one exp. NaN for a NaN x. O(log n).
  double operator()(double x) const;
  /// The same, starting the search at `hint` (an interval index left by the
  /// previous call; start with -1): O(1) for a query in the same or the next
  /// interval, O(log d) for one d intervals away. Same value as operator()(x).
  double operator()(double x, int& hint) const;
  /// y[k] = (*this)(x[k]) for k < n, in any order; one hint carried through,
  /// so sorted or nearly sorted x cost O(1) per point. Ascending points denser
  /// than the table are evaluated a run per interval; sparser ones in blocks
  /// of 32 whose searches run side by side. Same bits as the plain call.
  void Evaluate(const double* x, double* y, std::size_t n) const;

  /// dy/dx of the law at x; at a jump (and at a range change) the right-hand
  /// derivative. Outside: NaN, 0 (Constant) or the continued law's. O(log n).
  double Derivative(double x) const;
  /// Integral of the interpolant from a to b (either order; a == b gives 0),
  /// exact for each law to a few eps: closed forms for the log laws, an
  /// exact rule for the cubics, compensated summation over the intervals.
  /// With the NaN policy a limit outside the table gives NaN. O(log n + m)
  /// for m intervals spanned.
  double Integral(double a, double b) const;

  /// True when the table was accepted (not for a moved-from object).
  bool IsValid() const { return fValid; }
  /// Number of points held (0 after a rejected table or a move).
  std::size_t Size() const { return fX.size(); }

 private:
  void Build(const double* x, const double* y, std::size_t n, const std::size_t* rangeEnds,
             const KxInterpolationLaw* laws, std::size_t nr, const KxTabulatedOptions& options);
  bool Check(const double* x, const double* y, std::size_t n, const std::size_t* rangeEnds,
             const KxInterpolationLaw* laws, std::size_t nr);
  void FitSegments(const KxTabulatedOptions& options, bool reversed);
  KxInterpolationLaw LawOf(int i) const;
  int Locate(double x, int hint) const;
  double Outside(double x) const;
  double OutsideDerivative(double x) const;
  double Search(double x, int& hint) const;
  double IntervalValue(int i, double x) const;
  bool SparseBlock(int i, const double* xs, double* ys, std::size_t m, int& hint) const;
  void IntervalRun(int i, const double* xs, double* ys, std::size_t m) const;
  double IntervalDerivative(int i, double x) const;
  double IntervalIntegral(int i, double a, double b) const;
  double ExtendedIntegral(double a, double b) const;

  std::vector<double> fX;                ///< abscissae, increasing
  std::vector<double> fY;                ///< values
  std::vector<double> fSlope;            ///< 2 per interval: slopes at its ends (cubic laws only)
  std::vector<int> fRangeEnd;            ///< end (exclusive) interval index of each range
  std::vector<KxInterpolationLaw> fLaw;  ///< law of each range
  KxOutOfRange fOutside = KxOutOfRange::NaN;
  bool fValid = false;
};

#endif
