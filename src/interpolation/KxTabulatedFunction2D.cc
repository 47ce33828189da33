/*
 * Interpolates values on a rectangular grid, either bilinearly, bilinearly in logarithms or with a
 * bicubic spline. Build checks and copies the input, then prepares the law: node derivatives for
 * the spline, logarithms of axes and values for the log law. A query finds a cell index on each
 * axis with AxisCell, which also applies the out-of-range policy, and hands both to Cell. The
 * value at x index i and y index j sits at i * ny + j, in fZ as in the derivative arrays, so y
 * runs fastest.
 */
#include "KxTabulatedFunction2D.hh"

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "KxException.hh"
#include "KxHermiteSlopes.hh"
#include "KxTableSearch.hh"

namespace {

const char* const kConstructor = "KxTabulatedFunction2D::KxTabulatedFunction2D()";
const double kNaN = std::numeric_limits<double>::quiet_NaN();

void Reject(const char* message) {
  KxException(kConstructor, "InvalidCall", KxExceptionSeverity(0), message);
}

void RejectAt(const char* format, std::size_t index) {
  char text[96];
  std::snprintf(text, sizeof text, format, index);
  Reject(text);
}

// Checks one axis; false after its report.
bool CheckAxis(const double* v, std::size_t n, bool positive, const char* nonFinite,
               const char* notIncreasing, const char* nonPositive) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(v[i])) {
      RejectAt(nonFinite, i);
      return false;
    }
    // Equal neighbours are refused, unlike in the one-dimensional table, because Cell divides by
    // the width of every cell it is given.
    if (i > 0 && !(v[i] > v[i - 1])) {
      RejectAt(notIncreasing, i);
      return false;
    }
    if (positive && !(v[i] > 0.0)) {
      RejectAt(nonPositive, i);
      return false;
    }
  }
  return true;
}

// Cell index along an axis for coordinate t, and t moved by the policy; false
// when the policy gives NaN.
bool AxisCell(const std::vector<double>& axis, KxOutOfRange outside, double& t, int& hint) {
  const int n = static_cast<int>(axis.size());
  const double* X = axis.data();
  const int k = hint;
  // Inside the remembered cell neither t nor hint changes. A NaN fails these comparisons and is
  // caught by the next line.
  if (k >= 0 && k < n - 1 && X[k] <= t && t < X[k + 1]) return true;
  if (std::isnan(t)) return false;
  int j = kxinterp::HuntUpper(X, n, t, k);
  // A t equal to the last abscissa counts as inside and uses the last cell.
  if (j < 0 || (j == n - 1 && t > X[n - 1])) {
    if (outside == KxOutOfRange::NaN) return false;
    // Constant moves t onto the nearer end. Otherwise t stays where it is and Cell continues the
    // formula of the end cell.
    if (outside == KxOutOfRange::Constant) t = j < 0 ? X[0] : X[n - 1];
  }
  // Cells run from 0 to n - 2, so -1 and n - 1 are brought to the nearest one.
  hint = j < 0 ? 0 : (j > n - 2 ? n - 2 : j);
  return true;
}

}  // namespace

KxTabulatedFunction2D::KxTabulatedFunction2D(const std::vector<double>& x,
                                             const std::vector<double>& y,
                                             const std::vector<double>& z, KxGridLaw law,
                                             KxOutOfRange outside)
    : fLaw(law), fOutside(outside) {
  if (z.size() != x.size() * y.size()) {
    Reject("Values do not fill the grid !");
    return;
  }
  Build(x.data(), x.size(), y.data(), y.size(), z.data());
}

KxTabulatedFunction2D::KxTabulatedFunction2D(const double* x, std::size_t nx, const double* y,
                                             std::size_t ny, const double* z, KxGridLaw law,
                                             KxOutOfRange outside)
    : fLaw(law), fOutside(outside) {
  // Check and Build read fLaw, so it has to be set before this call.
  Build(x, nx, y, ny, z);
}

// Checks the grid, copies it and fits the law (fLaw set).
void KxTabulatedFunction2D::Build(const double* x, std::size_t nx, const double* y, std::size_t ny,
                                  const double* z) {
  if (!Check(x, nx, y, ny, z)) return;
  fX.assign(x, x + nx);
  fY.assign(y, y + ny);
  fZ.assign(z, z + nx * ny);
  fValid = true;
  if (fLaw == KxGridLaw::Bicubic) FitBicubic();
  if (fLaw == KxGridLaw::LogLogBilinear) {
    // With logarithms stored, Cell serves both bilinear laws with the same formula. Check has
    // already required positive entries for this law.
    for (double& v : fX) v = std::log(v);
    for (double& v : fY) v = std::log(v);
    for (double& v : fZ) v = std::log(v);
  }
}

