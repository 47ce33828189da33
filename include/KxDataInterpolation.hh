/// \class KxDataInterpolation
/// KxDataInterpolation — interpolation of a table of n points (X[i], Y[i]).
///
/// Polynomial (Neville) and diagonal rational (Bulirsch–Stoer) interpolation
/// through all points, the coefficients of the interpolating polynomial, the
/// cubic spline (clamped or natural ends) and two searches of the abscissa
/// table. The object copies the caller's arrays; after construction it never
/// changes, so its const operations may run from several threads at once.
///
/// Table requirements: the polynomial and rational operations take the
/// abscissae in any order, none repeated. The spline needs at least two points
/// and strictly monotone abscissae, increasing or decreasing; every spline
/// operation and search takes the direction from X[n-1] >= X[0].
///
/// Reports (KxException, severity 0; the operation then carries on):
///   "Coincident nodes !" (Error) once per zero divisor met in the Neville or
///   rational tableau; "Bad fArgument input !" (Error) for a zero-width spline
///   interval. Beyond those, every case that would read outside the tables is
///   reported with the operation's own origin and code "InvalidCall":
///   - a constructor given n <= 0 ("Too few points !") keeps empty tables; the
///     spline constructor given one point ("Too few points !") keeps the point
///     and a zero second derivative: CubicSplineInterpolation then reports a
///     zero-width interval as for any one-point table, and FastCubicSpline
///     finds no interval for any index;
///   - an operation on an empty table ("Empty table !") returns NaN, writes
///     neither the error argument nor the coefficients, and a search yields -1;
///   - a spline operation on an object without spline data ("No spline data !",
///     also for an empty object built with derivatives) returns NaN;
///   - FastCubicSpline with an index that names no interval ("Index out of
///     range !") returns NaN; the searches' outside results -1 and n-1 are
///     taken as the end intervals instead;
///   - the vector constructors given tables of different sizes ("Tables differ
///     in size !") or of more than INT_MAX points ("Too many points !") keep
///     empty tables (and no spline data).
/// The spline constructor given a table that cannot give a spline reports once
/// (code "InvalidCall", origin the constructor's) and computes the spline data
/// as always: "Non-finite input !" when X, Y or an end derivative holds a NaN
/// or an infinity, else "Abscissae change direction !" when the abscissae,
/// equal neighbours aside, do not all run the same way. Coincident abscissae
/// get no such report (see the constructor).
///
/// Holds the abscissae and values (2 doubles per point), the spline second
/// derivatives when built with derivatives (1 more), the count and a flag.
/// Copying and assignment are forbidden; moves are noexcept and allocate
/// nothing. A moved-from object is empty, as one built from n = 0 without
/// spline data: its operations report "Empty table !" or "No spline data !"
/// as above. The std::size_t and std::array forms give the same object as the
/// int form.
#ifndef KxDataInterpolation_hh
#define KxDataInterpolation_hh

#include <array>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

class KxDataInterpolation {
 public:
  /// Copies the n abscissae and values; no spline data. n <= 0 is reported and
  /// leaves the tables empty.
  KxDataInterpolation(const double* pX, const double* pY, int number);

  /// The same with the tables and their size taken from the vectors. Vectors
  /// of different sizes are reported (see above) and leave the tables empty.
  KxDataInterpolation(const std::vector<double>& x, const std::vector<double>& y);

  /// Copies the tables and computes the spline second derivatives by the
  /// tridiagonal algorithm, O(n). deriv1 and derivN are the first derivatives
  /// at X[0] and X[n-1]; a value above 9.9e29 (strictly) asks for a natural end
  /// (zero second derivative) there. Equal abscissae give non-finite spline data
  /// and no report. Fewer than two points are reported (see above).
  /// A table that cannot give a spline is reported once (see above).
  KxDataInterpolation(const double* pX, const double* pY, int number, double deriv1, double derivN);

  /// The spline form with the tables and their size taken from the vectors;
  /// vectors of different sizes are reported and leave the tables empty.
  KxDataInterpolation(const std::vector<double>& x, const std::vector<double>& y, double deriv1,
                      double derivN);

  /// The table as n points given by a std::size_t count: the same object, bit
  /// for bit, as the int form. A count above INT_MAX ("Too many points !") keeps
  /// empty tables. (A template, so that calls with other integer types keep
  /// choosing the int form.)
  template <class Count, std::enable_if_t<std::is_same<Count, std::size_t>::value, int> = 0>
  KxDataInterpolation(const double* pX, const double* pY, Count number)
      : KxDataInterpolation(pX, pY, static_cast<std::size_t>(number), false, 0.0, 0.0) {}

  /// The spline form with a std::size_t count; as the int form, with the same
  /// report for a count above INT_MAX (no spline data then).
  template <class Count, std::enable_if_t<std::is_same<Count, std::size_t>::value, int> = 0>
  KxDataInterpolation(const double* pX, const double* pY, Count number, double deriv1,
                      double derivN)
      : KxDataInterpolation(pX, pY, static_cast<std::size_t>(number), true, deriv1, derivN) {}

  /// The tables as two arrays of N points; the same as the pointer form.
  template <std::size_t N>
  KxDataInterpolation(const std::array<double, N>& x, const std::array<double, N>& y)
      : KxDataInterpolation(x.data(), y.data(), N, false, 0.0, 0.0) {}

