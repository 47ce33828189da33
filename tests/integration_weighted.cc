// Weighted forms of the adaptive integrator: oscillatory and Fourier
// integrals, Cauchy principal values and algebraic-logarithmic end weights
// against mpmath (tests/data/weighted_reference.txt from
// tools/weighted_reference.py), honesty, bad input and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>

#include "KxAdaptiveIntegration.hh"
#include "KxTestSupport.hh"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kPi = 3.141592653589793;

using Fn = std::function<double(double)>;

// The table is built on the first call and kept for the whole run, so the file is read once. If it
// can't be opened the loop reads nothing, the table stays empty and each lookup in Reference fails
// with the missing key in its message.
const std::map<std::string, double>& References() {
  static const std::map<std::string, double> table = [] {
    std::map<std::string, double> t;
    std::ifstream in(std::string(KX_TEST_DATA_DIR) + "/weighted_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
      // Blank and comment lines must be dropped here, since stod below throws on text that doesn't
      // start with a number.
      if (line.empty() || line[0] == '#') continue;
      const size_t bar1 = line.find('|'), bar2 = line.rfind('|');
      // The last bar splits key from value, so the form and the case name stay joined: "osc|log x
      // cos(10x)|v" is stored under "osc|log x cos(10x)". A key that appears twice keeps its later
      // value.
      t[line.substr(0, bar2)] = std::stod(line.substr(bar2 + 1));
      (void)bar1;
    }
    return t;
  }();
  return table;
}

// Case names double as lookup keys, so renaming a case in a test needs the same change in the data
// file.
double Reference(const std::string& form, const std::string& name) {
  const auto it = References().find(form + "|" + name);
  // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
  // The NaN returned below then fails the error comparison in ExpectHonest too, as no comparison
  // with NaN holds.
  EXPECT_NE(it, References().end()) << "no reference for " << form << "|" << name;
  return it == References().end() ? kNaN : it->second;
}

// Converged and honest: true error <= estimate <= tolerance, within the cap.
void ExpectHonest(const KxIntegrationResult& r, double exact, double absTol, double relTol) {
  EXPECT_EQ(r.status, KxIntegrationStatus::Converged);
  // Checks the estimate against the truth; the next check is needed beside it, since a huge or
  // infinite estimate would pass this one. A NaN value fails here.
  EXPECT_LE(std::fabs(r.value - exact), r.error) << "value " << r.value << " exact " << exact;
  // The looser of the two tolerances counts. With relTol 0 the bound is absTol whatever the value;
  // with absTol 0 it scales with the value, so 1e-10 on a value of 70 allows 7e-9.
  EXPECT_LE(r.error, std::max(absTol, relTol * std::fabs(r.value)));
  EXPECT_GT(r.calls, 0);
  EXPECT_LE(r.calls, 100000);
}

// std::log is overloaded and can't be turned into an Fn by its bare name, so the cases use this
// wrapper.
double Log(double x) {
  return std::log(x);
}

