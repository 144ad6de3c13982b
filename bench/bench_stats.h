// What the native benchmarks share: sides measured in an order that turns
// round by round, and medians printed with their spread.
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

inline double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size() - 1) * q + 0.5))];
}

inline double median(const std::vector<double>& values) { return quantile(values, 0.5); }

inline std::vector<double> ratios(const std::vector<double>& ours, const std::vector<double>& base) {
    std::vector<double> out;
    for (size_t i = 0; i < ours.size() && i < base.size(); ++i) out.push_back(ours[i] / base[i]);
    return out;
}

// "median (quartiles a–b, lowest–highest c–d)" with the given format for each figure.
inline void print_spread(const char* format, const std::vector<double>& values) {
    const auto figure = [&](double q) { std::printf(format, quantile(values, q)); };
    figure(0.5);
    std::printf(" (quartiles ");
    figure(0.25);
    std::printf("–");
    figure(0.75);
    std::printf(", lowest–highest ");
    figure(0);
    std::printf("–");
    figure(1);
    std::printf(")");
}

// One round of every side; round r starts with side r mod n, so no side is
// always first on a warm or a cold machine.
inline void in_turn(int round, const std::vector<std::function<void()>>& sides) {
    for (size_t i = 0; i < sides.size(); ++i) sides[(size_t(round) + i) % sides.size()]();
}

}  // namespace bench
