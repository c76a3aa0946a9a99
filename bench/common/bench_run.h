// Interleaved runs of a measured side and its bare reference, and their figures.
#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace wenu_bench {

// A failure that ends the benchmark; main catches it so the private tree is removed.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
[[noreturn]] void fail(const std::string& what);

// A benchmark's main: runs `body`, and reports a Failure as "<name>: <what>" (exit 1).
int run_main(const char* name, int (*body)(int, char**), int argc, char** argv);

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point start);

struct Stats {
  double min = 0;
  double median = 0;
  double max = 0;
};
Stats stats(std::vector<double> values);

// Runs every side once to warm up, then `rounds` times in turn (A B A B ...);
// gives each side's times in milliseconds, in the order of `sides`.
std::vector<std::vector<double>> interleave(int rounds,
                                            const std::vector<std::function<void()>>& sides);

// "label   measured min/median/max | bare min/median/max | ratio" with `unit`
// ("ms", "us" or "MiB"): values in milliseconds are shown in microseconds for "us".
void print_pair(std::string_view label, const std::vector<double>& measured,
                const std::vector<double>& bare, std::string_view unit = "ms");
// The header line print_pair's columns go under.
void print_header(std::string_view first, std::string_view measured, std::string_view bare);

// As print_pair with more references, each in columns of its own followed by the
// ratio of the measured median to its median.
void print_row(std::string_view label, const std::vector<double>& measured,
               const std::vector<const std::vector<double>*>& references,
               std::string_view unit = "ms");
// The header line print_row's columns go under, a title per reference.
void print_row_header(std::string_view first, std::string_view measured,
                      const std::vector<std::string_view>& references);

// Options every benchmark takes: --rounds=N and --sizes=A,B,C (row counts).
struct Options {
  int rounds = 0;
  std::vector<int> sizes;
};
Options parse_options(int argc, char** argv, int default_rounds, std::vector<int> default_sizes);

}  // namespace wenu_bench