TEST(WeightedIntegration, OscillatoryMeetsMpmathHonestly) {
  // f is the integrand without its oscillating factor; omega and which describe that factor, and
  // the integrator supplies it.
  struct Case {
    const char* name;
    Fn f;
    double a, b, omega;
    KxOscillation which;
  };
  // At omega = 1e6 the range [0, 1] holds about 159000 periods, more than the 100000 calls
  // ExpectHonest allows, so the case passes only if f is sampled without following each period.
  // log x is also infinite at the lower limit.
  const Case cases[] = {
      {"log x sin(10 pi x)", Log, 0, 1, 10 * kPi, KxOscillation::Sine},
      {"log x cos(10x)", Log, 0, 1, 10, KxOscillation::Cosine},
      {"log x cos(1000x)", Log, 0, 1, 1000, KxOscillation::Cosine},
      {"log x cos(1e+06x)", Log, 0, 1, 1e6, KxOscillation::Cosine},
      {"e^-x cos(50x) [0,2]", [](double x) { return std::exp(-x); }, 0, 2, 50,
       KxOscillation::Cosine},
      {"x^2 sin(200x) [-1,3]", [](double x) { return x * x; }, -1, 3, 200, KxOscillation::Sine},
      {"1/(1+x^2) cos(3x) [0,1]", [](double x) { return 1.0 / (1.0 + x * x); }, 0, 1, 3,
       KxOscillation::Cosine},
      {"sqrt x sin(1000x) [0,1]", [](double x) { return std::sqrt(x); }, 0, 1, 1000,
       KxOscillation::Sine},
  };
  kxtest::ReportRecorder recorder;
  for (double tol : {1e-6, 1e-10})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " tol " + std::to_string(tol));
      // Relative to the integral of |f|: the phase omega x itself carries
      // eps |omega x| of rounding, so a value of order 1/omega cannot be
      // had to tol relative to itself.
      const double exact = Reference("osc", c.name);
      // The first argument is the absolute tolerance and the second the relative one, here
      // switched off.
      KxAdaptiveIntegration integration(tol, 0.0);
      ExpectHonest(integration.IntegrateOscillatory(c.f, c.a, c.b, c.omega, c.which), exact, tol,
                   0.0);
      // Reversed limits negate; a negative omega negates the sine only.
      const KxIntegrationResult back =
          integration.IntegrateOscillatory(c.f, c.b, c.a, -c.omega, c.which);
      // The sine changes sign twice, (-1)(-1) = 1, and the cosine once, for the limits alone.
      // Equality is exact, not within tol, so the reversed run has to reproduce the forward result
      // to the last bit.
      EXPECT_EQ(back.value,
                (c.which == KxOscillation::Sine ? 1.0 : -1.0) *
                    integration.IntegrateOscillatory(c.f, c.a, c.b, c.omega, c.which).value);
    }
  // The recorder was made before the loops, so this covers the runs at both tolerances: a
  // converged integration must stay silent.
  EXPECT_EQ(recorder.size(), 0u);
}

TEST(WeightedIntegration, FourierMeetsMpmathHonestly) {
  // The range runs from a to infinity, so there is no upper limit to give. As a check on the form,
  // e^-x cos 2x from 0 integrates to 1/(1 + 4) = 0.2.
  struct Case {
    const char* name;
    Fn f;
    double a, omega;
    KxOscillation which;
  };
  // For sin x / x the function passed is 1/x, which has no finite integral at either end; only the
  // product with the sine does. x^-1/2 is infinite at 0 as well but integrable there.
  const Case cases[] = {
      {"e^-x cos 2x", [](double x) { return std::exp(-x); }, 0, 2, KxOscillation::Cosine},
      {"sin x / x", [](double x) { return 1.0 / x; }, 0, 1, KxOscillation::Sine},
      {"cos x/(1+x^2)", [](double x) { return 1.0 / (1.0 + x * x); }, 0, 1, KxOscillation::Cosine},
      {"x^-1/2 cos x", [](double x) { return 1.0 / std::sqrt(x); }, 0, 1, KxOscillation::Cosine},
      {"e^-x sin(10x) [1,inf)", [](double x) { return std::exp(-x); }, 1, 10, KxOscillation::Sine},
      {"cos(pi x/2)/(1+x)^2 [0,inf)", [](double x) { return 1.0 / ((1.0 + x) * (1.0 + x)); }, 0,
       kPi / 2, KxOscillation::Cosine},
  };
  kxtest::ReportRecorder recorder;
  for (double tol : {1e-6, 1e-10})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " tol " + std::to_string(tol));
      KxAdaptiveIntegration integration(tol, 0.0);
      ExpectHonest(integration.IntegrateFourier(c.f, c.a, c.omega, c.which),
                   Reference("fourier", c.name), tol, 0.0);
    }
  EXPECT_EQ(recorder.size(), 0u);
}

