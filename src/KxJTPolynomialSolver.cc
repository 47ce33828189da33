/*
 * Finds the zeros of a real polynomial, highest power first, by the three-stage Jenkins-Traub
 * method. FindRoots scales the polynomial, bounds the zeros from below and prepares the auxiliary
 * polynomial K; ComputeFixedShiftPolynomial then takes fixed-shift steps until a linear or
 * quadratic factor seems to settle, and passes it to the real or quadratic iteration. A found
 * factor is divided out and the loop goes on with the quotient. The helpers communicate through
 * the member arrays, tails and terms, so the division of P must come before ComputeScalarFactors,
 * and that before ComputeNextPolynomial or ComputeNewEstimate.
 */
#include "KxJTPolynomialSolver.hh"

#include <cmath>

KxJTPolynomialSolver::KxJTPolynomialSolver() = default;

KxJTPolynomialSolver::~KxJTPolynomialSolver() = default;

// cf holds degree + 1 coefficients, and zeror and zeroi need room for degree values. The result is
// -1 for rejected input, degree when all zeros are found, or the smaller number found before the
// shifts ran out.
int KxJTPolynomialSolver::FindRoots(double* cf, int degree, double* zeror, double* zeroi) {
  // 94 degrees: the rotation of the shift point between attempts.
  const double cs = std::cos(1.6406094968746698);
  const double sn = std::sin(1.6406094968746698);
  const int d = degree;
  int n = d;
  fDegree = n;

  if (d < 0) return -1;
  // A nonzero leading coefficient also guarantees that the loop stripping trailing zeros stops at
  // n = 0 at the latest.
  if (cf[0] == 0.0) return -1;
  for (int i = 0; i <= d; ++i) {
    if (!std::isfinite(cf[i])) return -1;
  }

  // Zeros at the origin fill the output from position 0.
  while (cf[n] == 0.0) {
    // With d = 3 and one trailing zero coefficient, slot 0 is filled here and the remaining
    // quadratic fills slots 1 and 2.
    zeror[d - n] = 0.0;
    zeroi[d - n] = 0.0;
    --n;
  }
  fDegree = n;
  if (n <= 0) return -1;

  const std::size_t size = std::size_t(d) + 1;
  fPoly.assign(size, 0.0);
  fPolyQuotient.assign(size, 0.0);
  fShiftPoly.assign(size, 0.0);
  fShiftQuotient.assign(size, 0.0);
  fShiftSaved.assign(size, 0.0);
  std::vector<double> sk(size, 0.0);  // K after stage one
  std::vector<double> pt(size, 0.0);  // moduli of P
  // P and K are references to members, so the helpers called below read and rewrite these same
  // arrays.
  std::vector<double>& P = fPoly;
  std::vector<double>& K = fShiftPoly;
  for (int i = 0; i <= n; ++i) P[i] = cf[i];

  // Start direction at -45 degrees; the first rotation makes it 49. It is kept across deflations,
  // so a later factor continues from the last angle used.
  double xx = 0.7071067811865476;
  double yy = -0.7071067811865476;

  for (;;) {
    n = fDegree;
    // Degrees 1 and 2 are solved directly. The iterations below therefore run with n >= 3, which
    // the accesses to K[1] and K[n - 2] in the helpers rely on.
    if (n == 1) {
      zeror[d - 1] = -P[1] / P[0];
      zeroi[d - 1] = 0.0;
      fDegree = 0;
      return d;
    }
    if (n == 2) {
      Quadratic(P[0], P[1], P[2], &zeror[d - 2], &zeroi[d - 2], &zeror[d - 1], &zeroi[d - 1]);
      fDegree = 0;
      return d;
    }

    // Scale by a power of two when the coefficients are very small, or large
    // enough to risk overflow in the iterations. The zeros are unchanged.
    double max = 0.0;
    double min = infin;
    for (int i = 0; i <= n; ++i) {
      const double x = std::fabs(P[i]);
      if (x > max) max = x;
      if (x != 0.0 && x < min) min = x;
    }
    double sc = lo / min;
    if ((sc > 1.0 && infin / sc >= max) || (sc <= 1.0 && max >= 10.0)) {
      // lo / min can underflow to 0, whose logarithm is infinite and cannot be converted to int.
      if (sc == 0.0) sc = smalno;
      int l = int(std::log(sc) / std::log(2.0) + 0.5);
      double factor = std::pow(base, l);
      // Rounding sc up to a power of two must not carry max past infin.
      if (factor > 1.0 && max > infin / factor) factor = std::pow(base, l - 1);
      if (factor != 1.0) {
        for (int i = 0; i <= n; ++i) P[i] *= factor;
      }
    }

    // Lower bound of the zero moduli: the positive root of
    // |P[0]| x^n + ... + |P[n-1]| x - |P[n]|, from the geometric mean or the
    // Newton step at 0, chopped by tenths and refined by Newton.
    for (int i = 0; i <= n; ++i) pt[i] = std::fabs(P[i]);
    pt[n] = -pt[n];
    // This is the geometric mean of the zero moduli, which the smallest modulus cannot exceed.
    // pt[n] was negated above, so the sign is turned back for the logarithm.
    double x = std::exp((std::log(-pt[n]) - std::log(pt[0])) / n);
    if (pt[n - 1] != 0.0) {
      const double xm = -pt[n] / pt[n - 1];
      if (x > xm) x = xm;
    }
    // The start lies at or above the positive root, and the loop stops once a tenth of x falls on
    // or below it, so Newton comes down from the right. For coefficients 1, -6, 11, -6 the start
    // is min(1.817, 0.545), and the result is about 0.435, below the smallest zero 1.
    for (;;) {
      const double xm = x * 0.1;
      double f = pt[0];
      for (int i = 1; i <= n; ++i) f = f * xm + pt[i];
      if (f <= 0.0) break;
      x = xm;
    }
    double dx = x;
    // Half a percent is enough because the bound just sets the radius of the shifts.
    while (std::fabs(dx / x) > 0.005) {
      double f = pt[0];
      double df = f;
      for (int i = 1; i < n; ++i) {
        f = f * x + pt[i];
        df = df * x + f;
      }
      f = f * x + pt[n];
      dx = f / df;
      x -= dx;
    }
    const double bnd = x;

    // Stage one: K = P' / n, then five unshifted steps.
    for (int i = 1; i < n; ++i) K[i] = double(n - i) * P[i] / double(n);
    K[0] = P[0];
    const double pa = P[n];
    const double pb = P[n - 1];
    bool zerok = (K[n - 1] == 0.0);
    for (int step = 0; step < 5; ++step) {
      if (zerok) {
        // The constant term of K counts as zero, so moving the coefficients down one place divides
        // K by x and avoids a division by K[n - 1].
        for (int j = n - 1; j >= 1; --j) K[j] = K[j - 1];
        K[0] = 0.0;
        zerok = (K[n - 1] == 0.0);
      } else {
        // t makes the constant term of t * K + P vanish; the sum is then divided by x, which
        // strengthens the share of the smallest zeros in K.
        const double t = -pa / K[n - 1];
        for (int j = n - 1; j >= 1; --j) K[j] = t * K[j - 1] + P[j];
        K[0] = P[0];
        // K[n - 1] is a sum containing pb. If it is tiny beside pb, it is mostly rounding error
        // and must not become the next divisor.
        zerok = (std::fabs(pb) * eta * 10.0 >= std::fabs(K[n - 1]));
      }
    }
    // Kept so that each failed shift can restart from the same K.
    for (int i = 0; i < n; ++i) sk[i] = K[i];

    // Stage two and three with up to 20 shifts rotated on the circle |s| = bnd.
    bool found = false;
    for (int attempt = 1; attempt <= 20; ++attempt) {
      const double xxx = cs * xx - sn * yy;
      yy = sn * xx + cs * yy;
      xx = xxx;
      fShiftReal = bnd * xx;
      fFactorU = -2.0 * fShiftReal;
      fFactorV = bnd;

      int nz = 0;
      // The step limit grows with the attempts, from 20 at the first to 400 at the last.
      ComputeFixedShiftPolynomial(20 * attempt, &nz);
      if (nz > 0) {
        const int j = d - n;
        zeror[j] = fRoot1Re;
        zeroi[j] = fRoot1Im;
        fDegree = n - nz;
        // The successful iteration ended with a division by the accepted factor, so fPolyQuotient
        // already holds the deflated polynomial of degree n - nz.
        for (int i = 0; i <= n - nz; ++i) P[i] = fPolyQuotient[i];
        if (nz == 2) {
          zeror[j + 1] = fRoot2Re;
          zeroi[j + 1] = fRoot2Im;
        }
        found = true;
        break;
      }
      for (int i = 0; i < n; ++i) K[i] = sk[i];
    }
    if (!found) return d - fDegree;
  }
}

