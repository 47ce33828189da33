#include "KxAdaptiveIntegration.hh"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "KxException.hh"
#include "KxIntegrationReport.hh"
#include "KxKronrod15.hh"

namespace {

const char* const kOrigin = "KxAdaptiveIntegration::Integrate()";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Non-negative nodes of each Kronrod rule on [-1, 1], descending, with their
// Kronrod weights; positions 1, 3, 5, ... are the Gauss nodes, whose Gauss
// weights follow. The last node is 0. From tools/gauss_kronrod.py; the 7/15
// pair is the one the weighted forms use (KxKronrod15.hh).
// 10-point Gauss, 21-point Kronrod.
const double kXk21[11] = {
    0.9956571630258081,
    0.9739065285171717,
    0.9301574913557082,
    0.8650633666889845,
    0.7808177265864169,
    0.6794095682990244,
    0.5627571346686047,
    0.4333953941292472,
    0.2943928627014602,
    0.14887433898163122,
    0.0,
};
const double kWk21[11] = {
    0.011694638867371874, 0.032558162307964725, 0.054755896574351995, 0.07503967481091996,
    0.0931254545836976,   0.10938715880229764,  0.12349197626206584,  0.13470921731147334,
    0.14277593857706009,  0.14773910490133849,  0.1494455540029169,
};
const double kWg10[5] = {
    0.06667134430868814, 0.1494513491505806,  0.21908636251598204,
    0.26926671930999635, 0.29552422471475287,
};
// 15-point Gauss, 31-point Kronrod.
const double kXk31[16] = {
    0.9980022986933971,  0.9879925180204854,  0.9677390756791391, 0.937273392400706,
    0.8972645323440819,  0.8482065834104272,  0.790418501442466,  0.7244177313601701,
    0.650996741297417,   0.5709721726085388,  0.4850818636402397, 0.3941513470775634,
    0.29918000715316884, 0.20119409399743451, 0.1011420669187175, 0.0,
};
const double kWk31[16] = {
    0.005377479872923349, 0.015007947329316122, 0.02546084732671532, 0.03534636079137585,
    0.04458975132476488,  0.05348152469092809,  0.06200956780067064, 0.06985412131872826,
    0.07684968075772038,  0.08308050282313302,  0.08856444305621176, 0.09312659817082532,
    0.09664272698362368,  0.09917359872179196,  0.10076984552387559, 0.10133000701479154,
};
const double kWg15[8] = {
    0.03075324199611727, 0.07036604748810812, 0.10715922046717194, 0.13957067792615432,
    0.16626920581699392, 0.1861610000155622,  0.19843148532711158, 0.2025782419255613,
};

// 20-point Gauss, 41-point Kronrod.
const double kXk41[21] = {
    0.9988590315882777,  0.9931285991850949,  0.9815078774502503,
    0.9639719272779138,  0.9408226338317548,  0.912234428251326,
    0.878276811252282,   0.8391169718222188,  0.7950414288375512,
    0.7463319064601508,  0.6932376563347514,  0.636053680726515,
    0.5751404468197103,  0.5108670019508271,  0.4435931752387251,
    0.37370608871541955, 0.301627868114913,   0.22778585114164507,
    0.15260546524092267, 0.07652652113349734, 0.0,
};
const double kWk41[21] = {
    0.0030735837185205317, 0.008600269855642943, 0.014626169256971253, 0.020388373461266523,
    0.02588213360495116,   0.0312873067770328,   0.036600169758200796, 0.041668873327973685,
    0.04643482186749767,   0.05094457392372869,  0.05519510534828599,  0.05911140088063957,
    0.06265323755478117,   0.06583459713361842,  0.06864867292852161,  0.07105442355344407,
    0.07303069033278667,   0.07458287540049918,  0.07570449768455667,  0.07637786767208074,
    0.07660071191799965,
};
const double kWg20[10] = {
    0.017614007139152118, 0.04060142980038694, 0.06267204833410907, 0.08327674157670475,
    0.10193011981724044,  0.11819453196151841, 0.13168863844917664, 0.14209610931838204,
    0.14917298647260374,  0.15275338713072584,
};
// 25-point Gauss, 51-point Kronrod.
const double kXk51[26] = {
    0.9992621049926098,  0.9955569697904981,
    0.9880357945340772,  0.9766639214595175,
    0.9616149864258425,  0.9429745712289743,
    0.9207471152817016,  0.8949919978782753,
    0.8658470652932756,  0.833442628760834,
    0.7978737979985001,  0.7592592630373576,
    0.7177664068130843,  0.6735663684734684,
    0.6268100990103174,  0.577662930241223,
    0.5263252843347191,  0.473002731445715,
    0.4178853821930377,  0.36117230580938786,
    0.30308953893110785, 0.24386688372098844,
    0.1837189394210489,  0.1228646926107104,
    0.06154448300568508, 0.0,
};
const double kWk51[26] = {
    0.001987383892330316, 0.005561932135356714, 0.009473973386174152, 0.013236229195571676,
    0.0168478177091283,   0.020435371145882834, 0.024009945606953215, 0.02747531758785174,
    0.030792300167387487, 0.034002130274329335, 0.03711627148341554,  0.04008382550403238,
    0.04287284502017005,  0.04550291304992179,  0.04798253713883671,  0.05027767908071567,
    0.05236288580640747,  0.05425112988854549,  0.055950811220412316, 0.057437116361567835,
    0.058689680022394206, 0.05972034032417406,  0.06053945537604586,  0.061128509717053046,
    0.061471189871425316, 0.061580818067832936,
};
const double kWg25[13] = {
    0.011393798501026288, 0.026354986615032137, 0.040939156701306316, 0.054904695975835194,
    0.06803833381235691,  0.08014070033500102,  0.09102826198296365,  0.10053594906705064,
    0.10851962447426365,  0.11485825914571164,  0.11945576353578477,  0.12224244299031004,
    0.12317605372671545,
};
// 30-point Gauss, 61-point Kronrod.
const double kXk61[31] = {
    0.9994844100504906,
    0.9968934840746495,
    0.9916309968704046,
    0.9836681232797472,
    0.9731163225011262,
    0.9600218649683075,
    0.94437444474856,
    0.9262000474292743,
    0.9055733076999078,
    0.8825605357920527,
    0.8572052335460612,
    0.8295657623827684,
    0.799727835821839,
    0.7677774321048262,
    0.7337900624532268,
    0.6978504947933158,
    0.6600610641266269,
    0.6205261829892429,
    0.5793452358263617,
    0.5366241481420199,
    0.49248046786177857,
    0.44703376953808915,
    0.4004012548303944,
    0.3527047255308781,
    0.30407320227362505,
    0.25463692616788985,
    0.20452511668230988,
    0.15386991360858354,
    0.10280693796673702,
    0.0514718425553177,
    0.0,
};
const double kWk61[31] = {
    0.0013890136986770077, 0.003890461127099884, 0.0066307039159312926, 0.009273279659517764,
    0.011823015253496341,  0.014369729507045804, 0.01692088918905327,   0.019414141193942382,
    0.021828035821609193,  0.0241911620780806,   0.0265099548823331,    0.02875404876504129,
    0.030907257562387762,  0.03298144705748372,  0.034979338028060025,  0.03688236465182123,
    0.038678945624727595,  0.040374538951535956, 0.041969810215164244,  0.04345253970135607,
    0.04481480013316266,   0.04605923827100699,  0.04718554656929915,   0.04818586175708713,
    0.04905543455502978,   0.04979568342707421,  0.05040592140278235,   0.05088179589874961,
    0.051221547849258774,  0.05142612853745902,  0.05149472942945157,
};
const double kWg30[15] = {
    0.007968192496166605, 0.01846646831109096,  0.02878470788332337, 0.03879919256962705,
    0.04840267283059405,  0.057493156217619065, 0.06597422988218049, 0.0737559747377052,
    0.08075589522942021,  0.08689978720108298,  0.09212252223778612, 0.09636873717464425,
    0.09959342058679527,  0.1017623897484055,   0.10285265289355884,
};

struct Rule {
  const double* xk;
  const double* wk;
  const double* wg;
  int m;  // entries of xk: the centre and m - 1 symmetric pairs
};

Rule RuleOf(KxKronrodRule rule) {
  switch (rule) {
    case KxKronrodRule::GK21:
      return {kXk21, kWk21, kWg10, 11};
    case KxKronrodRule::GK31:
      return {kXk31, kWk31, kWg15, 16};
    case KxKronrodRule::GK41:
      return {kXk41, kWk41, kWg20, 21};
    case KxKronrodRule::GK51:
      return {kXk51, kWk51, kWg25, 26};
    case KxKronrodRule::GK61:
      return {kXk61, kWk61, kWg30, 31};
    case KxKronrodRule::GK15:
      break;
  }
  const KxKronrod15Pair gk15 = KxKronrod15();
  return {gk15.xk, gk15.wk, gk15.wg, 8};
}

// Most non-negative nodes of a rule (30-point Gauss, 61-point Kronrod).
constexpr int kMaxNodes = 31;

int Points(const Rule& r) {
  return 2 * r.m - 1;
}

// The outermost samples of a piece and the slopes between each and its
// inner neighbour: what the rule saw next to the unsampled ends.
struct Edges {
  double left, right;
  double leftSlope, rightSlope;  // |df/dx|
};

struct Estimate {
  double value;
  double error;
  double resasc;  // integral of |f - mean| over the piece
  double resabs;  // integral of |f| over the piece
  double badAt;   // a node with a non-finite sample, or NaN
  bool finite;    // every sample finite, and the sums too
  Edges edges;
  double scale;  // the samples kept are the integrand's over scale
  double steep;  // node rounding of the sum, over eps (NodeRounding)
};

// The nodes of a rule on [-1, 1] in ascending order and the gaps between
// them, formed once per rule.
// Degrees in each band of Legendre coefficients that the slow-decay screen
// compares (fewer for 7/15, whose bands would overlap).
constexpr int kBand = 4;

struct Gaps {
  double u[2 * kMaxNodes - 1];
  double du[2 * kMaxNodes - 2];
  double wk[2 * kMaxNodes - 1];  // Kronrod weights, by node
  double wg[2 * kMaxNodes - 1];  // Gauss weights, by node (0 off the Gauss nodes)
  // Rows that give the Legendre coefficients c_k = (2k + 1)/2 sum_i w_i v_i
  // P_k(u_i) of the band degrees kmax ... kmax - band + 1 (high) and
  // kmax - lower ... kmax - lower - band + 1 (low), with kmax half the rule's
  // degree and lower (4 kmax + 5) / 11, a degree ratio of about 1.6.
  double high[kBand][2 * kMaxNodes - 1];
  double low[kBand][2 * kMaxNodes - 1];
  int band;  // degrees in each band
};

// Fills the Legendre rows of g for the rule q, by the three-term recurrence.
void LegendreRows(const Rule& q, Gaps& g) {
  const int n = Points(q);
  const int kmax = (3 * (q.m - 1) + 1) / 2;
  const int lower = (4 * kmax + 5) / 11;
  g.band = std::max(2, std::min(kBand, lower));
  int degrees[2 * kBand];
  double* rows[2 * kBand];
  for (int j = 0; j < g.band; ++j) {
    degrees[j] = kmax - j;
    degrees[g.band + j] = kmax - lower - j;
    rows[j] = g.high[j];
    rows[g.band + j] = g.low[j];
  }
  for (int i = 0; i < n; ++i) {
    const double x = g.u[i];
    double p0 = 1.0, p1 = x;  // P_{k-1}, P_k
    for (int k = 1; k <= kmax; ++k) {
      for (int r = 0; r < 2 * g.band; ++r)
        if (degrees[r] == k) rows[r][i] = 0.5 * (2 * k + 1) * g.wk[i] * p1;
      const double p2 = ((2 * k + 1) * x * p1 - k * p0) / (k + 1);
      p0 = p1;
      p1 = p2;
    }
  }
}

const Gaps& GapsOf(const Rule& r) {
  static const auto table = [] {
    std::vector<Gaps> all(kMaxNodes + 1);
    for (KxKronrodRule k : {KxKronrodRule::GK15, KxKronrodRule::GK21, KxKronrodRule::GK31,
                            KxKronrodRule::GK41, KxKronrodRule::GK51, KxKronrodRule::GK61}) {
      const Rule q = RuleOf(k);
      Gaps& g = all[size_t(q.m)];
      const int n = Points(q);
      for (int j = 0; j < q.m - 1; ++j) {
        g.u[j] = -q.xk[j];
        g.u[n - 1 - j] = q.xk[j];
      }
      g.u[q.m - 1] = 0.0;
      for (int i = 0; i + 1 < n; ++i) g.du[i] = g.u[i + 1] - g.u[i];
      for (int j = 0; j < q.m; ++j) {
        const double wg = (j & 1) ? q.wg[j / 2] : 0.0;
        g.wk[j] = g.wk[n - 1 - j] = q.wk[j];
        g.wg[j] = g.wg[n - 1 - j] = wg;
      }
      LegendreRows(q, g);
    }
    return all;
  }();
  return table[size_t(r.m)];
}

// Error per unit half-width of the samples v (in node order) if their
// Legendre coefficients decay slowly, else 0. The coefficients (Gaps) with
// the Kronrod weights are exact up to half the rule's degree, k <= kmax. A
// singularity or kink inside the piece (|x - c|^p, log|x - c|) makes them
// decay algebraically; then K and G may agree by accident (both miss the
// same part of the feature), and the Kronrod error is of the order of the
// last coefficients, far above the power of |K - G| that the piece error
// takes for smooth samples. Slow: the largest coefficient of the top band of
// degrees not below 0.2 times the largest of the band at 1/1.6 of their
// degree, and above rounding. A kink |x - c|^p decays as k^-(p + 3/2), so by
// about 1.6^-(p + 3/2) over that span, 0.2 for p up to 2. Single
// coefficients swing with the place of c (a factor of ten between
// neighbouring degrees with the larger pairs), so bands of four degrees are
// compared, not pairs. The error is then the larger of |K - G| and twice the
// last two coefficients.
double UnresolvedError(const Gaps& g, int n, const double* v) {
  double c[2 * kBand] = {};
  double big = 0.0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < g.band; ++j) {
      c[j] += g.high[j][i] * v[i];
      c[g.band + j] += g.low[j][i] * v[i];
    }
    big = std::max(big, std::fabs(v[i]));
  }
  double high = 0.0, low = 0.0;
  for (int j = 0; j < g.band; ++j) {
    high = std::max(high, std::fabs(c[j]));
    low = std::max(low, std::fabs(c[g.band + j]));
  }
  const double noise = 64.0 * DBL_EPSILON * big;
  if (!(high > noise && high > 0.2 * low)) return 0.0;
  double k = 0.0, gs = 0.0;
  for (int i = 0; i < n; ++i) {
    k += g.wk[i] * v[i];
    gs += g.wg[i] * v[i];
  }
  return std::max(std::fabs(k - gs), 2.0 * (std::fabs(c[0]) + std::fabs(c[1])));
}

