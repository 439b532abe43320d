#include "exact_math.h"

#include <cmath>

namespace orbitone::artwork {
namespace {

// sin and cos of |x| <= pi/4 by their series; twelve terms leave an error far below the
// resolution of a pixel.
double sinSeries(double x) {
    const double x2 = x * x;
    double term = x, sum = x;
    for (int n = 1; n <= 12; ++n) {
        term = -term * x2 / double((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

double cosSeries(double x) {
    const double x2 = x * x;
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 12; ++n) {
        term = -term * x2 / double((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}

// Reduces to a quarter turn q (0..3) and a remainder r in [-pi/4, pi/4]: x = q pi/2 + r.
void reduce(double x, int& quarter, double& rest) {
    const double halfPi = kPi / 2.0;
    const double k = std::floor(x / halfPi + 0.5);
    rest = x - k * halfPi;
    long long q = static_cast<long long>(k) % 4;
    if (q < 0) q += 4;
    quarter = int(q);
}

// atan of 0 <= t <= 1: halve the angle twice (atan t = 2 atan(t / (1 + sqrt(1 + t^2))))
// so the series converges fast.
double atanUnit(double t) {
    for (int i = 0; i < 2; ++i) t = t / (1.0 + std::sqrt(1.0 + t * t));
    const double t2 = t * t;
    double power = t, sum = t;
    for (int n = 1; n <= 14; ++n) {
        power = -power * t2;
        sum += power / double(2 * n + 1);
    }
    return 4.0 * sum;
}

}  // namespace

double exactSin(double radians) {
    int q;
    double r;
    reduce(radians, q, r);
    switch (q) {
        case 0: return sinSeries(r);
        case 1: return cosSeries(r);
        case 2: return -sinSeries(r);
        default: return -cosSeries(r);
    }
}

double exactCos(double radians) {
    int q;
    double r;
    reduce(radians, q, r);
    switch (q) {
        case 0: return cosSeries(r);
        case 1: return -sinSeries(r);
        case 2: return -cosSeries(r);
        default: return sinSeries(r);
    }
}

double exactAtan2(double y, double x) {
    if (x == 0.0 && y == 0.0) return 0.0;
    const double ax = std::fabs(x), ay = std::fabs(y);
    // The angle of (ax, ay) in the first quadrant.
    double a = ay <= ax ? atanUnit(ay / ax) : kPi / 2.0 - atanUnit(ax / ay);
    if (x < 0.0) a = kPi - a;
    return y < 0.0 ? -a : a;
}

}  // namespace orbitone::artwork