// Runs up to l2 steps with the factor held fixed and watches two estimates: ss for a real zero and
// vv for the constant term of a quadratic factor. On success nz is 1 or 2 and the zeros are in
// fRoot1 and fRoot2; otherwise it stays 0.
void KxJTPolynomialSolver::ComputeFixedShiftPolynomial(int l2, int* nz) {
  const int n = fDegree;
  std::vector<double>& K = fShiftPoly;
  std::vector<double>& S = fShiftSaved;
  *nz = 0;
  double betav = 0.25;
  double betas = 0.25;
  double oss = fShiftReal;
  double ovv = fFactorV;
  double otv = 0.0;
  double ots = 0.0;
  int type = 0;
  QuadraticSyntheticDivision(n, &fFactorU, &fFactorV, fPoly, fPolyQuotient, &fPolyTailLast,
                             &fPolyTailPrev);
  ComputeScalarFactors(&type);

  for (int j = 0; j < l2; ++j) {
    double ui = 0.0;
    double vi = 0.0;
    ComputeNextPolynomial(&type);
    ComputeScalarFactors(&type);
    ComputeNewEstimate(type, &ui, &vi);
    const double vv = vi;
    const double ss = (K[n - 1] != 0.0) ? -fPoly[n] / K[n - 1] : 0.0;
    double tv = 1.0;
    double ts = 1.0;
    // The first step has no earlier estimate to compare with, and type 3 yields no quadratic
    // estimate.
    if (j != 0 && type != 3) {
      tv = (vv != 0.0) ? std::fabs((vv - ovv) / vv) : 1.0;
      ts = (ss != 0.0) ? std::fabs((ss - oss) / ss) : 1.0;
      // Products of the last two changes while they decrease.
      const double tvv = (tv < otv) ? tv * otv : 1.0;
      const double tss = (ts < ots) ? ts * ots : 1.0;
      const bool vpass = (tvv < betav);
      const bool spass = (tss < betas);
      if (vpass || spass) {
        // The iterations overwrite the factor and K, so both are saved for resuming the fixed
        // shifts if they fail.
        const double svu = fFactorU;
        const double svv = fFactorV;
        for (int i = 0; i < n; ++i) S[i] = K[i];
        double s = ss;
        bool vtry = false;
        bool stry = false;
        enum class Next { kQuadratic, kLinear, kRestore, kDone };
        // The estimate that converges faster is tried first.
        Next next = ((spass && !vpass) || tss < tvv) ? Next::kLinear : Next::kQuadratic;
        // The loop ends because the linear iteration runs at most once, guarded by stry, and
        // kRestore returns to the quadratic one just while vtry is unset.
        while (next != Next::kDone) {
          switch (next) {
            case Next::kQuadratic:
              QuadraticPolynomialIteration(&ui, &vi, nz);
              if (*nz > 0) return;
              vtry = true;
              // A failed try tightens the limit, here from 0.25 to 0.0625, so the next try needs
              // clearly better convergence.
              betav *= 0.25;
              if (stry || !spass) {
                next = Next::kRestore;
              } else {
                for (int i = 0; i < n; ++i) K[i] = S[i];
                next = Next::kLinear;
              }
              break;
            case Next::kLinear: {
              int flag = 0;
              RealPolynomialIteration(&s, nz, &flag);
              if (*nz > 0) return;
              stry = true;
              betas *= 0.25;
              if (flag == 0) {
                next = Next::kRestore;
              } else {
                // A stalled real iteration hints at a double zero: try (x - s)^2.
                ui = -2.0 * s;
                vi = s * s;
                next = Next::kQuadratic;
              }
              break;
            }
            case Next::kRestore:
              fFactorU = svu;
              fFactorV = svv;
              for (int i = 0; i < n; ++i) K[i] = S[i];
              if (vpass && !vtry) {
                next = Next::kQuadratic;
              } else {
                // The quotient, tails and scalar terms still belong to the failed iteration and
                // must be rebuilt for the restored factor and K before the next step.
                QuadraticSyntheticDivision(n, &fFactorU, &fFactorV, fPoly, fPolyQuotient,
                                           &fPolyTailLast, &fPolyTailPrev);
                ComputeScalarFactors(&type);
                next = Next::kDone;
              }
              break;
            case Next::kDone:
              break;
          }
        }
      }
    }
    ovv = vv;
    oss = ss;
    otv = tv;
    ots = ts;
  }
}