TEST(WeightedIntegration, CauchyMeetsMpmathHonestly) {
  // f leaves out the factor 1/(x - c), which the integrator supplies; c is the pole.
  struct Case {
    const char* name;
    Fn f;
    double a, b, c;
  };
  // The small values of c put the pole almost on the lower limit. The two sides then cancel very
  // unevenly: for c = 1e-30 on [0, 1] the principal value of 1/(x - c) alone is log(1e30), about
  // 69.
  const Case cases[] = {
      {"1/(5x^3+6) c=0 [-1,5]", [](double x) { return 1.0 / (5.0 * x * x * x + 6.0); }, -1, 5, 0},
      {"e^x c=0.5 [0,1]", [](double x) { return std::exp(x); }, 0, 1, 0.5},
      {"peak c=0.5 [0,1]", [](double x) { return 1.0 / ((x - 0.6) * (x - 0.6) + 1e-3); }, 0, 1,
       0.5},
      {"cos x c=0.001 [0,1]", [](double x) { return std::cos(x); }, 0, 1, 0.001},
      {"e^x c=1e-12 [0,1]", [](double x) { return std::exp(x); }, 0, 1, 1e-12},
      {"e^x c=1e-30 [0,1]", [](double x) { return std::exp(x); }, 0, 1, 1e-30},
      {"x^2 c=2.9999 [1,3]", [](double x) { return x * x; }, 1, 3, 2.9999},
  };
  kxtest::ReportRecorder recorder;
  for (double tol : {1e-6, 1e-10, 1e-12})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " tol " + std::to_string(tol));
      // Unlike the oscillatory and Fourier tests, the tolerance here is relative, so the allowed
      // error follows the size of the principal value.
      KxAdaptiveIntegration integration(0.0, tol);
      const double exact = Reference("cauchy", c.name);
      bool onPole = false;
      const KxIntegrationResult r = integration.IntegrateCauchy(
          [&](double x) {
            // The flag latches, so one sample at exactly c anywhere in the run is caught; the
            // factor 1/(x - c) has no finite value there.
            onPole = onPole || x == c.c;
            return c.f(x);
          },
          c.a, c.b, c.c);
      ExpectHonest(r, exact, 0.0, tol);
      EXPECT_FALSE(onPole);
      // The pole lies between the limits in either order, so reversed limits are valid input and
      // must negate the result exactly.
      EXPECT_EQ(integration.IntegrateCauchy(c.f, c.b, c.a, c.c).value, -r.value);
    }
  EXPECT_EQ(recorder.size(), 0u);
}

// A range of a few doubles around c: nodes round onto c, yet f is never
// sampled there, and PV of 1/(x - c) is log((b - c)/(c - a)) = -log 2.
TEST(WeightedIntegration, CauchyOnARangeOfAFewUlpsNeverSamplesThePole) {
  // u is the spacing of doubles in [1, 2), so a + 6u and a + 4u are exact and only five doubles
  // lie strictly between a and b, one of them c. With f = 1 the value is log(2u / 4u) = -log 2.
  const double a = 1.0, u = std::nextafter(1.0, 2.0) - 1.0;
  const double b = a + 6 * u, c = a + 4 * u;
  kxtest::ReportRecorder recorder;
  bool onPole = false;
  const KxIntegrationResult r = KxAdaptiveIntegration(0.0, 1e-10)
                                    .IntegrateCauchy(
                                        [&](double x) {
                                          onPole = onPole || x == c;
                                          return 1.0;
                                        },
                                        a, b, c);
  EXPECT_FALSE(onPole);
  // Required whether or not the run converges, so giving up with a NaN value doesn't pass here.
  EXPECT_TRUE(std::isfinite(r.value));
  // Either outcome is accepted: a converged value whose estimate covers its distance from -log 2,
  // or any other status with exactly one report.
  if (r.status == KxIntegrationStatus::Converged)
    EXPECT_LE(std::fabs(r.value + std::log(2.0)), r.error);
  else
    EXPECT_EQ(recorder.size(), 1u);
}

