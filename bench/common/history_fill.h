// Histories as the engine fills them: the store's own schema, then plain INSERTs in
// transactions (the trigger indexes each row), from a seeded Zipf-like vocabulary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wenu_bench {

// Words in rank order, the most frequent first.
struct Vocabulary {
  std::vector<std::string> latin;  // several thousand, short ones common
  std::vector<std::string> cjk;    // a few hundred, two to four characters
};
Vocabulary make_vocabulary(std::uint32_t seed);

// Typical searches in that vocabulary.
struct Searches {
  std::string one_letter;   // the first letter of the most common word
  std::string common_word;  // rank 5
  std::string rare_word;    // four fifths down the list
  std::string common_cjk;   // rank 0
  std::string rare_cjk;     // near the end of the list
};
Searches pick_searches(const Vocabulary& words);

// Creates `path` through wenu::History (its pragmas and schema), then inserts `rows`
// dictations, a tenth of them CJK text without spaces, with increasing `at`.
void fill_history(const std::string& path, int rows, const Vocabulary& words, std::uint32_t seed);

}  // namespace wenu_bench