// Area, per unit half-width, that a cusp or spike between two nodes may hide:
// the samples rise into gap i from the left and fall out of it to the right,
// each side at least twice as steeply as the gap beyond it (convex on both
// sides, as |x - c|^p with p < 1 or log|x - c| is, and as no resolved
// maximum is). Its height is unknown; the rise of the two gaps beside it
// times the width of the three is counted. dv holds the differences of the
// samples v across the gaps, d their magnitudes; only where dv changes sign
// across gap i are the slopes formed.
double HiddenCusps(const double* v, const double* dv, const double* d, const Gaps& g, int n) {
  double hidden = 0.0;
  for (int i = 2; i + 3 < n; ++i) {
    if (!((dv[i - 1] > 0.0 && dv[i + 1] < 0.0) || (dv[i - 1] < 0.0 && dv[i + 1] > 0.0))) continue;
    const double s2 = dv[i - 2] / g.du[i - 2], s1 = dv[i - 1] / g.du[i - 1];
    const double t1 = dv[i + 1] / g.du[i + 1], t2 = dv[i + 2] / g.du[i + 2];
    const bool up =
        s1 > 0.0 && s2 >= 0.0 && s1 > 2.0 * s2 && t1 < 0.0 && t2 <= 0.0 && t1 < 2.0 * t2;
    const bool down =
        s1 < 0.0 && s2 <= 0.0 && s1 < 2.0 * s2 && t1 > 0.0 && t2 >= 0.0 && t1 > 2.0 * t2;
    if (!up && !down) continue;
    const double noise = 64.0 * DBL_EPSILON * std::max(std::fabs(v[i]), std::fabs(v[i + 1]));
    const double rise = d[i - 1] + d[i + 1];
    if (rise > noise) hidden += rise * (g.u[i + 2] - g.u[i - 1]);
  }
  return hidden;
}

