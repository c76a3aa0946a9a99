/*
 * Runs the sides of a benchmark in turn, reduces their times to minimum, median and maximum, and
 * prints them in aligned columns with the ratio of medians. interleave gives the raw times and
 * stats sorts a copy of them. print_row formats the measured side and each reference under the
 * line that print_row_header or print_header printed first. parse_options and run_main frame a
 * benchmark's main: a bad argument exits with 2 and a Failure with 1.
 */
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
  // No values give all zeros, which print_row then shows as a ratio of 0.
  if (values.empty())
    return {};
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // An even count takes the mean of the two middle values, so sorted {1, 3, 5, 9} gives (3 + 5) /
  // 2 = 4; an odd count takes the middle value.
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}

std::vector<std::vector<double>> interleave(int rounds,
                                            const std::vector<std::function<void()>>& sides) {
  // The warm-up calls are not timed.
  for (const auto& side : sides)
    side();
  std::vector<std::vector<double>> times(sides.size());
  // Each round runs every side once, in the given order, so a slow stretch of time falls on all
  // the sides alike.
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

void print_row_header(std::string_view first, std::string_view measured,
                      const std::vector<std::string_view>& references) {
  std::string titles;
  std::string columns;
  for (std::size_t k = 0; k < references.size(); ++k) {
    // Only the last reference gets no padding after its ratio title, so the line ends there.
    const bool last = k + 1 == references.size();
    char text[128];
    std::snprintf(text, sizeof text, " | %-29.*s | %s", int(references[k].size()),
                  references[k].data(), last ? "ratio" : "ratio     ");
    titles += text;
    std::snprintf(text, sizeof text, " | %9s %9s %9s | of medians", "min", "median", "max");
    columns += text;
  }
  std::printf("  %-42.*s | %-29.*s%s\n", int(first.size()), first.data(), int(measured.size()),
              measured.data(), titles.c_str());
  std::printf("  %-42s | %9s %9s %9s%s\n", "", "min", "median", "max", columns.c_str());
}

void print_header(std::string_view first, std::string_view measured, std::string_view bare) {
  print_row_header(first, measured, {bare});
}

void print_row(std::string_view label, const std::vector<double>& measured,
               const std::vector<const std::vector<double>*>& references, std::string_view unit) {
  // For "us", the millisecond values are multiplied by 1000, so 0.25 ms prints as 250.000; any
  // other unit prints the values as they are.
  const double scale = unit == "us" ? 1000.0 : 1.0;
  const Stats a = stats(measured);
  std::string rest;
  for (std::size_t k = 0; k < references.size(); ++k) {
    const Stats b = stats(*references[k]);
    // An empty or zero-median reference gives a ratio of 0 instead of a division by zero; medians
    // 6 and 2 give 3.00x.
    const double ratio = b.median > 0 ? a.median / b.median : 0;
    char text[160];
    std::snprintf(text, sizeof text, " | %s | %6.2fx%s", triple(b, scale).c_str(), ratio,
                  k + 1 == references.size() ? "" : "   ");
    rest += text;
  }
  std::printf("  %-36.*s %5.*s | %s%s\n", int(label.size()), label.data(), int(unit.size()),
              unit.data(), triple(a, scale).c_str(), rest.c_str());
  // Each row is flushed, so it appears while the benchmark is still running.
  std::fflush(stdout);
}

void print_pair(std::string_view label, const std::vector<double>& measured,
                const std::vector<double>& bare, std::string_view unit) {
  print_row(label, measured, {&bare}, unit);
}

Options parse_options(int argc, char** argv, int default_rounds, std::vector<int> default_sizes) {
  Options options{default_rounds, std::move(default_sizes)};
  for (int k = 1; k < argc; ++k) {
    const char* arg = argv[k];
    if (std::strncmp(arg, "--rounds=", 9) == 0) {
      // atoi gives 0 for text, so a non-numeric or below-one value becomes 1 round.
      options.rounds = std::max(1, std::atoi(arg + 9));
    } else if (std::strncmp(arg, "--sizes=", 8) == 0) {
      options.sizes.clear();
      // Each comma-separated field goes through atoi, so --sizes=1000,5000 gives {1000, 5000}.
      // "--sizes=" leaves the list empty, and a trailing comma ends the loop at the terminator.
      for (const char* p = arg + 8; *p;) {
        options.sizes.push_back(std::atoi(p));
        p = std::strchr(p, ',');
        if (!p)
          break;
        ++p;
      }
    } else {
      // Any other argument prints the usage line and exits with status 2.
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