// Refines x^2 + u x + v with a shift that changes at each step. It leaves nz = 0 when the factor
// is unsuitable, no new estimate exists or the steps run out.
void KxJTPolynomialSolver::QuadraticPolynomialIteration(double* uu, double* vv, int* nz) {
  const int n = fDegree;
  const std::vector<double>& Q = fPolyQuotient;
  *nz = 0;
  bool tried = false;
  int j = 0;
  double relstp = 0.0;
  double omp = 0.0;
  int type = 0;
  fFactorU = *uu;
  fFactorV = *vv;

  for (;;) {
    Quadratic(1.0, fFactorU, fFactorV, &fRoot1Re, &fRoot1Im, &fRoot2Re, &fRoot2Im);
    // Real zeros of clearly different magnitude: not a factor to iterate on.
    if (std::fabs(std::fabs(fRoot1Re) - std::fabs(fRoot2Re)) > 0.01 * std::fabs(fRoot2Re)) return;

    QuadraticSyntheticDivision(n, &fFactorU, &fFactorV, fPoly, fPolyQuotient, &fPolyTailLast,
                               &fPolyTailPrev);
    const double alpha = fPolyTailLast;
    const double beta = fPolyTailPrev;
    // The remainder is beta * (x + u) + alpha. At a complex zero of the factor u is -2 * fRoot1Re,
    // so this sums the sizes of the real and imaginary parts of P there.
    const double mp = std::fabs(alpha - fRoot1Re * beta) + std::fabs(fRoot1Im * beta);

    // Rounding-error bound of the evaluation.
    const double zm = std::sqrt(std::fabs(fFactorV));
    double ee = 2.0 * std::fabs(Q[0]);
    const double t = -fRoot1Re * beta;
    for (int i = 1; i < n; ++i) ee = ee * zm + std::fabs(Q[i]);
    ee = ee * zm + std::fabs(alpha + t);
    // Below this level P cannot be told from rounding error, so further steps gain nothing.
    if (mp <= 20.0 * ((4.0 * are + 5.0 * mre) * ee -
                      (5.0 * mre + 2.0 * are) * (std::fabs(alpha + t) + zm * std::fabs(beta)) +
                      2.0 * are * std::fabs(t))) {
      *nz = 2;
      return;
    }

    ++j;
    if (j > 20) return;
    if (j >= 2 && relstp <= 0.01 && omp <= mp && !tried) {
      // Stalled: perturb the factor and take five more fixed-shift steps.
      const double r = std::sqrt(relstp > eta ? relstp : eta);
      fFactorU -= fFactorU * r;
      fFactorV += fFactorV * r;
      QuadraticSyntheticDivision(n, &fFactorU, &fFactorV, fPoly, fPolyQuotient, &fPolyTailLast,
                                 &fPolyTailPrev);
      for (int i = 0; i < 5; ++i) {
        ComputeScalarFactors(&type);
        ComputeNextPolynomial(&type);
      }
      // One perturbation is allowed per call; resetting j grants a fresh set of steps after it.
      tried = true;
      j = 0;
    }
    omp = mp;

    double ui = 0.0;
    double vi = 0.0;
    ComputeScalarFactors(&type);
    ComputeNextPolynomial(&type);
    // Needed a second time because ComputeNextPolynomial has changed K and may have divided the
    // weights in place.
    ComputeScalarFactors(&type);
    ComputeNewEstimate(type, &ui, &vi);
    // Zero is how ComputeNewEstimate reports that it has no estimate, and it would also be the
    // divisor in the next line.
    if (vi == 0.0) return;
    relstp = std::fabs((vi - fFactorV) / vi);
    fFactorU = ui;
    fFactorV = vi;
  }
}