// HiddenCusps of the samples v (in node order); their variation (the sum of
// |differences|) is left in variation.
double CuspsAndVariation(const Gaps& g, int n, const double* v, double& variation) {
  double dv[2 * kMaxNodes - 2];
  double d[2 * kMaxNodes - 2];
  variation = 0.0;
  for (int i = 0; i + 1 < n; ++i) {
    dv[i] = v[i + 1] - v[i];
    d[i] = std::fabs(dv[i]);
    variation += d[i];
  }
  return HiddenCusps(v, dv, d, g, n);
}

// Area, per unit half-width, that steps between adjacent nodes may hide from
// both rules. A symmetric pair integrates the odd part of its samples to 0,
// so two steps at mirrored node gaps cancel in K and G alike. A gap whose
// difference is more than 4 times what the slopes of both neighbouring gaps
// predict holds a step somewhere inside: its place, and so up to
// |difference| times the gap of area, is unknown. A singular end is not
// flagged (its slopes grow monotonically towards the end gap).
// v holds the samples in the order of the nodes.
double HiddenSteps(const Gaps& g, int n, const double* v) {
  double d[2 * kMaxNodes - 2];
  for (int i = 0; i + 1 < n; ++i) d[i] = std::fabs(v[i + 1] - v[i]);
  double hidden = 0.0;
  for (int i = 1; i + 2 < n; ++i) {
    const double du = g.du[i];
    if (!(d[i] * g.du[i - 1] > 4.0 * d[i - 1] * du && d[i] * g.du[i + 1] > 4.0 * d[i + 1] * du))
      continue;
    const double noise = 64.0 * DBL_EPSILON * std::max(std::fabs(v[i]), std::fabs(v[i + 1]));
    if (d[i] > noise) hidden += d[i] * du;
  }
  return hidden;
}

// The Kronrod, Gauss and |f| sums of the samples at the centre (fc) and the
// pairs of nodes (f1 left, f2 right).
struct Sums {
  double resk, resg, resabs;
};

Sums SumSamples(const Rule& r, double fc, const double* f1, const double* f2) {
  const int m = r.m;
  // The centre is a Gauss node when the Gauss order is odd (m - 1 odd).
  const bool gaussCentre = ((m - 1) & 1) != 0;
  Sums s{r.wk[m - 1] * fc, gaussCentre ? r.wg[(m - 1) / 2] * fc : 0.0, 0.0};
  s.resabs = std::fabs(s.resk);
  for (int j = 0; j < m - 1; ++j) {
    const double v1 = f1[j], v2 = f2[j];
    s.resk += r.wk[j] * (v1 + v2);
    s.resabs += r.wk[j] * (std::fabs(v1) + std::fabs(v2));
    if (j & 1) s.resg += r.wg[j / 2] * (v1 + v2);
  }
  return s;
}

// Sums whose |f| sum is not finite (rare). Non-finite samples count as 0 and
// the first one's place is left in badAt; finite samples whose sums overflow
// are summed scaled by 1/16, and the scale is returned (else 1).
double Rescue(const Rule& r, double centre, double half, double& fc, double* f1, double* f2,
              Sums& s, double& badAt) {
  auto zero = [&badAt](double& v, double x) {
    if (std::isfinite(v)) return;
    v = 0.0;
    if (std::isnan(badAt)) badAt = x;
  };
  zero(fc, centre);
  for (int j = 0; j < r.m - 1; ++j) {
    const double dx = half * r.xk[j];
    zero(f1[j], centre - dx);
    zero(f2[j], centre + dx);
  }
  s = SumSamples(r, fc, f1, f2);
  if (!std::isnan(badAt) || std::isfinite(s.resabs)) return 1.0;
  fc *= 0.0625;
  for (int j = 0; j < r.m - 1; ++j) {
    f1[j] *= 0.0625;
    f2[j] *= 0.0625;
  }
  s = SumSamples(r, fc, f1, f2);
  return 16.0;
}

// Rounding of the sum, over eps, that the epsilon table sees as noise:
// where the integrand is steep at an outermost node x, the rounding of x (up
// to eps/2 |x|) changes its sample by eps/2 |x| |f'|. Only a node far from 0
// against the piece width counts: nearer 0 the rounding is relative to the
// distance to a singularity there and scales with the piece from level to
// level, which extrapolation removes. The slope known is the secant to the
// next node, which at a power-law end is about 5 times below the tangent at
// the node; 5 times it is taken. Formed once per piece.
double NodeRounding(const Rule& r, double centre, double half, const Edges& edges) {
  const double far = 16.0 * half;
  const double xl = std::fabs(centre - half * r.xk[0]);
  const double xr = std::fabs(centre + half * r.xk[0]);
  const double steep =
      0.5 * 5.0 * half * r.wk[0] *
      ((xl > far ? xl * edges.leftSlope : 0.0) + (xr > far ? xr * edges.rightSlope : 0.0));
  return std::isfinite(steep) ? steep : 0.0;
}

// Gauss-Kronrod estimate on [a, b]. Non-finite samples count as 0, clear
// `finite` and leave their place in badAt. The error is |K - G| scaled by the
// spread resasc as resasc min(1, (200 |K - G| / resasc)^1.5), and never below
// 50 eps resabs. The ratios are formed per unit half-width, so a range near
// the overflow threshold gives the same estimate as a scaled one; where
// resabs itself overflows, the rounding floor is taken from |value| instead.
// If keep is given, the samples (as summed) are left there in node order.
template <class G>
Estimate Kronrod(G& g, const Rule& r, double a, double b, double* keep = nullptr) {
  const double centre = 0.5 * a + 0.5 * b;  // halves first: no overflow for huge limits
  const double half = 0.5 * b - 0.5 * a;
  const int m = r.m;
  double f1[kMaxNodes];
  double f2[kMaxNodes];
  double fc = g(centre);
  for (int j = 0; j < m - 1; ++j) {
    const double dx = half * r.xk[j];
    f1[j] = g(centre - dx);
    f2[j] = g(centre + dx);
  }
  Sums s = SumSamples(r, fc, f1, f2);
  // A NaN or infinite sample shows in resabs.
  bool finite = std::isfinite(s.resabs);
  double badAt = kNaN;
  double scale = 1.0;  // the sums are of the samples times 1 / scale
  if (!finite) {
    scale = Rescue(r, centre, half, fc, f1, f2, s, badAt);
    finite = std::isnan(badAt) && std::isfinite(s.resabs);
  }
  const double mean = 0.5 * s.resk;
  double resasc = r.wk[m - 1] * std::fabs(fc - mean);
  for (int j = 0; j < m - 1; ++j)
    resasc += r.wk[j] * (std::fabs(f1[j] - mean) + std::fabs(f2[j] - mean));
  const double ah = std::fabs(half);
  double error = std::fabs(s.resk - s.resg);  // per unit half-width until the end
  if (resasc != 0.0 && error != 0.0) {
    const double q = 200.0 * error / resasc;
    error = resasc * std::min(1.0, q * std::sqrt(q));
  }
  Estimate e;
  e.value = s.resk * half * scale;
  e.resabs = s.resabs * ah * scale;
  e.resasc = resasc * ah * scale;
  e.error = error * ah * scale;
  const double absolute = std::isfinite(e.resabs) ? e.resabs : std::fabs(e.value);
  if (absolute > DBL_MIN / (50.0 * DBL_EPSILON))
    e.error = std::max(50.0 * DBL_EPSILON * absolute, e.error);
  e.badAt = badAt;
  e.finite = finite && std::isfinite(e.value) && std::isfinite(e.error);
  const double spacing = ah * (r.xk[0] - r.xk[1]);
  e.scale = scale;
  if (keep != nullptr) {
    const int n = Points(r);
    for (int j = 0; j < m - 1; ++j) {
      keep[j] = f1[j];
      keep[n - 1 - j] = f2[j];
    }
    keep[m - 1] = fc;
  }
  e.edges = {f1[0] * scale, f2[0] * scale, std::fabs(f1[0] - f1[1]) * scale / spacing,
             std::fabs(f2[0] - f2[1]) * scale / spacing};
  e.steep = NodeRounding(r, centre, half, e.edges);
  return e;
}

