// The unconstrained least-squares test problems of Moré, Garbow and Hillstrom
// (ACM TOMS 7, 1981) that have a standard start, as f(x) = sum_i f_i(x)^2,
// with the minimum values they list. Where a problem has a local minimum that
// a local method reaches from the standard start, that value is listed too
// and either counts as reached. Nonzero minima to 16 digits from
// tools/mgh_minima.py (mpmath, 40 digits, Newton on the gradient).
#ifndef KxMinimiserBattery_hh
#define KxMinimiserBattery_hh

#include <cmath>
#include <string>
#include <vector>

namespace mgh {

using Vec = std::vector<double>;
using Objective = double (*)(const double* x, int n);

// Pairs objective functions with what a minimiser run needs: a dimension, a start point and the
// minimum values that count as success. Battery() builds the list, the caller minimises f from
// start, and Reached() judges the final value against minima. The objectives keep no state and
// read x through a bare pointer, so n, start and the coordinates a function reads must agree.
// Functions with an unnamed int parameter read a fixed number of coordinates whatever n says.
struct Problem {
  std::string name;
  int n;
  Objective f;
  Vec start;
  std::vector<double> minima;  // global first; a local one may follow
};

inline double Sq(double v) {
  return v * v;
}

inline double Rosenbrock(const double* x, int n) {
  double s = 0;
  // Coordinates are taken in separate pairs, so n should be even; an odd last one would not affect
  // the sum. At (-1.2, 1) a pair gives 4.4^2 + 2.2^2 = 24.2.
  for (int i = 0; i + 1 < n; i += 2) s += Sq(10 * (x[i + 1] - x[i] * x[i])) + Sq(1 - x[i]);
  return s;
}

inline double FreudensteinRoth(const double* x, int) {
  return Sq(-13 + x[0] + ((5 - x[1]) * x[1] - 2) * x[1]) +
         Sq(-29 + x[0] + ((x[1] + 1) * x[1] - 14) * x[1]);
}

inline double PowellBadlyScaled(const double* x, int) {
  return Sq(1e4 * x[0] * x[1] - 1) + Sq(std::exp(-x[0]) + std::exp(-x[1]) - 1.0001);
}

inline double BrownBadlyScaled(const double* x, int) {
  // The residuals vanish together at (1e6, 2e-6), coordinates twelve orders of magnitude apart.
  return Sq(x[0] - 1e6) + Sq(x[1] - 2e-6) + Sq(x[0] * x[1] - 2);
}

inline double Beale(const double* x, int) {
  const double y[3] = {1.5, 2.25, 2.625};
  double s = 0, p = 1;
  for (int i = 0; i < 3; ++i) {
    // Updated before use, so p is x[1]^(i+1) in the residual. At (3, 0.5) the model gives 1.5,
    // 2.25 and 2.625, matching y exactly.
    p *= x[1];
    s += Sq(y[i] - x[0] * (1 - p));
  }
  return s;
}

inline double JennrichSampson(const double* x, int) {
  double s = 0;
  for (int i = 1; i <= 10; ++i) s += Sq(2 + 2 * i - (std::exp(i * x[0]) + std::exp(i * x[1])));
  return s;
}

inline double HelicalValley(const double* x, int) {
  const double pi = 3.141592653589793;
  // The angle in turns. atan covers only -1/4 to 1/4, so the half turn added below for negative
  // x[0] moves the left half-plane to 1/4 to 3/4. The start (-1, 0, 0) gets theta = 0.5 and f =
  // 50^2 = 2500.
  double theta = std::atan(x[1] / x[0]) / (2 * pi);
  if (x[0] < 0) theta += 0.5;
  return Sq(10 * (x[2] - 10 * theta)) + Sq(10 * (std::sqrt(x[0] * x[0] + x[1] * x[1]) - 1)) +
         Sq(x[2]);
}

inline double Bard(const double* x, int) {
  const double y[15] = {0.14, 0.18, 0.22, 0.25, 0.29, 0.32, 0.35, 0.39,
                        0.37, 0.58, 0.73, 0.96, 1.34, 2.10, 4.39};
  double s = 0;
  for (int i = 1; i <= 15; ++i) {
    // Doubles, so the quotient below is not an integer division. w rises to 8 at i = 8 and falls
    // again: i = 10 gives v = 6 and w = 6.
    const double u = i, v = 16 - i, w = u < v ? u : v;
    s += Sq(y[i - 1] - (x[0] + u / (v * x[1] + w * x[2])));
  }
  return s;
}

inline double Gaussian(const double* x, int) {
  const double y[15] = {0.0009, 0.0044, 0.0175, 0.0540, 0.1295, 0.2420, 0.3521, 0.3989,
                        0.3521, 0.2420, 0.1295, 0.0540, 0.0175, 0.0044, 0.0009};
  double s = 0;
  for (int i = 1; i <= 15; ++i) {
    // Runs from 3.5 down to -3.5 in steps of 0.5, reaching 0 at i = 8, the peak of the symmetric
    // data.
    const double t = (8.0 - i) / 2;
    s += Sq(x[0] * std::exp(-x[1] * Sq(t - x[2]) / 2) - y[i - 1]);
  }
  return s;
}

inline double Meyer(const double* x, int) {
  const double y[16] = {34780, 28610, 23650, 19630, 16370, 13720, 11540, 9744,
                        8261,  7030,  6005,  5147,  4427,  3820,  3307,  2872};
  double s = 0;
  for (int i = 1; i <= 16; ++i) s += Sq(x[0] * std::exp(x[1] / (45.0 + 5 * i + x[2])) - y[i - 1]);
  return s;
}

inline double Gulf(const double* x, int) {
  double s = 0;
  for (int i = 1; i <= 99; ++i) {
    const double t = i / 100.0;
    // log(t) is negative for t < 1, so the base of the fractional power is positive. With x = (50,
    // 25, 1.5) the powers cancel and the exponential returns t, a zero residual.
    const double y = 25 + std::pow(-50 * std::log(t), 2.0 / 3);
    s += Sq(std::exp(-std::pow(std::fabs(y - x[1]), x[2]) / x[0]) - t);
  }
  return s;
}

inline double Box3D(const double* x, int) {
  double s = 0;
  for (int i = 1; i <= 10; ++i) {
    const double t = 0.1 * i;
    // Zero at (1, 10, 1) and also at (10, 1, -1), since swapping the exponents and the sign of
    // x[2] gives the same residual.
    s += Sq(std::exp(-t * x[0]) - std::exp(-t * x[1]) - x[2] * (std::exp(-t) - std::exp(-10 * t)));
  }
  return s;
}

inline double PowellSingular(const double* x, int n) {
  double s = 0;
  // Works on separate blocks of four. The fourth powers have no curvature at the origin, so the
  // Hessian is singular at the minimum. One block at the start gives 49 + 5 + 1 + 160 = 215.
  for (int i = 0; i + 3 < n; i += 4)
    s += Sq(x[i] + 10 * x[i + 1]) + 5 * Sq(x[i + 2] - x[i + 3]) + Sq(Sq(x[i + 1] - 2 * x[i + 2])) +
         10 * Sq(Sq(x[i] - x[i + 3]));
  return s;
}

inline double Wood(const double* x, int) {
  return 100 * Sq(x[1] - x[0] * x[0]) + Sq(1 - x[0]) + 90 * Sq(x[3] - x[2] * x[2]) + Sq(1 - x[2]) +
         10 * Sq(x[1] + x[3] - 2) + 0.1 * Sq(x[1] - x[3]);
}

inline double KowalikOsborne(const double* x, int) {
  const double y[11] = {0.1957, 0.1947, 0.1735, 0.1600, 0.0844, 0.0627,
                        0.0456, 0.0342, 0.0323, 0.0235, 0.0246};
  const double u[11] = {4, 2, 1, 0.5, 0.25, 0.167, 0.125, 0.1, 0.0833, 0.0714, 0.0625};
  double s = 0;
  for (int i = 0; i < 11; ++i)
    s += Sq(y[i] - x[0] * (u[i] * u[i] + u[i] * x[1]) / (u[i] * u[i] + u[i] * x[2] + x[3]));
  return s;
}

inline double BrownDennis(const double* x, int) {
  double s = 0;
  for (int i = 1; i <= 20; ++i) {
    const double t = i / 5.0;
    // The residual is itself a sum of two squares, hence the outer Sq.
    s += Sq(Sq(x[0] + t * x[1] - std::exp(t)) + Sq(x[2] + x[3] * std::sin(t) - std::cos(t)));
  }
  return s;
}

inline double BiggsExp6(const double* x, int) {
  double s = 0;
  for (int i = 1; i <= 13; ++i) {
    const double t = 0.1 * i;
    // Data generated by the model itself, so f is zero at (1, 10, 1, 5, 4, 3).
    const double y = std::exp(-t) - 5 * std::exp(-10 * t) + 3 * std::exp(-4 * t);
    s += Sq(x[2] * std::exp(-t * x[0]) - x[3] * std::exp(-t * x[1]) + x[5] * std::exp(-t * x[4]) -
            y);
  }
  return s;
}

inline double Watson(const double* x, int n) {
  double s = 0;
  for (int i = 1; i <= 29; ++i) {
    const double t = i / 29.0;
    // s2 is the polynomial with coefficients x at t, s1 its derivative, and tp holds t^j.
    double s1 = 0, s2 = 0, tp = 1;
    for (int j = 0; j < n; ++j) {
      if (j >= 1) s1 += j * x[j] * tp / t;  // (j) x_j t^(j-1), j counted from 0
      s2 += x[j] * tp;
      tp *= t;
    }
    s += Sq(s1 - s2 * s2 - 1);
  }
  // Two further residuals, which need n >= 2. At the zero start f = 29 + 0 + 1 = 30.
  return s + Sq(x[0]) + Sq(x[1] - x[0] * x[0] - 1);
}

inline std::vector<Problem> Battery() {
  // Appends whole blocks until n is covered, then trims; the block must not be empty. Length 10
  // takes five pairs.
  auto repeat = [](const Vec& block, int n) {
    Vec v;
    while (static_cast<int>(v.size()) < n) v.insert(v.end(), block.begin(), block.end());
    v.resize(static_cast<std::size_t>(n));
    return v;
  };
  return {
      {"Rosenbrock", 2, Rosenbrock, {-1.2, 1}, {0}},
      {"Freudenstein-Roth", 2, FreudensteinRoth, {0.5, -2}, {0, 48.98425367924002}},
      {"Powell badly scaled", 2, PowellBadlyScaled, {0, 1}, {0}},
      {"Brown badly scaled", 2, BrownBadlyScaled, {1, 1}, {0}},
      {"Beale", 2, Beale, {1, 1}, {0}},
      {"Jennrich-Sampson", 2, JennrichSampson, {0.3, 0.4}, {124.3621823556149}},
      {"Helical valley", 3, HelicalValley, {-1, 0, 0}, {0}},
      {"Bard", 3, Bard, {1, 1, 1}, {8.214877306578975e-3, 17.42869333333333}},
      {"Gaussian", 3, Gaussian, {0.4, 1, 0}, {1.127932769618648e-8}},
      {"Meyer", 3, Meyer, {0.02, 4000, 250}, {87.94585517085112}},
      {"Gulf", 3, Gulf, {5, 2.5, 0.15}, {0}},
      {"Box 3-D", 3, Box3D, {0, 10, 20}, {0}},
      {"Powell singular", 4, PowellSingular, {3, -1, 0, 1}, {0}},
      {"Wood", 4, Wood, {-3, -1, -3, -1}, {0}},
      {"Kowalik-Osborne", 4, KowalikOsborne, {0.25, 0.39, 0.415, 0.39}, {3.075056038492374e-4}},
      {"Brown-Dennis", 4, BrownDennis, {25, 5, -5, -1}, {85822.20162635634}},
      {"Biggs EXP6", 6, BiggsExp6, {1, 2, 1, 1, 1, 1}, {0, 5.655649925499931e-3}},
      {"Watson (n = 6)", 6, Watson, Vec(6, 0.0), {2.287670053552436e-3}},
      {"ext. Rosenbrock (n = 10)", 10, Rosenbrock, repeat({-1.2, 1}, 10), {0}},
      {"ext. Rosenbrock (n = 20)", 20, Rosenbrock, repeat({-1.2, 1}, 20), {0}},
      {"ext. Powell (n = 12)", 12, PowellSingular, repeat({3, -1, 0, 1}, 12), {0}},
      {"ext. Powell (n = 20)", 20, PowellSingular, repeat({3, -1, 0, 1}, 20), {0}},
  };
}

// Reached: within 1e-8 relative of a listed minimum, or 1e-8 absolute of 0.
inline bool Reached(const Problem& p, double value) {
  // A zero minimum has no relative scale, so it gets a tolerance of 1e-8 itself; 48.98 allows
  // about 4.9e-7. The test is two-sided, and a NaN value fails each comparison.
  for (double m : p.minima)
    if (std::fabs(value - m) <= 1e-8 * (m == 0 ? 1.0 : std::fabs(m))) return true;
  return false;
}

}  // namespace mgh

#endif