// Refines a real zero from the start value in sss, for at most ten steps. When it stalls near a
// cluster it sets iflag and hands the current point back through sss, from which the caller builds
// a quadratic factor.
void KxJTPolynomialSolver::RealPolynomialIteration(double* sss, int* nz, int* iflag) {
  const int n = fDegree;
  const std::vector<double>& P = fPoly;
  std::vector<double>& Q = fPolyQuotient;
  std::vector<double>& K = fShiftPoly;
  std::vector<double>& R = fShiftQuotient;
  *nz = 0;
  *iflag = 0;
  int j = 0;
  double t = 0.0;
  double omp = 0.0;
  double s = *sss;

  for (;;) {
    // P(s) by Horner, keeping the partial values: Q[0 ... n-1] is P / (x - s).
    Q[0] = P[0];
    for (int i = 1; i <= n; ++i) Q[i] = Q[i - 1] * s + P[i];
    const double pv = Q[n];
    const double mp = std::fabs(pv);

    // Rounding-error bound of the evaluation.
    double ee = (mre / (are + mre)) * std::fabs(Q[0]);
    for (int i = 1; i <= n; ++i) ee = ee * std::fabs(s) + std::fabs(Q[i]);
    if (mp <= 20.0 * ((are + mre) * ee - mre * mp)) {
      *nz = 1;
      fRoot1Re = s;
      fRoot1Im = 0.0;
      return;
    }

    ++j;
    if (j == 11) return;
    // s already includes the last step t, so s - t is the previous point.
    if (j >= 2 && std::fabs(t) <= 0.001 * std::fabs(s - t) && omp <= mp) {
      // Tiny step without decrease of |P(s)|: a cluster of zeros near s.
      *iflag = 1;
      *sss = s;
      return;
    }
    omp = mp;

    // K(s), keeping the partial values, and the next K.
    R[0] = K[0];
    for (int i = 1; i < n; ++i) R[i] = R[i - 1] * s + K[i];
    double kv = R[n - 1];
    // K(s) is practically zero, so dividing by it would blow up; K is replaced by its own quotient
    // by x - s instead.
    if (std::fabs(kv) <= std::fabs(K[n - 1]) * 10.0 * eta) {
      K[0] = 0.0;
      for (int i = 1; i < n; ++i) K[i] = R[i - 1];
    } else {
      // tau * K + P vanishes at s, and the new K is that sum divided by x - s, put together from
      // the two quotients R and Q.
      const double tau = -pv / kv;
      K[0] = Q[0];
      for (int i = 1; i < n; ++i) K[i] = tau * R[i - 1] + Q[i];
    }
    kv = K[0];
    for (int i = 1; i < n; ++i) kv = kv * s + K[i];
    // A step of 0 keeps s in place when the new K(s) is negligible; the stall test above can then
    // pick it up.
    t = (std::fabs(kv) > std::fabs(10.0 * K[n - 1] * eta)) ? -pv / kv : 0.0;
    s += t;
  }
}

