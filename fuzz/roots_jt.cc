// Jenkins–Traub: arbitrary coefficient bytes (NaN, infinities, subnormals,
// zeros) at degrees up to 100, negative degrees, and polynomials built from
// small integer roots, which the zeros found must reproduce.
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "FuzzSupport.hh"
#include "KxJTPolynomialSolver.hh"

using kxfuzz::Check;

namespace {

constexpr double kSentinel = -12345.678;

// The vector form on cf[0 ... degree]: leading zeros lower the degree; bad
// input (nothing left, a non-finite coefficient) is reported once and gives
// -1; zeros all at the origin are all found; otherwise the raw form's result,
// zeros and radii on the lowered degree, bit for bit. `result`, re, im and
// `solver` hold the raw call on the whole of cf.
void CheckVectorForm(const std::vector<double>& cf, int degree, int result,
                     const KxJTPolynomialSolver& solver, const std::vector<double>& re,
                     const std::vector<double>& im) {
  const size_t count = degree >= 0 ? size_t(degree) + 1 : 0;
  const std::vector<double> v(cf.begin(), cf.begin() + long(count));
  size_t lead = 0;
  while (lead < count && v[lead] == 0.0) ++lead;
  bool finite = true;
  for (double c : v) finite = finite && std::isfinite(c);
  KxJTPolynomialSolver other;
  const long before = kxfuzz::Reports();
  const KxJTPolynomialSolver::Roots roots = other.FindRoots(v);
  const long reports = kxfuzz::Reports() - before;
  Check(roots.zeros.size() == roots.radius.size(), "a radius per zero");
  if (lead == count || !finite) {
    Check(roots.found == -1 && roots.zeros.empty(), "bad input gives -1", roots.found, -1);
    Check(reports == 1, "bad input reported once", double(reports), 1);
    return;
  }
  Check(reports == 0, "valid input reports nothing", double(reports), 0);
  const int lowered = int(count - 1 - lead);
  Check(roots.degree == lowered, "lowered degree", roots.degree, lowered);
  bool originOnly = true;
  for (size_t i = lead + 1; i < count; ++i) originOnly = originOnly && v[i] == 0.0;
  if (originOnly) {
    Check(roots.found == lowered && roots.zeros.size() == size_t(lowered), "origin zeros found",
          roots.found, lowered);
    for (size_t i = 0; i < roots.zeros.size(); ++i)
      Check(roots.zeros[i] == 0.0 && roots.radius[i] == 0.0, "zero at the origin",
            std::abs(roots.zeros[i]), roots.radius[i]);
    return;
  }
  // The raw form on the lowered coefficients (the caller's call when none
  // were dropped).
  const KxJTPolynomialSolver* raw = &solver;
  const std::vector<double>* rawRe = &re;
  const std::vector<double>* rawIm = &im;
  int expected = result;
  KxJTPolynomialSolver lowSolver;
  std::vector<double> lowRe(size_t(lowered), kSentinel), lowIm(size_t(lowered), kSentinel);
  if (lead > 0) {
    expected = lowSolver.FindRoots(v.data() + lead, lowered, lowRe.data(), lowIm.data());
    raw = &lowSolver;
    rawRe = &lowRe;
    rawIm = &lowIm;
  }
  Check(roots.found == expected, "vector form result", roots.found, expected);
  const size_t stored = expected >= 0 ? size_t(expected) : 0;
  Check(roots.zeros.size() == stored, "vector form stores the zeros found",
        double(roots.zeros.size()), double(stored));
  for (size_t i = 0; i < roots.zeros.size(); ++i) {
    const double r = (*rawRe)[i], m = (*rawIm)[i];
    Check(roots.zeros[i].real() == r || (std::isnan(r) && std::isnan(roots.zeros[i].real())),
          "vector form zero", roots.zeros[i].real(), r);
    Check(roots.zeros[i].imag() == m || (std::isnan(m) && std::isnan(roots.zeros[i].imag())),
          "vector form zero", roots.zeros[i].imag(), m);
    Check(roots.radius[i] >= 0.0, "radius >= 0", roots.radius[i]);
    Check(roots.radius[i] == raw->GetRootRadius(int(i)), "same radius", roots.radius[i],
          raw->GetRootRadius(int(i)));
  }
}

// The complex form on cf: bad input reported once with -1; otherwise no
// report, the lowered degree, every stored zero counted with a radius, the
// zeros at the origin first and exact, and all zeros of x^k found.
KxJTPolynomialSolver::Roots CheckComplexForm(const std::vector<std::complex<double>>& cf) {
  size_t lead = 0;
  while (lead < cf.size() && cf[lead] == 0.0) ++lead;
  bool finite = true;
  for (const std::complex<double>& c : cf)
    finite = finite && std::isfinite(c.real()) && std::isfinite(c.imag());
  KxJTPolynomialSolver solver;
  const long before = kxfuzz::Reports();
  const KxJTPolynomialSolver::Roots roots = solver.FindRoots(cf);
  const long reports = kxfuzz::Reports() - before;
  if (lead == cf.size() || !finite) {
    Check(roots.found == -1 && roots.zeros.empty(), "complex bad input gives -1", roots.found);
    Check(reports == 1, "complex bad input reported once", double(reports), 1);
    return roots;
  }
  Check(reports == 0, "complex valid input reports nothing", double(reports), 0);
  const int lowered = int(cf.size() - 1 - lead);
  Check(roots.degree == lowered, "complex lowered degree", roots.degree, lowered);
  Check(roots.found == int(roots.zeros.size()) && roots.zeros.size() == roots.radius.size() &&
            roots.found <= lowered,
        "complex zeros counted", roots.found, lowered);
  size_t origin = 0;
  while (origin + 1 < cf.size() - lead && cf[cf.size() - 1 - origin] == 0.0) ++origin;
  if (origin == size_t(lowered))
    Check(roots.found == lowered, "complex origin zeros found", roots.found, lowered);
  for (size_t i = 0; i < roots.zeros.size(); ++i) {
    const std::complex<double> z = roots.zeros[i];
    Check(std::isfinite(z.real()) && std::isfinite(z.imag()), "complex zero finite", z.real());
    Check(roots.radius[i] >= 0.0, "complex radius >= 0", roots.radius[i]);
    if (i < origin)
      Check(z == 0.0 && roots.radius[i] == 0.0, "complex origin zero exact", std::abs(z));
  }
  return roots;
}

// FindRoots on exactly sized arrays, with the checks that hold for any input.
// Returns the result; the zeros are left in re and im.
int Solve(KxJTPolynomialSolver& solver, const std::vector<double>& cf, int degree,
          std::vector<double>& re, std::vector<double>& im) {
  std::vector<double> copy = cf;
  const size_t m = degree > 0 ? size_t(degree) : 0;
  re.assign(m, kSentinel);
  im.assign(m, kSentinel);
  const int result = solver.FindRoots(copy.data(), degree, re.data(), im.data());
  Check(std::memcmp(copy.data(), cf.data(), cf.size() * sizeof(double)) == 0, "cf only read");
  Check(result == -1 || (result >= 0 && result <= degree), "result", result, degree);
  bool finite = degree >= 0 && cf[0] != 0.0;
  for (int i = 0; i <= degree; ++i) finite = finite && std::isfinite(cf[i]);
  if (!finite) {
    Check(result == -1, "invalid input gives -1", result, -1);
    for (size_t i = 0; i < m; ++i)
      Check(re[i] == kSentinel && im[i] == kSentinel, "invalid input writes nothing", re[i]);
  }
  CheckVectorForm(cf, degree, result, solver, re, im);
  if (result > 0) {
    // Zeros stored up to the result, nothing beyond; complex ones as
    // conjugate pairs in adjacent positions.
    for (int i = 0; i < result; ++i) Check(re[i] != kSentinel, "zero stored", i, result);
    for (size_t i = size_t(result); i < m; ++i)
      Check(re[i] == kSentinel, "nothing beyond the zeros found", i, result);
    for (int i = 0; i < result; ++i) {
      if (im[i] == 0.0) continue;
      const bool pairedNext = i + 1 < result && im[i + 1] == -im[i] && re[i + 1] == re[i];
      const bool pairedPrev = i > 0 && im[i - 1] == -im[i] && re[i - 1] == re[i];
      Check(pairedNext || pairedPrev, "complex zeros in conjugate pairs", im[i], i);
    }
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kxfuzz::SilenceHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  KxJTPolynomialSolver solver;
  std::vector<double> re, im;
  if (in.Int(0, 1) == 0) {
    const int degree = in.Int(-3, 100);
    std::vector<double> cf(degree >= 0 ? size_t(degree) + 1 : 1);
    for (double& c : cf) c = in.Double();
    Solve(solver, cf, degree, re, im);
    // The complex form, on imaginary parts from the bytes left (0 past the
    // end: then the real polynomial).
    std::vector<std::complex<double>> z(degree >= 0 ? size_t(degree) + 1 : 0);
    for (size_t i = 0; i < z.size(); ++i) z[i] = {cf[i], in.Double()};
    CheckComplexForm(z);
    return 0;
  }
  // A monic polynomial with integer roots in [-8, 8] (exact coefficients),
  // solved twice on the same object: each call rebuilds its state.
  const int degree = in.Int(1, 8);
  std::vector<double> roots(degree);
  for (double& z : roots) z = in.Int(-8, 8);
  const std::vector<double> p = kxfuzz::FromRoots(roots);
  bool repeated = false;
  for (size_t i = 0; i < roots.size(); ++i)
    for (size_t j = 0; j < i; ++j) repeated = repeated || roots[i] == roots[j];
  for (int pass = 0; pass < 2; ++pass) {
    const int result = Solve(solver, p, degree, re, im);
    bool zeroRootsOnly = true;
    for (double z : roots) zeroRootsOnly = zeroRootsOnly && z == 0.0;
    Check(result == (zeroRootsOnly ? -1 : degree), "all zeros found", result, degree);
    if (result != degree) continue;
    for (int i = 0; i < degree; ++i)
      Check(std::isfinite(re[i]) && std::isfinite(im[i]), "finite zeros", re[i], im[i]);
    // Every inclusion disc holds one of the (exact) integer roots.
    for (int i = 0; i < degree; ++i) {
      double nearest = HUGE_VAL;
      for (double z : roots) nearest = std::fmin(nearest, std::hypot(re[i] - z, im[i]));
      Check(nearest <= solver.GetRootRadius(i), "disc holds a root", nearest,
            solver.GetRootRadius(i));
    }
    // A repeated zero comes out to only eps^(1/k), and its deflation passes
    // that error on to the zeros found after it: only distinct zeros are held
    // to the bound.
    if (repeated) continue;
    for (double z : roots) {
      // 1024: the documented backward error of 40 n eps (320 at degree 8), with
      // room for what the deflations pass on.
      const double tol = 1024.0 * kxfuzz::RootSensitivity(p, roots, z);
      const double nearest = kxfuzz::Nearest(z, re.data(), im.data(), degree);
      Check(nearest <= tol, "zero reproduced", nearest, tol);
    }
  }
  // The complex form on Gaussian-integer roots, the real parts above and
  // imaginary parts in [-4, 4] (exact coefficients): every disc holds a root,
  // and distinct roots are all found.
  std::vector<std::complex<double>> croots(roots.size());
  for (size_t i = 0; i < roots.size(); ++i) croots[i] = {roots[i], double(in.Int(-4, 4))};
  std::vector<std::complex<double>> cp{1.0};
  for (const std::complex<double>& z : croots) {
    cp.push_back(0.0);
    for (size_t i = cp.size() - 1; i > 0; --i) cp[i] -= z * cp[i - 1];
  }
  bool distinct = true;
  for (size_t i = 0; i < croots.size(); ++i)
    for (size_t j = 0; j < i; ++j) distinct = distinct && croots[i] != croots[j];
  const KxJTPolynomialSolver::Roots c = CheckComplexForm(cp);
  if (distinct) Check(c.found == degree, "distinct complex zeros all found", c.found, degree);
  for (size_t i = 0; i < c.zeros.size(); ++i) {
    double nearest = HUGE_VAL;
    for (const std::complex<double>& z : croots)
      nearest = std::fmin(nearest, std::abs(c.zeros[i] - z));
    Check(nearest <= c.radius[i], "complex disc holds a root", nearest, c.radius[i]);
  }
  return 0;
}
