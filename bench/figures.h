// The benchmarks' figures: timings of several tasks taken in interleaved runs (one of each
// task per run, in turn), grouped in rounds. Printed per round and over all runs as both
// medians and their ratio, so that a reader sees the ratio and how far it moves between
// rounds.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class RoundFigures {
public:
    // One name per task, in the order of the values that add takes.
    explicit RoundFigures(std::vector<std::string> names) : names_(std::move(names)) {}

    // One run's times in milliseconds, one per task, in round round (0, 1, ...).
    void add(int round, const std::vector<double>& times)
    {
        if (static_cast<int>(runs_.size()) <= round)
            runs_.resize(static_cast<size_t>(round) + 1);
        runs_[static_cast<size_t>(round)].push_back(times);
    }

    static double median(std::vector<double> v)
    {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    // The median of task over round round, or over all rounds when round is negative.
    double median(int task, int round = -1) const
    {
        std::vector<double> v;
        for (size_t r = 0; r < runs_.size(); ++r) {
            if (round < 0 || static_cast<int>(r) == round) {
                for (const std::vector<double>& run : runs_[r])
                    v.push_back(run.at(static_cast<size_t>(task)));
            }
        }
        return median(v);
    }

    // One line per round with every task's median and each ratio (task, floor) of medians;
    // then, over all runs, every ratio with both medians and its range over the rounds.
    void print(const std::vector<std::pair<int, int>>& ratios, const char* unit = "ms") const
    {
        const int rounds = static_cast<int>(runs_.size());
        size_t all = 0;
        for (int r = 0; r < rounds; ++r) {
            const size_t count = runs_[static_cast<size_t>(r)].size();
            all += count;
            std::printf("round %d (%zu runs):", r + 1, count);
            for (size_t t = 0; t < names_.size(); ++t)
                std::printf("  %s %.2f", names_[t].c_str(), median(static_cast<int>(t), r));
            std::printf(" %s;", unit);
            for (const auto& [task, floor] : ratios)
                std::printf("  %s/%s %.2f", name(task), name(floor), median(task, r) / median(floor, r));
            std::printf("\n");
        }
        std::printf("all %zu runs:\n", all);
        for (const auto& [task, floor] : ratios) {
            std::vector<double> each;
            for (int r = 0; r < rounds; ++r)
                each.push_back(median(task, r) / median(floor, r));
            const double a = median(task), b = median(floor);
            std::printf("  %s / %s = %.2f  (medians %.2f / %.2f %s; per round %.2f to %.2f)\n", name(task),
                        name(floor), a / b, a, b, unit, *std::min_element(each.begin(), each.end()),
                        *std::max_element(each.begin(), each.end()));
        }
    }

private:
    const char* name(int task) const { return names_.at(static_cast<size_t>(task)).c_str(); }

    std::vector<std::string> names_;
    std::vector<std::vector<std::vector<double>>> runs_;   // round, run, task
};