TEST(WeightedIntegration, AlgebraicLogMeetsMpmathHonestlyForEveryWeight) {
  const std::pair<const char*, Fn> fs[] = {
      {"1/(1+x)", [](double x) { return 1.0 / (1.0 + x); }},
      {"cos 3x", [](double x) { return std::cos(3.0 * x); }},
  };
  // Exponents must exceed -1 for the integral to exist, and -0.9 comes close to that at both ends.
  // The other pairs mix a singular end with a plain or vanishing one, or make the weight vanish at
  // both. With two functions, four log settings and two tolerances this gives 80 runs.
  const double exponents[][2] = {{-0.9, -0.9}, {-0.5, 0}, {0, 5}, {1.5, -0.5}, {5, 5}};
  kxtest::ReportRecorder recorder;
  for (double tol : {1e-6, 1e-10})
    for (const auto& f : fs)
      for (const auto& e : exponents)
        for (int mu = 0; mu < 2; ++mu)
          for (int nu = 0; nu < 2; ++nu) {
            char name[64];
            // Builds the key of the reference table, so the format must match the file: %g writes
            // -0.9 as "-0.9" and 5 as "5", giving for example "1/(1+x) -0.9 -0.9 0 1".
            std::snprintf(name, sizeof name, "%s %g %g %d %d", f.first, e[0], e[1], mu, nu);
            SCOPED_TRACE(std::string(name) + " tol " + std::to_string(tol));
            KxAdaptiveIntegration integration(0.0, tol);
            bool onLimit = false;
            const KxIntegrationResult r = integration.IntegrateAlgebraicLog(
                [&](double x) {
                  // Written as a negation so that a NaN abscissa counts as a violation too. At the
                  // limits a negative exponent or a logarithm makes the weight infinite.
                  onLimit = onLimit || !(x > 0.0 && x < 1.0);
                  return f.second(x);
                },
                0.0, 1.0, e[0], e[1], mu, nu);
            ExpectHonest(r, Reference("alglog", name), 0.0, tol);
            EXPECT_FALSE(onLimit);
          }
  // A range of length 2 away from 0: the distances to the ends no longer run from 0 to 1, so the
  // powers and logarithms must take the length of the range into account.
  KxAdaptiveIntegration integration(0.0, 1e-12);
  ExpectHonest(integration.IntegrateAlgebraicLog([](double x) { return 1.0 / (1.0 + x); }, 1.0, 3.0,
                                                 -0.5, -0.5, 1, 1),
               Reference("alglog", "1/(1+x) on [1,3] -0.5 -0.5 1 1"), 0.0, 1e-12);
  EXPECT_EQ(recorder.size(), 0u);
}