// Divides K by the current quadratic and derives the terms for the next K and the next factor. It
// expects fPolyTailLast and fPolyTailPrev to belong to the same u and v.
void KxJTPolynomialSolver::ComputeScalarFactors(int* type) {
  const int n = fDegree;
  const std::vector<double>& K = fShiftPoly;
  QuadraticSyntheticDivision(n - 1, &fFactorU, &fFactorV, fShiftPoly, fShiftQuotient,
                             &fShiftTailLast, &fShiftTailPrev);
  const double u = fFactorU;
  const double v = fFactorV;
  const double alpha = fPolyTailLast;
  const double beta = fPolyTailPrev;
  const double gamma = fShiftTailLast;
  const double delta = fShiftTailPrev;
  // Both remainder terms of K are negligible, so the quadratic nearly divides K and no ratio may
  // be formed from them.
  if (std::fabs(K[n - 1] * 100.0 * eta) >= std::fabs(gamma) &&
      std::fabs(eta * (100.0 * K[n - 2])) >= std::fabs(delta)) {
    *type = 3;
    return;
  }
  // Dividing by the larger tail keeps fTerm2 within -1 to 1. The two cases give the same three
  // results except for a common factor, 1 / gamma or 1 / delta.
  if (std::fabs(gamma) > std::fabs(delta)) {
    *type = 1;
    fTerm1 = alpha / gamma;
    fTerm2 = delta / gamma;
    fTerm3 = u * fTerm1;
    fTerm4 = v * beta;
    fNextWeightR = alpha * fTerm1 + (fTerm4 / gamma + fTerm3) * beta;
    fNextNorm = beta - alpha * (delta / gamma);
    fNextWeightQ = alpha + fTerm3 * delta + fTerm4 * fTerm2;
  } else {
    *type = 2;
    fTerm1 = alpha / delta;
    fTerm2 = gamma / delta;
    fTerm3 = u * beta;
    fTerm4 = v * beta;
    fNextWeightR = (alpha + fTerm3) * fTerm1 + fTerm4 * (beta / delta);
    fNextNorm = beta * fTerm2 - alpha;
    fNextWeightQ = (fTerm2 + u) * alpha + fTerm4;
  }
}

