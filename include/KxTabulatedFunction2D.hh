/// \class KxTabulatedFunction2D
/// KxTabulatedFunction2D — a function of two variables tabulated on a
/// rectilinear grid x[0..nx-1] by y[0..ny-1], values z[i * ny + j] =
/// f(x[i], y[j]) (x-major), interpolated cell by cell.
///
/// Laws (KxGridLaw): Bilinear; Bicubic, the tensor product of not-a-knot
/// cubic splines (the same function as scipy's RegularGridInterpolator with
/// method "cubic"; with three points along an axis the parabola, with two the
/// line), C2 across cells; LogLogBilinear, ln z bilinear in (ln x, ln y), as
/// evaluated data interpolate secondary distributions.
///
/// Grid: at least two points on each axis (at most INT_MAX), both axes
/// strictly increasing, every entry finite, and for the log law every x, y
/// and z positive. A grid that breaks a rule gets one report from the
/// constructor (origin "KxTabulatedFunction2D::KxTabulatedFunction2D()",
/// code "InvalidCall", the message naming the axis or values and the index),
/// and every evaluation then returns NaN without further reports.
///
/// Outside the grid the KxOutOfRange policy applies per axis: NaN (default),
/// Constant (the coordinate clamped to the grid's edge) or Extrapolate (the
/// edge cell's law continued). A NaN coordinate gives NaN.
///
/// Holds: the axes and the values; for Bicubic three more arrays of nx*ny
/// doubles (the slopes along x, along y and the cross derivative); for the
/// log law the logarithms in place of the axes and values. Copying is
/// forbidden; moves are noexcept and leave the source empty (invalid),
/// allocating nothing.
#ifndef KxTabulatedFunction2D_hh
#define KxTabulatedFunction2D_hh

#include <cstddef>
#include <vector>

#include "KxTabulatedFunction.hh"

/// Interpolation law of a grid.
enum class KxGridLaw { Bilinear, Bicubic, LogLogBilinear };

class KxTabulatedFunction2D {
 public:
  /// Copies the axes and values (z.size() must be x.size() * y.size()) and
  /// prepares the law: O(nx ny), the bicubic slopes by 2 nx + ny spline fits.
  KxTabulatedFunction2D(const std::vector<double>& x, const std::vector<double>& y,
                        const std::vector<double>& z, KxGridLaw law = KxGridLaw::Bilinear,
                        KxOutOfRange outside = KxOutOfRange::NaN);
  /// The same from nx abscissae, ny ordinates and nx*ny values.
  KxTabulatedFunction2D(const double* x, std::size_t nx, const double* y, std::size_t ny,
                        const double* z, KxGridLaw law = KxGridLaw::Bilinear,
                        KxOutOfRange outside = KxOutOfRange::NaN);

  ~KxTabulatedFunction2D();
  KxTabulatedFunction2D(const KxTabulatedFunction2D&) = delete;
  KxTabulatedFunction2D& operator=(const KxTabulatedFunction2D&) = delete;
  /// Takes other's grid; other is left empty and invalid.
  KxTabulatedFunction2D(KxTabulatedFunction2D&& other) noexcept;
  /// Releases this grid and takes other's; other is left empty and invalid.
  KxTabulatedFunction2D& operator=(KxTabulatedFunction2D&& other) noexcept;

  /// Value at (x, y). A point on a cell edge belongs to the cell above it
  /// (the last edge to the last cell). Within a few eps of the exact law on
  /// smooth data. O(log nx + log ny).
  double operator()(double x, double y) const;
  /// The same, the searches starting at the cell (hintX, hintY) left by the
  /// previous call (start with -1): O(1) for nearby queries. Same value.
  double operator()(double x, double y, int& hintX, int& hintY) const;
  /// z[k] = (*this)(x[k], y[k]) for k < n, one pair of hints carried through.
  void Evaluate(const double* x, const double* y, double* z, std::size_t n) const;

  /// True when the grid was accepted (not for a moved-from object).
  bool IsValid() const { return fValid; }
  /// Number of grid points along x (0 after a rejected grid or a move).
  std::size_t SizeX() const { return fX.size(); }
  /// Number of grid points along y (0 after a rejected grid or a move).
  std::size_t SizeY() const { return fY.size(); }

 private:
  void Build(const double* x, std::size_t nx, const double* y, std::size_t ny, const double* z);
  bool Check(const double* x, std::size_t nx, const double* y, std::size_t ny, const double* z);
  void FitBicubic();
  double Cell(int i, int j, double x, double y) const;

  std::vector<double> fX, fY, fZ;      ///< axes and values (logarithms for the log law)
  std::vector<double> fZx, fZy, fZxy;  ///< bicubic slopes and cross derivatives
  KxGridLaw fLaw = KxGridLaw::Bilinear;
  KxOutOfRange fOutside = KxOutOfRange::NaN;
  bool fValid = false;
};

#endif
