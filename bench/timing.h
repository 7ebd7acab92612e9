#pragma once
// Timing for the benchmarks: a monotonic clock in seconds, the best of a few runs
// (the figure least disturbed by other work on the machine), the best of two figures
// taken in turns, and the mean time of a number of rounds since a start point.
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

// The shortest of `rounds` times that `a` and `b` return, taken in turns (one of
// `a`, then one of `b`): the machine's speed drifts over a benchmark's seconds, and
// in turns a slow spell falls on both figures rather than on whichever ran in it.
template <class A, class B>
void bestTimesInTurns(int rounds, A&& a, B&& b, double* bestA, double* bestB)
{
    *bestA = *bestB = 1e30;
    for (int i = 0; i < rounds; i++) {
        double t = a();
        if (t < *bestA)
            *bestA = t;
        t = b();
        if (t < *bestB)
            *bestB = t;
    }
}

// The shortest of `rounds` runs each of `a` and `b`, in seconds, taken in turns.
template <class A, class B>
void bestInTurns(int rounds, A&& a, B&& b, double* bestA, double* bestB)
{
    bestTimesInTurns(
        rounds, [&] { return best(1, a); }, [&] { return best(1, b); }, bestA, bestB);
}

// Milliseconds since `t0`, divided over `rounds`.
inline double msSince(std::chrono::steady_clock::time_point t0, int rounds = 1)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / rounds;
}

}  // namespace benchtime