struct Piece {
  double a;
  double b;
  double value;
  double error;
  double resabs;  // integral of |f| over the piece
  double cut;     // where the piece is bisected: its middle, or a non-finite node
  int depth;      // bisections from the initial piece
  int bad;        // 0, or generations of non-finite estimates ending in this piece
  int segment;    // the initial piece it lies in
  Edges edges;
  double hidden;      // area that steps between its nodes may hide, once screened
  double cusps;       // area that cusps between its nodes may hide, once screened
  double steep;       // rounding of its nodes in its sum, over eps
  double scale;       // its kept samples are the integrand's over scale
  double rounding;    // what the rounding of its nodes may move its sum, once screened
  double unresolved;  // its error if its samples are not smooth, once screened
  int slot;           // where its samples are kept
  int screened;       // 0; 1: hidden formed; 2: also cusps, rounding, unresolved
};

// Heap order: marked pieces first, then by error.
struct ByPriority {
  bool operator()(const Piece& p, const Piece& q) const {
    if (p.bad != q.bad) return p.bad < q.bad;
    return p.error < q.error;
  }
};
constexpr ByPriority Before{};

// A non-finite sample at one node strictly inside the piece makes the node
// the cut, so that it becomes an end of both halves and is not sampled again.
// One that rounding has put on an end is left out (counted as 0): the piece
// is as narrow as the arithmetic allows there.
Piece MakePiece(const Estimate& e, double a, double b, int depth, int parentBad, int segment,
                int slot) {
  Piece p{a,       b,       e.value, e.error, e.resabs, 0.5 * a + 0.5 * b,
          depth,   0,       segment, e.edges, 0.0,      0.0,
          e.steep, e.scale, 0.0,     0.0,     slot,     0};
  if (e.finite) return p;
  const bool sumsFinite = std::isfinite(e.value) && std::isfinite(e.error);
  if (sumsFinite && !std::isnan(e.badAt) && !(a < e.badAt && e.badAt < b)) return p;
  p.bad = parentBad + 1;
  if (sumsFinite && !std::isnan(e.badAt)) p.cut = e.badAt;
  return p;
}

// Longest sequence the epsilon algorithm keeps; older sums are dropped.
constexpr int kMaxTable = 50;

struct Extrapolated {
  double value;
  double error;
};

// Wynn's epsilon algorithm, one antidiagonal per new sum s_n:
// eps_{k+1}^(j) = eps_{k-1}^(j+1) + 1 / (eps_k^(j+1) - eps_k^(j)), with
// eps_{-1} = 0 and eps_0 = s, so each sum costs O(n). Of the new entries of
// the even columns, Add returns the one that agrees best with the two entries
// above it in its column, with that disagreement as error. A sum that repeats
// its predecessor to rounding (a bisection that changed nothing) is skipped,
// and an antidiagonal stops at a difference that vanishes to rounding, so no
// division by rounding noise is made.
// Each entry also carries its gradient with respect to the sums, so the
// rounding of the sums (`noise`, independent from sum to sum) is propagated
// to first order: sqrt(sum_j (d eps / d s_j noise_j)^2) is added to the
// error. For slowly converging sums the higher columns magnify it by orders
// of magnitude, and such an entry is then not mistaken for a good one.
class EpsilonTable {
 public:
  explicit EpsilonTable(std::vector<double>& buffer) : fBuffer(&buffer) {}
  EpsilonTable(const EpsilonTable&) = delete;
  EpsilonTable& operator=(const EpsilonTable&) = delete;

  Extrapolated Add(double s, double noise) {
    Extrapolated best{s, HUGE_VAL};
    if (fN == kMaxTable || (fN > 0 && Same(s, fPrev[0]))) return best;
    const size_t w = kMaxTable;  // gradient stride
    if (fGrad == nullptr) {
      // Two gradient tables, in a buffer that the thread keeps between calls.
      const size_t size = w * (kMaxTable + 1);
      if (fBuffer->size() < 2 * size) fBuffer->resize(2 * size);
      fGrad = fBuffer->data();
      fNextGrad = fGrad + size;
    }
    fNoise[fN] = noise;
    // The entries before do not depend on the new sum.
    for (int k = 0; k < fLenPrev; ++k) fGrad[w * size_t(k) + size_t(fN)] = 0.0;
    double next[kMaxTable + 1];
    next[0] = s;
    Unit(&fNextGrad[0]);
    int len = 1;
    for (int k = 0; k < fLenPrev; ++k) {
      const double d = next[k] - fPrev[k];
      if (Same(next[k], fPrev[k])) break;
      next[k + 1] = (k >= 1 ? fPrev[k - 1] : 0.0) + 1.0 / d;
      double* g = &fNextGrad[w * size_t(k + 1)];
      const double* gk = &fNextGrad[w * size_t(k)];
      const double* pk = &fGrad[w * size_t(k)];
      const double inv2 = 1.0 / (d * d);
      for (int j = 0; j <= fN; ++j)
        g[j] = (k >= 1 ? fGrad[w * size_t(k - 1) + size_t(j)] : 0.0) - (gk[j] - pk[j]) * inv2;
      len = k + 2;
    }
    for (int k = 2; k < len && k < fLenPrev2; k += 2) {
      const double c = next[k];
      const double err = std::max(std::fabs(c - fPrev[k]) + std::fabs(fPrev[k] - fPrev2[k]),
                                  5.0 * DBL_EPSILON * std::fabs(c)) +
                         Propagated(&fNextGrad[w * size_t(k)]);
      if (std::isfinite(c) && err < best.error) best = {c, err};
    }
    std::copy(fPrev, fPrev + fLenPrev, fPrev2);
    fLenPrev2 = fLenPrev;
    std::copy(next, next + len, fPrev);
    fLenPrev = len;
    std::swap(fGrad, fNextGrad);
    ++fN;
    return best;
  }

 private:
  static bool Same(double x, double y) {
    return std::fabs(x - y) <= 4.0 * DBL_EPSILON * std::max(std::fabs(x), std::fabs(y));
  }
  // The gradient of the newest sum: 1 at its own index.
  void Unit(double* g) const {
    std::fill(g, g + fN, 0.0);
    g[fN] = 1.0;
  }
  double Propagated(const double* g) const {
    double sum = 0.0;
    for (int j = 0; j <= fN; ++j) {
      const double t = g[j] * fNoise[j];
      sum += t * t;
    }
    return std::sqrt(sum);
  }
  double fPrev[kMaxTable + 1];   // the last antidiagonal, by column
  double fPrev2[kMaxTable + 1];  // the one before
  double fNoise[kMaxTable];      // the noise of each sum
  std::vector<double>* fBuffer;  // holds the two tables below
  double* fGrad = nullptr;       // d fPrev[k] / d s_j at [k * kMaxTable + j]
  double* fNextGrad = nullptr;
  int fLenPrev = 0;
  int fLenPrev2 = 0;
  int fN = 0;
};

struct Outcome {
  double value;
  double error;
  KxIntegrationStatus status;
};

// The pieces, their samples and the gradient tables of the extrapolation
// live in per-thread arrays kept between calls, so a call of a cheap
// integrand allocates nothing; an integrand that itself integrates (nested on
// the same thread) gets arrays of its own.
class Workspace {
 public:
  Workspace() {
    if (Busy()) {
      fPieces = &fOwn;
    } else {
      Busy() = true;
      fPieces = &Shared();
      fPieces->clear();
    }
  }
  ~Workspace() {
    if (fPieces != &fOwn) Busy() = false;
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  std::vector<Piece>& Pieces() { return *fPieces; }
  std::vector<double>& Gradients() { return fPieces == &fOwn ? fOwnGradients : SharedGradients(); }
  std::vector<double>& Samples() { return fPieces == &fOwn ? fOwnSamples : SharedSamples(); }

 private:
  static std::vector<Piece>& Shared() {
    thread_local std::vector<Piece> pieces;
    return pieces;
  }
  static std::vector<double>& SharedGradients() {
    thread_local std::vector<double> gradients;
    return gradients;
  }
  static std::vector<double>& SharedSamples() {
    thread_local std::vector<double> samples;
    return samples;
  }
  static bool& Busy() {
    thread_local bool busy = false;
    return busy;
  }
  std::vector<Piece> fOwn;
  std::vector<double> fOwnGradients;
  std::vector<double> fOwnSamples;
  std::vector<Piece>* fPieces;
};

// The last four areas of the extrapolated sequence, oldest first: the
// one-sided test reads no further back.
class RecentAreas {
 public:
  static constexpr double kSteady = 1.25;
  void Append(double s) {
    if (fN == kKept) {
      std::copy(fS + 1, fS + kKept, fS);
      --fN;
    }
    fS[fN++] = s;
  }
  int Size() const { return fN; }
  // Singular ends give sums that approach their limit from one side, each
  // step a steady fraction of the one before; sums whose steps change sign
  // or size erratically (a jump, whose place in the dyadic pieces shifts at
  // every level) can fit a geometric series by accident.
  bool OneSided() const {
    double lo = HUGE_VAL, hi = 0.0;
    for (int j = 1; j + 1 < fN; ++j) {
      const double d0 = fS[j] - fS[j - 1], d1 = fS[j + 1] - fS[j];
      if (d1 * d0 < 0.0) return false;
      if (d0 == 0.0) continue;
      const double r = d1 / d0;
      lo = std::min(lo, r);
      hi = std::max(hi, r);
    }
    return !(hi > kSteady * lo);
  }