void KxJTPolynomialSolver::ComputeNextPolynomial(int* type) {
  const int n = fDegree;
  std::vector<double>& K = fShiftPoly;
  const std::vector<double>& Q = fPolyQuotient;
  const std::vector<double>& R = fShiftQuotient;
  if (*type == 3) {
    K[0] = 0.0;
    K[1] = 0.0;
    // The quotient of K by the quadratic, moved two places to keep the array length n.
    for (int i = 2; i < n; ++i) K[i] = R[i - 2];
    return;
  }
  // The term of fNextNorm that stands without a ratio, used as the scale for judging whether the
  // difference has cancelled.
  const double w = (*type == 1) ? fPolyTailPrev : fPolyTailLast;
  if (std::fabs(w) * eta * 10.0 >= std::fabs(fNextNorm)) {
    // m1 negligible.
    K[0] = 0.0;
    K[1] = -fNextWeightQ * Q[0];
    for (int i = 2; i < n; ++i) K[i] = fNextWeightR * R[i - 2] - fNextWeightQ * Q[i - 1];
    return;
  }
  // The division cancels the common factor of types 1 and 2. It changes the members themselves, so
  // ComputeScalarFactors must run again before they are used elsewhere.
  fNextWeightQ /= fNextNorm;
  fNextWeightR /= fNextNorm;
  K[0] = Q[0];
  K[1] = Q[1] - fNextWeightQ * Q[0];
  for (int i = 2; i < n; ++i) K[i] = fNextWeightR * R[i - 2] - fNextWeightQ * Q[i - 1] + Q[i];
}

