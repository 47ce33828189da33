// Slopes of the cubic and monotone interpolation laws at the points of one
// segment, for a piecewise cubic Hermite interpolant. Shared by the 1-D and
// 2-D tabulated functions.
#ifndef KxHermiteSlopes_hh
#define KxHermiteSlopes_hh

#include <cstddef>

#include "KxTabulatedFunction.hh"

namespace kxinterp {

/// End condition of a C2 spline segment.
enum class SplineEnd { Natural, NotAKnot, Clamped };

/// True for the laws interpolated by Hermite cubics.
inline bool IsHermite(KxInterpolationLaw law) {
  return law >= KxInterpolationLaw::CubicNatural;
}

/// d[0..m-1] = slopes at x[0..m-1] (strictly increasing, m >= 2) for `law`.
/// CubicNatural, CubicNotAKnot and CubicClamped take their ends from
/// `first`/`last` (the clamped values from d1/dn); CubicPeriodic needs
/// y[0] == y[m-1]. Work arrays of m doubles are allocated for the splines.
void HermiteSlopes(KxInterpolationLaw law, const double* x, const double* y, std::size_t m,
                   SplineEnd first, double d1, SplineEnd last, double dn, double* d);

/// The Hermite cubic on [x0, x1] with values y0, y1 and slopes d0, d1 at x.
inline double HermiteValue(double x0, double x1, double y0, double y1, double d0, double d1,
                           double x) {
  const double h = x1 - x0;
  const double t = (x - x0) / h;
  const double s = 1.0 - t;
  const double dy = y1 - y0;
  // The chord plus t(1-t) times a correction that fixes the end slopes.
  return (s * y0 + t * y1) + t * s * (s * (h * d0 - dy) + t * (dy - h * d1));
}

/// Its derivative at x.
inline double HermiteDerivative(double x0, double x1, double y0, double y1, double d0, double d1,
                                double x) {
  const double h = x1 - x0;
  const double t = (x - x0) / h;
  const double s = 1.0 - t;
  const double delta = (y1 - y0) / h;
  return 6.0 * t * s * delta + s * (1.0 - 3.0 * t) * d0 + t * (3.0 * t - 2.0) * d1;
}

}  // namespace kxinterp

#endif