KxTabulatedFunction2D::~KxTabulatedFunction2D() = default;

KxTabulatedFunction2D::KxTabulatedFunction2D(KxTabulatedFunction2D&& other) noexcept
    : fX(std::move(other.fX)),
      fY(std::move(other.fY)),
      fZ(std::move(other.fZ)),
      fZx(std::move(other.fZx)),
      fZy(std::move(other.fZy)),
      fZxy(std::move(other.fZxy)),
      fLaw(other.fLaw),
      fOutside(other.fOutside),
      fValid(std::exchange(other.fValid, false)) {}

KxTabulatedFunction2D& KxTabulatedFunction2D::operator=(KxTabulatedFunction2D&& other) noexcept {
  if (this != &other) {
    fX = std::move(other.fX);
    fY = std::move(other.fY);
    fZ = std::move(other.fZ);
    fZx = std::move(other.fZx);
    fZy = std::move(other.fZy);
    fZxy = std::move(other.fZxy);
    fLaw = other.fLaw;
    fOutside = other.fOutside;
    fValid = std::exchange(other.fValid, false);
    for (std::vector<double>* v :
         {&other.fX, &other.fY, &other.fZ, &other.fZx, &other.fZy, &other.fZxy})
      v->clear();
  }
  return *this;
}

bool KxTabulatedFunction2D::Check(const double* x, std::size_t nx, const double* y, std::size_t ny,
                                  const double* z) {
  if (nx < 2 || ny < 2) {
    Reject("Too few points !");
    return false;
  }
  const std::size_t limit = static_cast<std::size_t>(INT_MAX);
  // The division tests whether nx * ny would overflow without forming the product, and ny is at
  // least 2 here.
  if (nx > limit || ny > limit || nx > std::numeric_limits<std::size_t>::max() / ny) {
    Reject("Too many points !");
    return false;
  }
  if (fLaw != KxGridLaw::Bilinear && fLaw != KxGridLaw::Bicubic &&
      fLaw != KxGridLaw::LogLogBilinear) {
    Reject("Unknown law !");
    return false;
  }
  const bool positive = fLaw == KxGridLaw::LogLogBilinear;
  if (!CheckAxis(x, nx, positive, "Non-finite x at index %zu !", "x not increasing at index %zu !",
                 "Non-positive x for a log law at index %zu !") ||
      !CheckAxis(y, ny, positive, "Non-finite y at index %zu !", "y not increasing at index %zu !",
                 "Non-positive y for a log law at index %zu !")) {
    return false;
  }
  // The reported index is the flat one: with ny = 4, index 9 means i = 2 and j = 1.
  for (std::size_t k = 0; k < nx * ny; ++k) {
    if (!std::isfinite(z[k])) {
      RejectAt("Non-finite value at index %zu !", k);
      return false;
    }
    if (positive && !(z[k] > 0.0)) {
      RejectAt("Non-positive value for a log law at index %zu !", k);
      return false;
    }
  }
  return true;
}

// Node derivatives of the tensor-product not-a-knot spline: the slopes of the
// 1-D splines along each grid line, and the slopes along y of the x-slopes.
void KxTabulatedFunction2D::FitBicubic() {
  const std::size_t nx = fX.size(), ny = fY.size();
  fZx.resize(nx * ny);
  fZy.resize(nx * ny);
  fZxy.resize(nx * ny);
  const auto end = kxinterp::SplineEnd::NotAKnot;
  const KxInterpolationLaw law = KxInterpolationLaw::CubicNotAKnot;
  std::vector<double> line(nx), slope(nx);
  for (std::size_t j = 0; j < ny; ++j) {
    // Neighbours along x lie ny apart, so each line is gathered into a buffer and its slopes
    // scattered back. Along y they are contiguous and the arrays are used in place.
    for (std::size_t i = 0; i < nx; ++i) line[i] = fZ[i * ny + j];
    kxinterp::HermiteSlopes(law, fX.data(), line.data(), nx, end, 0.0, end, 0.0, slope.data());
    for (std::size_t i = 0; i < nx; ++i) fZx[i * ny + j] = slope[i];
  }
  for (std::size_t i = 0; i < nx; ++i) {
    kxinterp::HermiteSlopes(law, fY.data(), &fZ[i * ny], ny, end, 0.0, end, 0.0, &fZy[i * ny]);
    // Reads a full row of fZx, so the loop over x lines has to be finished first.
    kxinterp::HermiteSlopes(law, fY.data(), &fZx[i * ny], ny, end, 0.0, end, 0.0, &fZxy[i * ny]);
  }
}