 private:
  static constexpr int kKept = 5;
  double fS[kKept];
  int fN = 0;
};

// Cuts towards a break point where a piece saw only the far tail of a
// feature there (Adaptor::Graded), and the ratio of its outermost sample to
// the next that marks such a tail.
constexpr int kGrades = 3;
constexpr double kTail = 1e3;

// Globally adaptive integration of g over the pieces between consecutive
// edges. `calls` counts the samples; maxCalls is never exceeded.
template <class G>
class Adaptor {
 public:
  Adaptor(G& g, const Rule& rule, double epsabs, double epsrel, int maxCalls, int& calls)
      : fG(g),
        fRule(rule),
        fGaps(GapsOf(rule)),
        fPoints(Points(rule)),
        fEpsabs(epsabs),
        fEpsrel(epsrel),
        fMaxCalls(maxCalls),
        fCalls(calls),
        fHeap(fWorkspace.Pieces()),
        fSamples(fWorkspace.Samples()),
        fEpsilon(fWorkspace.Gradients()) {}

  Outcome Integrate(const double* edges, int nEdges) {
    const Estimate first = FirstPass(edges, nEdges);
    fTol = Tolerance(fArea);
    if (fNBad == 0) {
      if (nEdges == 2) {
        // One pass: accept unless the estimate is saturated; stop if rounding dominates.
        if (((first.error <= fTol && first.error != first.resasc) || first.error == 0.0) &&
            !SeamsUnsettled(true))
          return {fArea, fErrsum, KxIntegrationStatus::Converged};
        if (first.error <= 100.0 * DBL_EPSILON * first.resabs && first.error > fTol)
          return {fArea, fErrsum, KxIntegrationStatus::Roundoff};
      } else if (fErrsum <= fTol && !ForceUnsettled() && !SeamsUnsettled(true)) {
        return {fArea, fErrsum, KxIntegrationStatus::Converged};
      }
    }
    StartSequence();
    const KxIntegrationStatus status = Loop();
    return Finish(status);
  }

 private:
  // One pass of the rule over each initial piece; returns the last estimate.
  // A piece beside a break point on which every sample is 0 is probed
  // towards the break point, and split where the integrand shows.
  Estimate FirstPass(const double* edges, int nEdges) {
    Estimate first{};
    for (int i = 0; i + 1 < nEdges; ++i) {
      const double a = edges[i], b = edges[i + 1];
      const int slot = fSlots++;
      first = Kronrod(fG, fRule, a, b, Keep(slot));
      fCalls += fPoints;
      double at = kNaN;
      if (first.finite && first.resabs == 0.0) {
        // Calls kept back: the pass that splits this piece and one pass
        // over each initial piece still to come.
        const int reserve = (2 + nEdges - 2 - i) * fPoints;
        if (i + 2 < nEdges) at = Probe(b, a, reserve);
        if (std::isnan(at) && i > 0) at = Probe(a, b, reserve);
      }
      double ends[kGrades + 2] = {a, at, b};
      int nPieces = std::isnan(at) ? 1 : 2;
      if (nPieces == 1 && first.finite && first.resabs > 0.0 &&
          fCalls + (kGrades + nEdges - 1 - i) * fPoints <= fMaxCalls)
        nPieces = Graded(Keep(slot), a, b, i > 0, i + 2 < nEdges, ends);
      // Graded pieces keep one segment (one tolerance), as the piece they cut.
      const bool graded = nPieces > 2;
      const int segment = fSegments;
      if (nPieces == 1) {
        Add(MakePiece(first, a, b, 0, 0, fSegments++, slot));
      } else {
        for (int k = 0; k < nPieces; ++k) {
          const double lo = ends[k], hi = ends[k + 1];
          const int at = k == 0 ? slot : fSlots++;
          Add(MakePiece(Kronrod(fG, fRule, lo, hi, Keep(at)), lo, hi, 0, 0,
                        graded ? segment : fSegments++, at));
          fCalls += fPoints;
        }
        if (graded) fSegments = segment + 1;
        first =
            Estimate{fArea, fErrsum, fErrsum, fErrsum, kNaN, true, {}, 1.0, 0.0};  // not one pass
      }
    }
    std::make_heap(fHeap.begin(), fHeap.end(), Before);
    if (fSegments > 1) {
      fSegmentError.assign(size_t(fSegments), 0.0);
      fSegmentAbs.assign(size_t(fSegments), 0.0);
    }
    return first;
  }

  // A piece beside a break point whose outermost sample there is the
  // largest and far above its neighbour has seen only the far tail of a
  // feature at the break point; its error may then show rounding alone.
  // Such a piece is cut into kGrades + 1 pieces graded towards the break
  // point (widths 8^-k of it); ends receives the edges. Returns the number
  // of pieces, 1 where none is cut.
  int Graded(const double* v, double a, double b, bool atA, bool atB, double* ends) const {
    const int n = fPoints;
    double big = 0.0;
    for (int i = 0; i < n; ++i) big = std::max(big, std::fabs(v[i]));
    const bool left = atA && std::fabs(v[0]) == big && big > kTail * std::fabs(v[1]);
    const bool right =
        !left && atB && std::fabs(v[n - 1]) == big && big > kTail * std::fabs(v[n - 2]);
    if (!left && !right) return 1;
    const double c = left ? a : b, d = left ? b - a : a - b;
    double at[kGrades];
    double w = d;
    for (int k = 0; k < kGrades; ++k) at[k] = c + (w *= 0.125);
    // ends ascending from a to b
    ends[0] = a;
    for (int k = 0; k < kGrades; ++k) ends[k + 1] = left ? at[kGrades - 1 - k] : at[k];
    ends[kGrades + 1] = b;
    for (int k = 0; k + 1 < kGrades + 2; ++k)
      if (!(ends[k] < ends[k + 1])) return 1;
    return kGrades + 1;
  }

  // The samples of slot k, room made for them.
  double* Keep(int k) {
    const size_t end = size_t(k + 1) * size_t(fPoints);
    if (fSamples.size() < end) fSamples.resize(std::max(end, 2 * fSamples.size()));
    return fSamples.data() + size_t(k) * size_t(fPoints);
  }

  // Forms the areas that steps and cusps between the nodes of r may hide,
  // from its kept samples, once: only the pieces present when a result is
  // about to be accepted are screened. Also the rounding of the nodes: a
  // node x is off by up to eps/2 |x|, which moves the sum by up to
  // eps/2 max|x| times the integral of |f'|, the variation of f over the
  // piece (as its samples show it). Narrow peaks and singularities far from
  // 0 make it count; bisection cannot reduce it.
  void Screen(Piece& r, bool plain) {
    const double ah = std::fabs(0.5 * r.b - 0.5 * r.a);
    if (r.screened == 0) {
      r.hidden = HiddenSteps(fGaps, fPoints, Keep(r.slot)) * ah * r.scale;
      r.screened = 1;
    }
    if (!plain || r.screened == 2) return;
    double variation = 0.0;
    r.cusps = CuspsAndVariation(fGaps, fPoints, Keep(r.slot), variation) * ah * r.scale;
    r.rounding =
        0.5 * DBL_EPSILON * std::max(std::fabs(r.a), std::fabs(r.b)) * (variation * r.scale);
    // Beyond the overflow threshold (a range near DBL_MAX) the bound is not
    // formed, as the rounding floor of the piece falls back on |value| there.
    if (!std::isfinite(r.rounding)) r.rounding = 0.0;
    r.unresolved = UnresolvedError(fGaps, fPoints, Keep(r.slot)) * ah * r.scale;
    r.screened = 2;
  }

  void Add(const Piece& p) {
    fHeap.push_back(p);
    if (p.bad) {
      ++fNBad;
    } else {
      fArea += p.value;
      fErrsum += p.error;
    }
  }

