/*
 * Shrinks each argument to a small range, sums a series of fixed length there, then undoes the
 * reduction. Sin and Cos share Reduce and the two series, Tanh builds on Exp, and Atan2 on
 * AtanSmall. No state is kept, but term counts and the order of operations decide the last bits of
 * each result.
 */
#include "tools/artgen/exact_math.h"

#include <cmath>

namespace artgen::exact {
namespace {

constexpr double kHalfPiHigh = 1.57079632673412561417e+00;  // pi / 2 split in two parts
constexpr double kHalfPiLow = 6.07710050650619224932e-11;
constexpr double kLn2High = 6.93147180369123816490e-01;
constexpr double kLn2Low = 1.90821492927058770002e-10;

// Taylor series on |r| <= pi / 4.
double SinSeries(double r) {
    const double r2 = r * r;
    double sum = 0, term = r;
    for (int n = 1; n <= 21; n += 2) {
        sum += term;
        term *= -r2 / double((n + 1) * (n + 2));
    }
    return sum;
}

double CosSeries(double r) {
    const double r2 = r * r;
    double sum = 0, term = 1;
    for (int n = 0; n <= 20; n += 2) {
        sum += term;
        term *= -r2 / double((n + 1) * (n + 2));
    }
    return sum;
}

// Quadrant k (mod 4) and remainder of x / (pi / 2).
double Reduce(double x, long& k) {
    const double q = std::nearbyint(x / (kHalfPiHigh + kHalfPiLow));
    k = long(q);
    // Subtracting the high part first cancels most of x before the small correction. For x = 3, q
    // is 2 and r about -0.1416, so Sin returns -SinSeries(r), about 0.1411.
    return (x - q * kHalfPiHigh) - q * kHalfPiLow;
}

// atan on |x| <= 1: two argument halvings, then the series.
double AtanSmall(double x) {
    // Uses atan(x) = 2 atan(x / (1 + sqrt(1 + x * x))). Two rounds take 1 to about 0.199, where
    // the series converges fast; the final factor 4 undoes them.
    for (int i = 0; i < 2; ++i) x = x / (1.0 + std::sqrt(1.0 + x * x));
    const double x2 = x * x;
    double sum = 0, power = x;
    for (int n = 1; n <= 27; n += 2) {
        sum += ((n / 2) % 2 ? -power : power) / double(n);
        power *= x2;
    }
    return 4.0 * sum;
}

}  // namespace

double Sin(double x) {
    long k = 0;
    const double r = Reduce(x, k);
    // C++ remainders keep the sign, so k = -1 must be shifted to quadrant 3.
    switch (((k % 4) + 4) % 4) {
        case 0: return SinSeries(r);
        case 1: return CosSeries(r);
        case 2: return -SinSeries(r);
        default: return -CosSeries(r);
    }
}

double Cos(double x) {
    long k = 0;
    const double r = Reduce(x, k);
    switch (((k % 4) + 4) % 4) {
        case 0: return CosSeries(r);
        case 1: return -SinSeries(r);
        case 2: return -CosSeries(r);
        default: return SinSeries(r);
    }
}

double Exp(double x) {
    if (x < -700) return 0.0;
    if (x > 700) return HUGE_VAL;
    // Writes e^x as 2^q * e^r with |r| at most about 0.35. For x = 1, q is 1, r about 0.307 and
    // the sum about 1.359, which ldexp doubles.
    const double q = std::nearbyint(x / (kLn2High + kLn2Low));
    const double r = (x - q * kLn2High) - q * kLn2Low;
    double sum = 0, term = 1;
    for (int n = 1; n <= 16; ++n) {
        sum += term;
        term *= r / double(n);
    }
    return std::ldexp(sum, int(q));
}

double Atan2(double y, double x) {
    constexpr double kPi = 3.14159265358979323846;
    if (x == 0 && y == 0) return 0.0;
    const double ax = std::fabs(x), ay = std::fabs(y);
    // Dividing by the larger magnitude keeps the ratio within AtanSmall's range.
    double a = ay <= ax ? AtanSmall(ay / ax) : kPi / 2 - AtanSmall(ax / ay);
    if (x < 0) a = kPi - a;
    return y < 0 ? -a : a;
}

double Tanh(double x) {
    // Past 20 the result rounds to 1 anyway, and for large x the quotient below would be infinity
    // over infinity.
    if (x > 20) return 1.0;
    if (x < -20) return -1.0;
    const double e = Exp(2.0 * x);
    return (e - 1.0) / (e + 1.0);
}

float Hypot(float a, float b) { return float(std::sqrt(double(a) * double(a) + double(b) * double(b))); }

}  // namespace artgen::exact