  /// The spline form from two arrays of N points.
  template <std::size_t N>
  KxDataInterpolation(const std::array<double, N>& x, const std::array<double, N>& y, double deriv1,
                      double derivN)
      : KxDataInterpolation(x.data(), y.data(), N, true, deriv1, derivN) {}

  ~KxDataInterpolation();

  KxDataInterpolation(const KxDataInterpolation&) = delete;
  KxDataInterpolation& operator=(const KxDataInterpolation&) = delete;
  /// Takes other's tables; other is left empty (see above).
  KxDataInterpolation(KxDataInterpolation&& other) noexcept;
  /// Releases this object's tables and takes other's; other is left empty.
  KxDataInterpolation& operator=(KxDataInterpolation&& other) noexcept;

  /// Value at x of the polynomial of degree n-1 through all points (Neville),
  /// starting from the abscissa nearest x (lower index on a tie). `error` gets
  /// the last correction added; with n = 1 it is left as the caller set it.
  /// Equal abscissae report "Coincident nodes !" per zero difference met and
  /// give a non-finite value. O(n^2), two work arrays of n doubles per call.
  double PolynomInterpolation(double x, double& error) const;

  /// Fills cof[0..n-1] with the coefficients of that polynomial, cof[k]
  /// multiplying x^k. Equal abscissae give non-finite coefficients, unreported.
  /// O(n^2), one work array of n doubles.
  void PolIntCoefficient(double* cof) const;

  /// Value at x of the diagonal rational function through all points
  /// (Bulirsch–Stoer). A point on an abscissa returns that point's value exactly
  /// with error 0 (the first such point in table order). Otherwise `error` gets
  /// the last correction; with n = 1 it is left untouched. A zero denominator in
  /// the tableau reports "Coincident nodes !" and travels on as inf/NaN. O(n^2).
  double RationalPolInterpolation(double x, double& error) const;

  /// Spline value at x, the interval found by bisection in the table's
  /// direction; points beyond the ends extend the end pieces. Equals
  /// FastCubicSpline(x, LocateArgument(x)) on increasing and decreasing tables.
  /// Exact to rounding for a cubic with clamped ends set to its derivatives.
  /// O(log n), no allocation.
  double CubicSplineInterpolation(double x) const;

  /// One-call evaluation with a search hint: the same as
  /// CorrelatedSearch(x, hint) followed by FastCubicSpline(x, hint), in value,
  /// in the index left in hint and in reports (those two origins), but with the
  /// checks made once. On a table without a direction change or NaN abscissa
  /// the hunt looks about 20 intervals either way (11 beyond 32768 points)
  /// before bisecting the whole table (prefetching ahead beyond 32768 points),
  /// which finds the same index: O(1) for nearby queries, O(log n) for far
  /// ones. Start with hint = -1.
  double CubicSplineInterpolation(double x, int& hint) const;

  /// Value at x of the spline piece on [X[k], X[k+1]], 0 <= k <= n-2, for an
  /// increasing or decreasing table. The outside indices the searches return
  /// are taken as the end intervals: k = -1 as 0 and k = n-1 as n-2, so
  /// FastCubicSpline(x, LocateArgument(x)) extends the end pieces as
  /// CubicSplineInterpolation does. Any other k is reported and gives NaN.
  /// O(1), no allocation.
  double FastCubicSpline(double x, int k) const;

  /// Interval index j of x by bisection: X[j] <= x < X[j+1] (increasing table)
  /// or X[j] > x >= X[j+1] (decreasing); -1 before X[0], n-1 at or beyond
  /// X[n-1]; x on X[0] gives 0 and x on X[n-1] gives n-2. O(log n).
  int LocateArgument(double x) const;

  /// The same index, hunting outward from the previous result `index` before
  /// bisecting: O(log d) for a point d entries away. Equals LocateArgument
  /// except for two immediate stops: a start at n-1 with x at or beyond X[n-1]
  /// leaves n-1, and a start at 0 with x before X[0] gives -1. A start outside
  /// 0..n-1 bisects the whole table.
  void CorrelatedSearch(double x, int& index) const;

 private:
  /// The forms with a std::size_t count, with or without spline data.
  KxDataInterpolation(const double* pX, const double* pY, std::size_t number, bool withSpline,
                      double deriv1, double derivN);
  /// Allocates and copies the tables (nothing for n <= 0, fNumber then 0).
  void CopyTables(const double* pX, const double* pY, int number, bool withSpline);
  /// Spline second derivatives of the copied table, with the reports above.
  void ComputeSpline(double deriv1, double derivN);
  /// CorrelatedSearch on a table of fNumber >= 1 entries.
  int Hunt(double x, int index) const;
  int MonotoneHunt(double x, int k, bool shortHunt) const;
  /// CubicSplineInterpolation(x, hint) for a query outside the hint's interval
  /// and the next one, or a table without spline data or direction.
  double HuntedSpline(double x, int& hint) const;

  std::unique_ptr<double[]> fArgument;
  std::unique_ptr<double[]> fValue;
  std::unique_ptr<double[]> fSecondDerivative;
  int fNumber = 0;
  /// The abscissae hold no NaN and never change direction (set with the
  /// spline data): every bracketing search then finds the same index.
  bool fMonotone = false;
};

#endif
