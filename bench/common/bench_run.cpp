#include "bench_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace wenu_bench {

void fail(const std::string& what) {
  throw Failure(what);
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Stats stats(std::vector<double> values) {
  if (values.empty())
    return {};
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}

std::vector<std::vector<double>> interleave(int rounds,
                                            const std::vector<std::function<void()>>& sides) {
  for (const auto& side : sides)
    side();
  std::vector<std::vector<double>> times(sides.size());
  for (int k = 0; k < rounds; ++k) {
    for (std::size_t s = 0; s < sides.size(); ++s) {
      const auto start = Clock::now();
      sides[s]();
      times[s].push_back(ms_since(start));
    }
  }
  return times;
}

namespace {

std::string triple(const Stats& s, double scale) {
  char text[96];
  std::snprintf(text, sizeof text, "%9.3f %9.3f %9.3f", s.min * scale, s.median * scale,
                s.max * scale);
  return text;
}

}  // namespace

void print_header(std::string_view first, std::string_view measured, std::string_view bare) {
  std::printf("  %-42.*s | %-29.*s | %-29.*s | ratio\n", int(first.size()), first.data(),
              int(measured.size()), measured.data(), int(bare.size()), bare.data());
  std::printf("  %-42s | %9s %9s %9s | %9s %9s %9s | of medians\n", "", "min", "median", "max",
              "min", "median", "max");
}

void print_pair(std::string_view label, const std::vector<double>& measured,
                const std::vector<double>& bare, std::string_view unit) {
  const double scale = unit == "us" ? 1000.0 : 1.0;
  const Stats a = stats(measured);
  const Stats b = stats(bare);
  const double ratio = b.median > 0 ? a.median / b.median : 0;
  std::printf("  %-36.*s %5.*s | %s | %s | %6.2fx\n", int(label.size()), label.data(),
              int(unit.size()), unit.data(), triple(a, scale).c_str(), triple(b, scale).c_str(),
              ratio);
  std::fflush(stdout);
}

Options parse_options(int argc, char** argv, int default_rounds, std::vector<int> default_sizes) {
  Options options{default_rounds, std::move(default_sizes)};
  for (int k = 1; k < argc; ++k) {
    const char* arg = argv[k];
    if (std::strncmp(arg, "--rounds=", 9) == 0) {
      options.rounds = std::max(1, std::atoi(arg + 9));
    } else if (std::strncmp(arg, "--sizes=", 8) == 0) {
      options.sizes.clear();
      for (const char* p = arg + 8; *p;) {
        options.sizes.push_back(std::atoi(p));
        p = std::strchr(p, ',');
        if (!p)
          break;
        ++p;
      }
    } else {
      std::fprintf(stderr, "usage: %s [--rounds=N] [--sizes=ROWS,ROWS,...]\n", argv[0]);
      std::exit(2);
    }
  }
  return options;
}

int run_main(const char* name, int (*body)(int, char**), int argc, char** argv) {
  try {
    return body(argc, argv);
  } catch (const Failure& failure) {
    std::fprintf(stderr, "%s: %s\n", name, failure.what());
    return 1;
  }
}

}  // namespace wenu_bench