TEST(WeightedIntegration, BadInputIsRefusedWithoutCallsAndWithOneReport) {
  // The defaults are valid settings, so a case that leaves them out has its fault in the call
  // alone. Cases about tolerances or maxCalls override them and make an otherwise valid call.
  struct Bad {
    const char* name;
    std::function<KxIntegrationResult(const KxAdaptiveIntegration&, const Fn&)> call;
    const char* origin;
    const char* message;
    double absTol = 0.0, relTol = 1e-8;
    int maxCalls = 100000;
  };
  const char* osc = "KxAdaptiveIntegration::IntegrateOscillatory()";
  const char* fourier = "KxAdaptiveIntegration::IntegrateFourier()";
  const char* cauchy = "KxAdaptiveIntegration::IntegrateCauchy()";
  const char* alglog = "KxAdaptiveIntegration::IntegrateAlgebraicLog()";
  using I = const KxAdaptiveIntegration&;
  const KxOscillation cosine = KxOscillation::Cosine;
  // A value outside the named enumerators, to reach the check on the oscillation argument.
  const KxOscillation unknown = static_cast<KxOscillation>(7);
  // Several cases sit right on a boundary: maxCalls 49 is one short of two 25-point passes, alpha
  // = -1 is the first exponent with a divergent integral, and c = 1 equals the upper limit. With a
  // NaN limit c isn't between the limits either, so the Cauchy limits must be checked before the
  // pole to give the expected message. Reversed limits are refused by the algebraic-logarithmic
  // form, though the oscillatory and Cauchy forms accept them.
  const Bad cases[] = {
      {"omega NaN", [&](I i, const Fn& f) { return i.IntegrateOscillatory(f, 0, 1, kNaN, cosine); },
       osc, "Invalid omega: NaN or infinite"},
      {"omega inf", [&](I i, const Fn& f) { return i.IntegrateOscillatory(f, 0, 1, kInf, cosine); },
       osc, "Invalid omega: NaN or infinite"},
      {"infinite limit",
       [&](I i, const Fn& f) { return i.IntegrateOscillatory(f, 0, kInf, 1, cosine); }, osc,
       "Invalid limits: NaN or infinite"},
      {"unknown oscillation",
       [&](I i, const Fn& f) { return i.IntegrateOscillatory(f, 0, 1, 1, unknown); }, osc,
       "Invalid oscillation: neither Cosine nor Sine"},
      {"tolerances", [&](I i, const Fn& f) { return i.IntegrateOscillatory(f, 0, 1, 1, cosine); },
       osc, "Invalid tolerances: both must be >= 0 and not both 0", 0.0, 0.0},
      {"maxCalls", [&](I i, const Fn& f) { return i.IntegrateOscillatory(f, 0, 1, 1, cosine); },
       osc, "Invalid maxCalls: below two passes of the 25-point rule", 0.0, 1e-8, 49},
      {"Fourier omega 0", [&](I i, const Fn& f) { return i.IntegrateFourier(f, 0, 0.0, cosine); },
       fourier, "Invalid omega: NaN, infinite or 0"},
      {"Fourier a inf", [&](I i, const Fn& f) { return i.IntegrateFourier(f, kInf, 1, cosine); },
       fourier, "Invalid limit: NaN or infinite"},
      {"Fourier tolerance NaN",
       [&](I i, const Fn& f) { return i.IntegrateFourier(f, 0, 1, cosine); }, fourier,
       "Invalid tolerances: both must be >= 0 and not both 0", kNaN, 1e-8},
      {"c on an end", [&](I i, const Fn& f) { return i.IntegrateCauchy(f, 0, 1, 1); }, cauchy,
       "Invalid pole: c must lie strictly between the limits"},
      {"c outside", [&](I i, const Fn& f) { return i.IntegrateCauchy(f, 0, 1, -2); }, cauchy,
       "Invalid pole: c must lie strictly between the limits"},
      {"c NaN", [&](I i, const Fn& f) { return i.IntegrateCauchy(f, 0, 1, kNaN); }, cauchy,
       "Invalid pole: c must lie strictly between the limits"},
      {"Cauchy limit NaN", [&](I i, const Fn& f) { return i.IntegrateCauchy(f, kNaN, 1, 0.5); },
       cauchy, "Invalid limits: NaN or infinite"},
      {"alpha -1", [&](I i, const Fn& f) { return i.IntegrateAlgebraicLog(f, 0, 1, -1, 0, 0, 0); },
       alglog, "Invalid exponents: alpha and beta must be finite and > -1"},
      {"beta NaN",
       [&](I i, const Fn& f) { return i.IntegrateAlgebraicLog(f, 0, 1, 0, kNaN, 0, 0); }, alglog,
       "Invalid exponents: alpha and beta must be finite and > -1"},
      {"mu 2", [&](I i, const Fn& f) { return i.IntegrateAlgebraicLog(f, 0, 1, 0, 0, 2, 0); },
       alglog, "Invalid log powers: mu and nu must be 0 or 1"},
      {"nu -1", [&](I i, const Fn& f) { return i.IntegrateAlgebraicLog(f, 0, 1, 0, 0, 0, -1); },
       alglog, "Invalid log powers: mu and nu must be 0 or 1"},
      {"b < a", [&](I i, const Fn& f) { return i.IntegrateAlgebraicLog(f, 1, 0, 0, 0, 0, 0); },
       alglog, "Invalid limits: must be finite with a < b"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case and before the integrator, so the single report expected below
    // covers construction and call together; a constructor that also reported bad tolerances would
    // break the count.
    kxtest::ReportRecorder recorder;
    int calls = 0;
    const Fn f = [&calls](double x) {
      ++calls;
      return x;
    };
    KxAdaptiveIntegration integration(c.absTol, c.relTol, c.maxCalls);
    const KxIntegrationResult r = c.call(integration, f);
    EXPECT_EQ(r.status, KxIntegrationStatus::BadInput);
    EXPECT_TRUE(std::isnan(r.value));
    // The integrator's own count and the counter inside f are checked separately, so a sample
    // taken but not counted would still show.
    EXPECT_EQ(r.calls, 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(recorder.size(), 1u);
    EXPECT_EQ(recorder.count(c.origin, "InvalidCall", c.message), 1u);
  }
}

TEST(WeightedIntegration, FailuresReportOnceAndStayHonest) {
  kxtest::ReportRecorder recorder;
  const char* limitText = "Call limit reached before the tolerance was met";
  {
    // A Cauchy principal value of a function with a pole of its own next to c.
    KxAdaptiveIntegration integration(0.0, 1e-12, 60);
    // The peak at 0.6 is 1000 high and only about 0.03 wide, too sharp to resolve to 1e-12 in 60
    // calls. That limit is still above the minimum of 50, so the input is valid and the run
    // starts.
    const KxIntegrationResult r = integration.IntegrateCauchy(
        [](double x) { return 1.0 / ((x - 0.6) * (x - 0.6) + 1e-3); }, 0.0, 1.0, 0.5);
    EXPECT_EQ(r.status, KxIntegrationStatus::CallLimit);
    EXPECT_LE(r.calls, 60);
    // Running out of calls still returns a usable value, and its error estimate must cover the
    // true error even though the tolerance was missed.
    EXPECT_LE(std::fabs(r.value - Reference("cauchy", "peak c=0.5 [0,1]")), r.error);
    EXPECT_EQ(recorder.count("KxAdaptiveIntegration::IntegrateCauchy()", "Error", limitText), 1u);
  }
  // Cleared between blocks so that each count below refers to one failure only.
  recorder.clear();
  {
    KxAdaptiveIntegration integration(0.0, 1e-10);
    // The square root is NaN for every x below 0.5, half of the range, so no finite result can be
    // given.
    const KxIntegrationResult r = integration.IntegrateOscillatory(
        [](double x) { return std::sqrt(x - 0.5); }, 0.0, 1.0, 100.0, KxOscillation::Sine);
    EXPECT_EQ(r.status, KxIntegrationStatus::NotFinite);
    EXPECT_TRUE(std::isnan(r.value));
    EXPECT_EQ(recorder.count("KxAdaptiveIntegration::IntegrateOscillatory()", "Error",
                             "Integrand is not finite on part of the range"),
              1u);
  }
  recorder.clear();
  {
    // A Fourier integral of a growing function never converges, and never claims to.
    KxAdaptiveIntegration integration(1e-8, 0.0);
    const KxIntegrationResult r =
        integration.IntegrateFourier([](double x) { return x; }, 0.0, 1.0, KxOscillation::Cosine);
    // The partial integrals x sin x + cos x swing ever wider. Which failure status results is left
    // open; only a claim of convergence is ruled out, and one report is required.
    EXPECT_NE(r.status, KxIntegrationStatus::Converged);
    EXPECT_EQ(recorder.size(), 1u);
  }
  recorder.clear();
  {
    // Finite pieces whose sum overflows (PV = -3e306 log(1e227)): out of
    // range, not Converged with an infinite value.
    KxAdaptiveIntegration integration(0.0, 1e-10);
    // log(1e227) is about 523, and 3e306 times that is about 1.6e309, beyond the largest double of
    // about 1.8e308, although f itself is finite everywhere.
    const KxIntegrationResult r =
        integration.IntegrateCauchy([](double) { return -3e306; }, 0.0, 1e150, 1e-77);
    EXPECT_EQ(r.status, KxIntegrationStatus::NotFinite);
    EXPECT_TRUE(std::isnan(r.value));
    EXPECT_EQ(recorder.count("KxAdaptiveIntegration::IntegrateCauchy()", "Error",
                             "Integrand is not finite on part of the range"),
              1u);
  }
}

}  // namespace
