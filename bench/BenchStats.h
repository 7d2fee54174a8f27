#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

// Times fn over runs and prints the median and the slowest run in microseconds.
template <typename Fn> double benchPrint(const char *what, int runs, Fn fn)
{
    std::vector<qint64> ns;
    ns.reserve(std::size_t(runs));
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        t.start();
        fn();
        ns.push_back(t.nsecsElapsed());
    }
    std::sort(ns.begin(), ns.end());
    const double median = double(ns[ns.size() / 2]) / 1000.0;
    std::printf("%-52s median %8.1f us   worst %8.1f us   (%d runs)\n", what, median,
                double(ns.back()) / 1000.0, runs);
    return median;
}
