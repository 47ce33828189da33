/*
 * Accumulates weighted sums from which mean and rms are formed on demand. The scale factor is
 * applied only on reading, so it also covers entries filled earlier.
 */
#include "KxStatDouble.hh"

#include <cmath>

#include "KxIos.hh"

KxStatDouble::KxStatDouble() {
  reset();
}

KxStatDouble::~KxStatDouble() = default;

void KxStatDouble::reset() {
  fSumWX = 0.0;
  fSumWX2 = 0.0;
  fSumW = 0.0;
  fSumW2 = 0.0;
  fCount = 0;
  fScale = 1.0;
}

void KxStatDouble::fill(double x, double w) {
  fCount += 1;
  fSumWX += x * w;
  fSumWX2 += (x * x) * w;
  fSumW += w;
  fSumW2 += w * w;
  if (w <= 0.0) KxcoutLine("[KxStatDouble::fill] WARNING: weight<=0. ", w);
}

void KxStatDouble::scale(double s) {
  fScale *= s;
}

double KxStatDouble::mean() const {
  const double m = fSumW > 0.0 ? fSumWX / fSumW : 0.0;
  return m * fScale;
}

double KxStatDouble::mean(double N) const {
  const double f = N > 0.0 ? fSumW / N : 0.0;
  return mean() * f;
}

double KxStatDouble::rms(double sx, double sx2, double sw, int n) {
  if (n < 2) return -1.0 * fScale;
  // Dividing by n - 1 makes the result shrink as entries are added: 1, 2, 3 with unit weights give
  // sqrt(0.667 / 2) = 0.577.
  const double v = (1.0 / (double(n) - 1.0)) * (sx2 / sw - (sx / sw) * (sx / sw));
  // Rounding can leave v slightly negative when the entries are nearly equal.
  if (v < 0.0) return 0.0 * fScale;
  return std::sqrt(v) * fScale;
}

double KxStatDouble::rms(double sw, int n) {
  return rms(fSumWX, fSumWX2, sw, n);
}

double KxStatDouble::rms() {
  return rms(fSumWX, fSumWX2, fSumW, fCount);
}
