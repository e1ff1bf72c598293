// Runs every benchmark, then reports each of ours against the baseline that
// ran beside it in the same process: benchmarks are named "Subject/ours" and
// "Subject/baseline", and the ratio is ours / baseline per iteration (below 1
// means ours is faster). Ratios, not absolute times, are what we compare
// across machines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      std::string name = run.benchmark_name();
      // Benchmarks timed in real time carry that in their names.
      constexpr std::string_view kRealTime = "/real_time";
      if (name.ends_with(kRealTime)) name.resize(name.size() - kRealTime.size());
      const auto slash = name.rfind('/');
      if (slash == std::string::npos) continue;
      const double perIteration = run.GetAdjustedRealTime();
      subjects_[name.substr(0, slash)][name.substr(slash + 1)] = perIteration;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-36s %14s %14s %8s\n", "subject", "ours", "baseline", "ratio");
    for (const auto& [subject, sides] : subjects_) {
      const auto ours = sides.find("ours");
      const auto baseline = sides.find("baseline");
      if (ours == sides.end() || baseline == sides.end() || baseline->second <= 0) continue;
      std::printf("%-36s %14.1f %14.1f %7.2fx\n", subject.c_str(), ours->second, baseline->second,
                  ours->second / baseline->second);
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> subjects_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