// The law on cell (i, j) at (x, y), which may lie beyond the cell.
double KxTabulatedFunction2D::Cell(int i, int j, double x, double y) const {
  const std::size_t ny = fY.size();
  const std::size_t k00 = static_cast<std::size_t>(i) * ny + static_cast<std::size_t>(j);
  const std::size_t k10 = k00 + ny;
  const double hx = fX[i + 1] - fX[i];
  const double hy = fY[j + 1] - fY[j];
  // t and u run from 0 to 1 inside the cell and leave that span when the law is extrapolated.
  const double t = (x - fX[i]) / hx;
  const double u = (y - fY[j]) / hy;
  if (fLaw != KxGridLaw::Bicubic) {
    // With corner values 0 and 2 at the lower y, 4 and 6 at the upper, and t = u = 0.5, z0 = 1, z1
    // = 5 and the result is 3.
    const double z0 = fZ[k00] + t * (fZ[k10] - fZ[k00]);
    const double z1 = fZ[k00 + 1] + t * (fZ[k10 + 1] - fZ[k00 + 1]);
    return z0 + u * (z1 - z0);
  }
  // Hermite basis along each axis: values at the two ends, then slopes.
  const double t2 = t * t, u2 = u * u;
  // At t = 0 the weights are 1, 0, 0, 0, so a node returns its own value. At t = 0.5 they are 0.5,
  // 0.5, 0.125 hx and -0.125 hx. The factor hx turns slopes per unit x into slopes per unit t.
  const double a[4] = {(2 * t - 3) * t2 + 1, (3 - 2 * t) * t2, ((t - 2) * t + 1) * t * hx,
                       (t - 1) * t2 * hx};
  const double b[4] = {(2 * u - 3) * u2 + 1, (3 - 2 * u) * u2, ((u - 2) * u + 1) * u * hy,
                       (u - 1) * u2 * hy};
  const std::size_t k[2][2] = {{k00, k00 + 1}, {k10, k10 + 1}};
  double sum = 0.0;
  for (int p = 0; p < 2; ++p) {
    for (int q = 0; q < 2; ++q) {
      const std::size_t kk = k[p][q];
      // p picks the end in x and q the end in y, while an offset of 2 selects the slope weight of
      // that same end.
      sum += a[p] * (b[q] * fZ[kk] + b[q + 2] * fZy[kk]) +
             a[p + 2] * (b[q] * fZx[kk] + b[q + 2] * fZxy[kk]);
    }
  }
  return sum;
}

double KxTabulatedFunction2D::operator()(double x, double y) const {
  int hx = -1, hy = -1;
  return (*this)(x, y, hx, hy);
}

double KxTabulatedFunction2D::operator()(double x, double y, int& hintX, int& hintY) const {
  if (!fValid) return kNaN;
  // The axes hold logarithms, so the coordinates must too. Zero becomes -HUGE_VAL, which the
  // Constant policy moves to the first abscissa, and a negative coordinate becomes NaN and gives
  // NaN under every policy.
  if (fLaw == KxGridLaw::LogLogBilinear) {
    // Logarithms of non-positive coordinates are below every log abscissa.
    x = x > 0.0 ? std::log(x) : (x == 0.0 ? -HUGE_VAL : kNaN);
    y = y > 0.0 ? std::log(y) : (y == 0.0 ? -HUGE_VAL : kNaN);
  }
  // AxisCell may move x and y, which are this call's own copies. If x fails, hintY is left as it
  // was.
  if (!AxisCell(fX, fOutside, x, hintX) || !AxisCell(fY, fOutside, y, hintY)) return kNaN;
  const double z = Cell(hintX, hintY, x, y);
  return fLaw == KxGridLaw::LogLogBilinear ? std::exp(z) : z;
}

void KxTabulatedFunction2D::Evaluate(const double* x, const double* y, double* z,
                                     std::size_t n) const {
  // The hints carry over from point to point, so a batch whose neighbours share a cell skips the
  // search.
  int hx = -1, hy = -1;
  for (std::size_t k = 0; k < n; ++k) z[k] = (*this)(x[k], y[k], hx, hy);
}