  // Samples at c + (far - c) 8^-k, k = 1, 2, ..., while they are distinct
  // from c and the calls allow with `reserve` left over; returns the first
  // that is not 0, else NaN. A feature at c narrower than the rule's node
  // spacing shows so.
  double Probe(double c, double far, int reserve) {
    double d = far - c;
    for (int k = 1; k <= 20; ++k) {
      d *= 0.125;
      const double x = c + d;
      if (x == c || fCalls + 1 + reserve > fMaxCalls) break;
      const double v = fG(x);
      ++fCalls;
      if (v != 0.0) return std::isfinite(v) ? x : kNaN;
    }
    return kNaN;
  }

  // Converged on the sum, unless (with several initial pieces) one of them
  // misses its own tolerance max(epsabs, epsrel * integral of |f| over it),
  // as if integrated alone. Then makes its largest piece the next to bisect
  // and returns true.
  bool ForceUnsettled() {
    if (fSegments < 2) return false;
    std::fill(fSegmentError.begin(), fSegmentError.end(), 0.0);
    std::fill(fSegmentAbs.begin(), fSegmentAbs.end(), 0.0);
    for (const Piece& q : fHeap) {
      fSegmentError[size_t(q.segment)] += q.error;
      fSegmentAbs[size_t(q.segment)] += q.resabs;
    }
    for (int k = 0; k < fSegments; ++k) {
      if (fSegmentError[size_t(k)] <= std::max(fEpsabs, fEpsrel * fSegmentAbs[size_t(k)])) continue;
      bool found = false;
      for (size_t i = 0; i < fHeap.size(); ++i)
        if (fHeap[i].segment == k && (!found || fHeap[i].error > fHeap[fForcedAt].error)) {
          fForcedAt = i;
          found = true;
        }
      fForced = found;
      return found;
    }
    return false;
  }

  // The rule never samples the last (1 - xk[0]) of each half-width. Where
  // two pieces of one initial piece meet, their outermost samples must agree
  // to what their slopes predict across that unsampled gap; a step hidden in
  // it shows as a difference the slopes cannot explain, and the area it can
  // hide (difference times gap) is added to the errors of both pieces.
  // Returns true if any error was raised (the heap is then rebuilt).
  // For a plain sum (plain true) cusps and the rounding of the nodes count
  // too; fRounding is left with the node rounding summed over the pieces.
  bool SeamsUnsettled(bool plain) {
    bool raised = false;
    fRounding = 0.0;
    for (Piece& r : fHeap) {
      if (r.bad) continue;
      Screen(r, plain);
      if (plain) fRounding += r.rounding;
      const double hidden = plain ? std::max(r.hidden + r.cusps, r.unresolved) : r.hidden;
      if (r.error < hidden) {
        fErrsum += hidden - r.error;
        r.error = hidden;
        raised = true;
      }
    }
    fOrder.resize(fHeap.size());
    for (size_t i = 0; i < fHeap.size(); ++i) fOrder[i] = i;
    std::sort(fOrder.begin(), fOrder.end(),
              [this](size_t i, size_t j) { return fHeap[i].a < fHeap[j].a; });
    const double open = 1.0 - fRule.xk[0];
    for (size_t k = 0; k + 1 < fOrder.size(); ++k) {
      Piece& p = fHeap[fOrder[k]];
      Piece& q = fHeap[fOrder[k + 1]];
      if (p.b != q.a || p.segment != q.segment || p.bad || q.bad) continue;
      const double gapP = open * (0.5 * p.b - 0.5 * p.a);
      const double gapQ = open * (0.5 * q.b - 0.5 * q.a);
      const double jump = std::fabs(q.edges.left - p.edges.right);
      const double explained = p.edges.rightSlope * gapP + q.edges.leftSlope * gapQ;
      const double noise =
          64.0 * DBL_EPSILON * std::max(std::fabs(p.edges.right), std::fabs(q.edges.left));
      if (!(jump > 4.0 * explained + noise)) continue;
      const double hidden = jump * (gapP + gapQ);
      for (Piece* r : {&p, &q})
        if (r->error < hidden) {
          fErrsum += hidden - r->error;
          r->error = hidden;
          raised = true;
        }
    }
    // The rounding of the nodes unsettles the sum only if it takes it
    // past the tolerance. Where it exceeds the rounding floor of the samples
    // themselves (50 eps resabs), the two add: the floor is not already in
    // the piece error then, which the node rounding replaced.
    bool rounded = false;
    for (Piece& r : fHeap) {
      if (!plain || r.bad) continue;
      const double own = 50.0 * DBL_EPSILON * r.resabs;
      const double sampled = r.rounding > own && std::isfinite(own) ? own : 0.0;
      const double floor = std::max({r.hidden + r.cusps, r.unresolved, sampled}) + r.rounding;
      if (!(r.error < floor)) continue;
      fErrsum += floor - r.error;
      r.error = floor;
      rounded = true;
    }
    // Settled, the call returns at once: the heap order no longer matters
    // (and the sum keeps its order of terms).
    const bool unsettled = raised || (rounded && fErrsum > Tolerance(fArea));
    if (unsettled) std::make_heap(fHeap.begin(), fHeap.end(), Before);
    return unsettled;
  }

  double Tolerance(double value) const { return std::max(fEpsabs, fEpsrel * std::fabs(value)); }

  // Value and error summed afresh over the unmarked pieces.
  void Sums(double& value, double& error) const {
    value = 0.0;
    error = 0.0;
    for (const Piece& p : fHeap)
      if (!p.bad) {
        value += p.value;
        error += p.error;
      }
  }

  // Rounding of the sums that the epsilon table sees as noise (NodeRounding).
  double SumNoise() const {
    double total = 0.0;
    for (const Piece& p : fHeap)
      if (!p.bad) total += p.steep;
    return DBL_EPSILON * total;
  }

  // Sum of the errors of the pieces still large at the current level.
  double LargeErrors() const {
    double e = 0.0;
    for (const Piece& q : fHeap)
      if (q.depth < fLevel) e += q.error;
    return e;
  }

  void StartSequence() {
    fRecent.Append(fArea);
    fEpsilon.Add(fArea, SumNoise());
    fErlarge = fErrsum;
    fErtest = fTol;
    fExt = {fArea, HUGE_VAL};
  }

  enum class Step { Next, Stop };

  KxIntegrationStatus Loop() {
    for (int iter = 1;; ++iter) {
      if (fCalls > fMaxCalls - 2 * fPoints) return KxIntegrationStatus::CallLimit;
      // Choose the piece: a marked one, else the largest large one while the
      // large pieces are being settled, else the largest.
      const size_t at = fNBad > 0 ? 0 : fForced ? fForcedAt : fPickLarge ? fLargeAt : 0;
      fForced = false;
      const Piece p = fHeap[at];
      const double mid = p.cut;
      if (std::max(std::fabs(p.a), std::fabs(p.b)) <=
              (1.0 + 100.0 * DBL_EPSILON) * (std::fabs(0.5 * p.a + 0.5 * p.b) + 1000.0 * DBL_MIN) ||
          !(p.a < mid && mid < p.b)) {
        // The piece cannot be bisected usefully. A marked one is as narrow as
        // the arithmetic allows around its non-finite point: its estimate with
        // that sample counted as 0 stands, and the others go on.
        if (p.bad && KeepNarrowMarked(at)) continue;
        return KxIntegrationStatus::Roundoff;
      }
      Remove(at);
      Piece c1, c2;
      Estimate e1, e2;
      Bisect(p, mid, c1, c2, e1, e2);
      if (c1.bad > 2 || c2.bad > 2) return KxIntegrationStatus::NotFinite;
      Insert(p, c1, c2);
      CountRoundoff(iter, p, c1, c2, e1, e2);
      if (fNBad > 0) {
        fErlargeStale = true;
        continue;
      }
      if (fErlargeStale) {
        // Pieces were marked, or the increments cancelled: recompute the sums.
        Sums(fArea, fErrsum);
        fErlarge = LargeErrors();
        fErlargeStale = false;
      }
      fTol = Tolerance(fArea);
      if (fErrsum <= fTol) {
        // Converged on the sum: confirm with sums free of the increments' drift.
        Sums(fArea, fErrsum);
        fTol = Tolerance(fArea);
        if (fErrsum <= fTol && !ForceUnsettled()) {
          if (!SeamsUnsettled(true)) return KxIntegrationStatus::Converged;
          Unsettle();
          // No bisection reduces the rounding of the nodes.
          if (fRounding > fTol) return KxIntegrationStatus::Roundoff;
          continue;
        }
        if (fForced) continue;
      }
      if (fIroff1 + fIroff2 >= 10 || fIroff3 >= 20) return KxIntegrationStatus::Roundoff;
      if (fIroff2 >= 5) fRoundoffExt = true;
      if (fRecent.Size() == 1) {
        // First bisection: its area starts the sequence.
        fRecent.Append(fArea);
        fEpsilon.Add(fArea, SumNoise());
        fErlarge = fErrsum;
        fErtest = fTol;
        continue;
      }
      if (!fExtrapolating) {
        fPickLarge = false;
        if (p.depth + 1 < fLevel) continue;  // the halves are still large
        fExtrapolating = true;
      }
      if (!fRoundoffExt && fErlarge > fErtest && PickLargest()) continue;
      if (Extrapolate() == Step::Stop) return KxIntegrationStatus::Converged;
    }
  }

