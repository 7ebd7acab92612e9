#pragma once
// Timing for the benchmarks: a monotonic clock in seconds, the best of a few runs
// (the figure least disturbed by other work on the machine) and the mean time of
// a number of rounds since a start point.
#include <chrono>

namespace benchtime {

inline double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The shortest of `rounds` runs of `f`, in seconds.
template <class F>
double best(int rounds, F&& f)
{
    double b = 1e30;
    for (int i = 0; i < rounds; i++) {
        double t0 = now();
        f();
        double t = now() - t0;
        if (t < b)
            b = t;
    }
    return b;
}

// Milliseconds since `t0`, divided over `rounds`.
inline double msSince(std::chrono::steady_clock::time_point t0, int rounds = 1)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / rounds;
}

}  // namespace benchtime
