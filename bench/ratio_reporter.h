// A console reporter that keeps every benchmark's time and, once all have run, prints
// each as a multiple of one reference benchmark of the same run. With repetitions, the
// median stands for a benchmark; without, its one run. A benchmark named "GROUP rest"
// is measured against "GROUP reference" instead when the run has one (so "2x full
// repaint" against "2x memcpy").
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace orbitone::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter(std::string referenceName, std::string heading)
        : reference(std::move(referenceName)), heading(std::move(heading)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            const std::string name = run.run_name.str();
            auto it = std::find_if(figures.begin(), figures.end(),
                                   [&](const auto& f) { return f.first == name; });
            if (it == figures.end())
                figures.emplace_back(name, run.GetAdjustedRealTime());
            else if (median)
                it->second = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        double referenceTime = 0;
        for (const auto& [name, time] : figures)
            if (name == reference) referenceTime = time;
        std::printf("\n%-32s %12s %10s\n", heading.c_str(), "us", ("x " + reference).c_str());
        for (const auto& [name, time] : figures) {
            double own = referenceTime;
            const std::string grouped = name.substr(0, name.find(' ')) + " " + reference;
            for (const auto& [other, otherTime] : figures)
                if (other == grouped) own = otherTime;
            std::printf("%-32s %12.3f %10.2f\n", name.c_str(), time / 1000.0, own > 0 ? time / own : 0.0);
        }
    }

private:
    std::string reference;
    std::string heading;
    std::vector<std::pair<std::string, double>> figures;
};

}  // namespace orbitone::bench