  // After errors were raised in place: the piece indices held are stale.
  void Unsettle() {
    fPickLarge = false;
    fForced = false;
    fErlargeStale = true;
    Sums(fArea, fErrsum);
    fTol = Tolerance(fArea);
  }

  // Unmarks the marked piece at `at` if its sums are finite.
  bool KeepNarrowMarked(size_t at) {
    Piece p = fHeap[at];
    if (!std::isfinite(p.value) || !std::isfinite(p.error)) return false;
    Remove(at);
    p.bad = 0;
    p.cut = 0.5 * p.a + 0.5 * p.b;
    --fNBad;
    Add(p);
    std::push_heap(fHeap.begin(), fHeap.end(), Before);
    fErlargeStale = true;
    return true;
  }

  void Remove(size_t at) {
    if (at == 0) {
      std::pop_heap(fHeap.begin(), fHeap.end(), Before);
      fHeap.pop_back();
    } else {
      fHeap[at] = fHeap.back();
      fHeap.pop_back();
      std::make_heap(fHeap.begin(), fHeap.end(), Before);
    }
  }

  void Bisect(const Piece& p, double mid, Piece& c1, Piece& c2, Estimate& e1, Estimate& e2) {
    // The first half takes over the samples' slot of p.
    const int slot = fSlots++;
    Keep(slot);
    e1 = Kronrod(fG, fRule, p.a, mid, Keep(p.slot));
    e2 = Kronrod(fG, fRule, mid, p.b, Keep(slot));
    fCalls += 2 * fPoints;
    c1 = MakePiece(e1, p.a, mid, p.depth + 1, p.bad, p.segment, p.slot);
    c2 = MakePiece(e2, mid, p.b, p.depth + 1, p.bad, p.segment, slot);
  }

  // Puts the halves c1, c2 of p on the heap and updates the running sums.
  void Insert(const Piece& p, const Piece& c1, const Piece& c2) {
    fHeap.push_back(c1);
    std::push_heap(fHeap.begin(), fHeap.end(), Before);
    fHeap.push_back(c2);
    std::push_heap(fHeap.begin(), fHeap.end(), Before);
    if (p.bad) {
      --fNBad;
    } else {
      fArea -= p.value;
      fErrsum -= p.error;
    }
    for (const Piece* c : {&c1, &c2}) {
      if (c->bad) {
        ++fNBad;
      } else {
        fArea += c->value;
        fErrsum += c->error;
      }
    }
    // A removed piece that dwarfs the totals leaves only rounding in them.
    if (!p.bad && (std::fabs(p.value) > 1e8 * std::fabs(fArea) || p.error > 1e8 * fErrsum))
      fErlargeStale = true;
    const bool clean = !p.bad && !c1.bad && !c2.bad;
    if (clean && !fErlargeStale) {
      if (p.depth < fLevel) fErlarge -= p.error;
      if (p.depth + 1 < fLevel) fErlarge += c1.error + c2.error;
    }
  }

  // Counts bisections that leave value and error unchanged (rounding dominates).
  void CountRoundoff(int iter, const Piece& p, const Piece& c1, const Piece& c2, const Estimate& e1,
                     const Estimate& e2) {
    const bool clean = !p.bad && !c1.bad && !c2.bad;
    if (!clean || e1.resasc == e1.error || e2.resasc == e2.error) return;
    const double area12 = c1.value + c2.value;
    const double erro12 = c1.error + c2.error;
    if (std::fabs(p.value - area12) <= 1e-5 * std::fabs(area12) && erro12 >= 0.99 * p.error)
      ++(fExtrapolating ? fIroff2 : fIroff1);
    if (iter > 10 && erro12 > p.error) ++fIroff3;
  }

  // Points fLargeAt at the large piece of largest error; false if none is
  // left, or if every large error is 0 (the running fErlarge then holds only
  // the rounding of its increments and is cleared).
  bool PickLargest() {
    bool found = false;
    for (size_t i = 0; i < fHeap.size(); ++i)
      if (fHeap[i].depth < fLevel && (!found || fHeap[i].error > fHeap[fLargeAt].error)) {
        fLargeAt = i;
        found = true;
      }
    if (found && fHeap[fLargeAt].error == 0.0) {
      found = false;
      fErlarge = 0.0;
    }
    fPickLarge = found;
    return found;
  }

  // Every large piece is settled: extrapolates the sequence of areas, keeps
  // the result if it is the best so far, and moves to the next level.
  Step Extrapolate() {
    fRecent.Append(fArea);
    Extrapolated now = fEpsilon.Add(fArea, SumNoise());
    // Spread of the last three extrapolated values, once there are three.
    if (fNres >= 3) {
      now.error =
          std::max(now.error, std::fabs(now.value - fLast3[0]) + std::fabs(now.value - fLast3[1]) +
                                  std::fabs(now.value - fLast3[2]));
    } else {
      now.error = HUGE_VAL;
    }
    // The extrapolation removes the error of the small pieces only.
    now.error += fErlarge;
    fLast3[fNres % 3] = now.value;
    ++fNres;
    if (fRecent.OneSided() && std::isfinite(now.value) && now.error < fExt.error &&
        AgreesWithSum(now)) {
      fExt = now;
      fCorrec = fErlarge;
      fErtest = Tolerance(fExt.value);
      if (fExt.error <= fErtest && SeamsUnsettled(false)) {
        // A step hidden between pieces is in every area of the sequence.
        Unsettle();
        fExt = {fArea, HUGE_VAL};
      } else if (fExt.error <= fErtest) {
        fExtConverged = true;
        return Step::Stop;
      }
    }
    fExtrapolating = false;
    fPickLarge = false;
    ++fLevel;
    fErlarge = LargeErrors();
    return Step::Next;
  }

  // An extrapolation is trusted only near the plain sum: once either is
  // large against the integral of |f|, they may not differ in sign or by a
  // factor of 100 (a divergent integral extrapolated to a finite value).
  bool AgreesWithSum(const Extrapolated& x) const {
    double area, errsum;
    Sums(area, errsum);
    double absolute = 0.0;
    for (const Piece& q : fHeap) absolute += q.resabs;
    if (std::max(std::fabs(x.value), std::fabs(area)) <= 0.01 * absolute) return true;
    const double ratio = x.value / area;
    return ratio >= 0.01 && ratio <= 100.0;
  }

  Outcome Finish(KxIntegrationStatus status) {
    if (status == KxIntegrationStatus::NotFinite || fNBad > 0)
      return {kNaN, HUGE_VAL, KxIntegrationStatus::NotFinite};
    Sums(fArea, fErrsum);
    if (fExtConverged) return {fExt.value, fExt.error, KxIntegrationStatus::Converged};
    if (status != KxIntegrationStatus::Converged) {
      // Out of calls or precision: the pieces are screened as for an
      // accepted sum, so the error returned counts what they may hide.
      SeamsUnsettled(true);
      Sums(fArea, fErrsum);
      // Return the better of the sum and the extrapolation.
      const double extError = fRoundoffExt ? fExt.error + fCorrec : fExt.error;
      if (extError < fErrsum) return {fExt.value, extError, status};
    }
    return {fArea, fErrsum, status};
  }