// Computes new u and v from the current K without changing any member. A result of 0, 0 means no
// estimate, for type 3 or a vanishing denominator.
void KxJTPolynomialSolver::ComputeNewEstimate(int type, double* uu, double* vv) {
  if (type == 3) {
    *uu = 0.0;
    *vv = 0.0;
    return;
  }
  const int n = fDegree;
  const std::vector<double>& P = fPoly;
  const std::vector<double>& K = fShiftPoly;
  const double u = fFactorU;
  const double v = fFactorV;
  const double alpha = fPolyTailLast;
  const double beta = fPolyTailPrev;
  const double gamma = fShiftTailLast;
  const double delta = fShiftTailPrev;
  double a4 = 0.0;
  double a5 = 0.0;
  if (type == 2) {
    a4 = (alpha + fTerm3) * fTerm2 + fTerm4;
    a5 = (fTerm2 + u) * gamma + v * delta;
  } else {
    a4 = alpha + u * beta + fTerm4 * fTerm2;
    a5 = gamma + (u + v * fTerm2) * delta;
  }
  // b1 and b2 are chosen so that K + b1 * P + b2 * x * P has no constant and no linear term.
  const double b1 = -K[n - 1] / P[n];
  const double b2 = -(K[n - 2] + b1 * P[n - 1]) / P[n];
  const double c1 = v * b2 * fNextNorm;
  const double c2 = b1 * fNextWeightQ;
  const double c3 = b1 * b1 * fNextWeightR;
  const double c4 = c1 - c2 - c3;
  const double dd = a5 + b1 * a4 - c4;
  if (dd == 0.0) {
    *uu = 0.0;
    *vv = 0.0;
    return;
  }
  *uu = u - (u * (c3 + c2) + v * (b1 * fNextNorm + b2 * fNextWeightQ)) / dd;
  *vv = v * (1.0 + c4 / dd);
}

// Divides p, of degree nn >= 1, by x^2 + u x + v. The quotient is in q[0 ... nn-2] and the
// remainder is b * (x + u) + a. For 1, -6, 11, -6 with u = -3, v = 2, q becomes 1, -3, 0, 0:
// quotient x - 3 and no remainder.
void KxJTPolynomialSolver::QuadraticSyntheticDivision(int nn, double* u, double* v,
                                                      std::vector<double>& p,
                                                      std::vector<double>& q, double* a,
                                                      double* b) {
  *b = q[0] = p[0];
  *a = q[1] = p[1] - *b * *u;
  for (int i = 2; i <= nn; ++i) {
    const double c = p[i] - *a * *u - *b * *v;
    q[i] = c;
    *b = *a;
    *a = c;
  }
}

// Solves a x^2 + b1 x + c = 0. Real zeros come back with the smaller modulus in sr and the larger
// in lr; a complex pair shares its real part. With a = 0 the single zero goes to sr and the rest
// are 0.
void KxJTPolynomialSolver::Quadratic(double a, double b1, double c, double* sr, double* si,
                                     double* lr, double* li) {
  if (a == 0.0) {
    *sr = (b1 != 0.0) ? -c / b1 : 0.0;
    *si = 0.0;
    *lr = 0.0;
    *li = 0.0;
    return;
  }
  if (c == 0.0) {
    *sr = 0.0;
    *si = 0.0;
    *lr = -b1 / a;
    *li = 0.0;
    return;
  }
  // The discriminant is formed as (b/2)^2 - ac scaled by the larger of |b/2|
  // and sqrt|c|, so that neither overflows nor cancels.
  const double b = b1 * 0.5;
  double e = 0.0;
  double d = 0.0;
  if (std::fabs(b) < std::fabs(c)) {
    e = (c >= 0.0) ? a : -a;
    e = b * (b / std::fabs(c)) - e;
    d = std::sqrt(std::fabs(e)) * std::sqrt(std::fabs(c));
  } else {
    e = 1.0 - (a / b) * (c / b);
    d = std::sqrt(std::fabs(e)) * std::fabs(b);
  }
  // For 1, 2, 5: b = 1, e = 1/5 - 1 = -0.8 and d = 2, which gives the pair -1 + 2i and -1 - 2i.
  if (e < 0.0) {
    *sr = -b / a;
    *lr = *sr;
    *si = std::fabs(d / a);
    *li = -*si;
    return;
  }
  // d gets the sign of -b, so the larger zero is formed without cancellation and the smaller
  // follows from the product c / a. For 1, -3, 2: d = 0.5, lr = 2, sr = 1.
  if (b >= 0.0) d = -d;
  *lr = (-b + d) / a;
  *sr = (*lr != 0.0) ? (c / *lr) / a : 0.0;
  *si = 0.0;
  *li = 0.0;
}