  G& fG;
  const Rule& fRule;
  const Gaps& fGaps;
  const int fPoints;
  const double fEpsabs;
  const double fEpsrel;
  const int fMaxCalls;
  int& fCalls;
  Workspace fWorkspace;
  std::vector<Piece>& fHeap;
  std::vector<double>& fSamples;  // the samples of each piece, by slot
  int fSlots = 0;                 // slots in use
  double fRounding = 0.0;         // node rounding of the sum, at the last screen
  double fArea = 0.0;             // sum over the unmarked pieces
  double fErrsum = 0.0;           // sum of their errors
  int fNBad = 0;
  double fTol = 0.0;
  // Extrapolation state: pieces of depth < fLevel are "large"; once they are
  // within fErtest the current area is appended to the epsilon table.
  RecentAreas fRecent;
  EpsilonTable fEpsilon;
  double fLast3[3];
  int fNres = 0;
  int fLevel = 2;
  bool fExtrapolating = false;
  bool fRoundoffExt = false;
  bool fPickLarge = false;
  size_t fLargeAt = 0;  // the largest large piece, while fPickLarge
  double fErlarge = 0.0;
  bool fErlargeStale = false;
  double fErtest = 0.0;
  double fCorrec = 0.0;
  Extrapolated fExt{0.0, HUGE_VAL};
  int fIroff1 = 0, fIroff2 = 0, fIroff3 = 0;
  bool fExtConverged = false;
  int fSegments = 0;
  bool fForced = false;
  size_t fForcedAt = 0;  // the piece of an unsettled segment, while fForced
  std::vector<double> fSegmentError;
  std::vector<double> fSegmentAbs;
  std::vector<size_t> fOrder;  // pieces by position, for the seam check
};

template <class G>
Outcome Adapt(G& g, const Rule& rule, const double* edges, int nEdges, double epsabs, double epsrel,
              int maxCalls, int& calls) {
  Adaptor<G> adaptor(g, rule, epsabs, epsrel, maxCalls, calls);
  return adaptor.Integrate(edges, nEdges);
}

}  // namespace

KxAdaptiveIntegration::KxAdaptiveIntegration(double absTolerance, double relTolerance, int maxCalls,
                                             KxKronrodRule rule)
    : fAbsTolerance(absTolerance), fRelTolerance(relTolerance), fMaxCalls(maxCalls), fRule(rule) {}

namespace {

// The reason a call is refused, or null if its settings and limits are valid.
bool Known(KxKronrodRule rule) {
  switch (rule) {
    case KxKronrodRule::GK15:
    case KxKronrodRule::GK21:
    case KxKronrodRule::GK31:
    case KxKronrodRule::GK41:
    case KxKronrodRule::GK51:
    case KxKronrodRule::GK61:
      return true;
  }
  return false;
}

const char* Refusal(double epsabs, double epsrel, double a, double b, const double* points,
                    int nPoints, int maxCalls, KxKronrodRule rule) {
  if (!(epsabs >= 0.0) || !(epsrel >= 0.0) || (epsabs == 0.0 && epsrel == 0.0))
    return "Invalid tolerances: both must be >= 0 and not both 0";
  if (std::isnan(a) || std::isnan(b)) return "Invalid limits: NaN";
  if (!Known(rule)) return "Invalid rule: not a KxKronrodRule";
  if (a == b) return nullptr;
  if (nPoints < 0 || (nPoints > 0 && points == nullptr))
    return "Invalid break points: negative count or null array";
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  for (int i = 0; i < nPoints; ++i)
    if (!(points[i] > lo && points[i] < hi) || std::isinf(points[i]))
      return "Invalid break points: each must be finite and inside the range";
  if (maxCalls / Points(RuleOf(rule)) < nPoints + 1)
    return "Invalid maxCalls: below one pass of the rule over every piece";
  return nullptr;
}

// The variable t of the pieces: x itself on a finite range, else
// [a, inf) by x = a + (1 - t)/t, (-inf, b] by x = b - (1 - t)/t, both by x = t/(1 - t^2).
enum class Map { Finite, Upper, Lower, Both };

Map MapOf(double lo, double hi) {
  return std::isinf(lo) ? (std::isinf(hi) ? Map::Both : Map::Lower)
                        : (std::isinf(hi) ? Map::Upper : Map::Finite);
}

double ToT(Map map, double lo, double hi, double x) {
  switch (map) {
    case Map::Upper:
      return 1.0 / (1.0 + (x - lo));
    case Map::Lower:
      return 1.0 / (1.0 + (hi - x));
    case Map::Both:
      return 2.0 * x / (1.0 + std::sqrt(1.0 + 4.0 * x * x));
    case Map::Finite:
      break;
  }
  return x;
}

// Edges of the initial pieces in t: the ends and the mapped break points,
// sorted, without repeats or points that map onto an end. Returns their count.
int MakeEdges(Map map, double lo, double hi, const double* points, int nPoints, double* edges) {
  const double t0 = map == Map::Finite ? lo : (map == Map::Both ? -1.0 : 0.0);
  const double t1 = map == Map::Finite ? hi : 1.0;
  for (int i = 0; i < nPoints; ++i) edges[i + 1] = ToT(map, lo, hi, points[i]);
  std::sort(edges + 1, edges + 1 + nPoints);
  int nEdges = 1;
  edges[0] = t0;
  for (int i = 1; i <= nPoints; ++i)
    if (edges[i] > edges[nEdges - 1] && edges[i] < t1) edges[nEdges++] = edges[i];
  edges[nEdges++] = t1;
  return nEdges;
}

// Calls use(g) with g the integrand in the variable t of `map`. Where f has
// decayed to 0 the product with the jacobian is 0, even if the jacobian
// overflowed.
template <class F, class Use>
void WithMappedIntegrand(F& f, Map map, double lo, double hi, Use&& use) {
  switch (map) {
    case Map::Upper: {
      auto g = [&](double t) {
        const double fx = f(lo + (1.0 - t) / t);
        return fx == 0.0 ? 0.0 : fx / (t * t);
      };
      use(g);
      return;
    }
    case Map::Lower: {
      auto g = [&](double t) {
        const double fx = f(hi - (1.0 - t) / t);
        return fx == 0.0 ? 0.0 : fx / (t * t);
      };
      use(g);
      return;
    }
    case Map::Both: {
      auto g = [&](double t) {
        const double u = 1.0 - t * t;
        const double fx = f(t / u);
        return fx == 0.0 ? 0.0 : fx * ((1.0 + t * t) / (u * u));
      };
      use(g);
      return;
    }
    case Map::Finite:
      break;
  }
  use(f);
}

}  // namespace

KxIntegrationResult KxAdaptiveIntegration::Run(FunctionRef f, double a, double b,
                                               const double* points, int nPoints) const {
  const Rule rule = RuleOf(fRule);
  if (const char* message =
          Refusal(fAbsTolerance, fRelTolerance, a, b, points, nPoints, fMaxCalls, fRule))
    return KxRefuseIntegration(kOrigin, message);
  if (a == b) return {0.0, 0.0, 0, KxIntegrationStatus::Converged};
  const double sign = a < b ? 1.0 : -1.0;
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  const Map map = MapOf(lo, hi);
  double small[16];
  std::vector<double> large;
  double* edges = small;
  if (nPoints + 2 > 16) {
    large.resize(size_t(nPoints) + 2);
    edges = large.data();
  }
  const int nEdges = MakeEdges(map, lo, hi, points, nPoints, edges);
  int calls = 0;
  Outcome out{};
  WithMappedIntegrand(f, map, lo, hi, [&](auto& g) {
    out = Adapt(g, rule, edges, nEdges, fAbsTolerance, fRelTolerance, fMaxCalls, calls);
  });
  if (!std::isfinite(out.value)) out = {kNaN, HUGE_VAL, KxIntegrationStatus::NotFinite};
  KxReportIntegrationFailure(kOrigin, out.status);
  return {sign * out.value, out.error, calls, out.status};
}

KxKronrodEstimate KxAdaptiveIntegration::ApplyOnce(FunctionRef f, double a, double b) const {
  const char* const origin = "KxAdaptiveIntegration::Apply()";
  if (std::isnan(a) || std::isnan(b) || !Known(fRule)) {
    KxException(origin, "InvalidCall", KxExceptionSeverity(0),
                std::isnan(a) || std::isnan(b) ? "Invalid limits: NaN"
                                               : "Invalid rule: not a KxKronrodRule");
    return {kNaN, kNaN, kNaN, kNaN};
  }
  if (a == b) return {0.0, 0.0, 0.0, 0.0};
  const double sign = a < b ? 1.0 : -1.0;
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  const Map map = MapOf(lo, hi);
  double edges[2];
  MakeEdges(map, lo, hi, nullptr, 0, edges);
  const Rule rule = RuleOf(fRule);
  Estimate e{};
  auto once = [&](auto& g) { e = Kronrod(g, rule, edges[0], edges[1]); };
  WithMappedIntegrand(f, map, lo, hi, once);
  if (!e.finite) {
    KxException(origin, "Error", KxExceptionSeverity(0),
                "Integrand is not finite on part of the range");
    e.value = kNaN;
  }
  return {sign * e.value, e.error, e.resabs, e.resasc};
}
