/*
 * Checks how choose_start maps command-line words to the first page and the window size. --welcome
 * wins over --history in any order, and only exact spellings count. With neither word, the
 * settings view opens at 380 by 560, while welcome opens at 460 by 590.
 */
#include "main/app_main.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(StartChoice, ArgumentTable) {
  struct Case {
    std::vector<std::string_view> args;
    const char* url;
    double width;
    double height;
  };
  const char* settings = "settings.html?view=settings";
  const char* history = "settings.html?view=history";
  const char* welcome = "settings.html?view=welcome";
  // Unknown words around a match are ignored; for example, extra, --history, -x still picks
  // history. A look-alike such as --welcome=1 does not hide a later exact --history.
  const Case cases[] = {
      {{}, settings, 380, 560},
      {{"--history"}, history, 380, 560},
      {{"--welcome"}, welcome, 460, 590},
      {{"--welcome", "--history"}, welcome, 460, 590},
      {{"--history", "--welcome"}, welcome, 460, 590},
      {{"--history", "--history"}, history, 380, 560},
      {{"extra", "--history", "-x"}, history, 380, 560},
      // Look-alikes match nothing.
      {{"--history=1"}, settings, 380, 560},
      {{"--History"}, settings, 380, 560},
      {{"-history"}, settings, 380, 560},
      {{"--welcome "}, settings, 380, 560},
      {{"history"}, settings, 380, 560},
      {{"--welcome=1", "--history"}, history, 380, 560},
      {{"\xff--welcome"}, settings, 380, 560},
  };
  for (const Case& c : cases) {
    std::string label;
    for (auto a : c.args)
      label += "[" + std::string(a) + "]";
    auto choice = wenu_main::choose_start(c.args);
    EXPECT_EQ(choice.url, c.url) << label;
    EXPECT_EQ(choice.width, c.width) << label;
    EXPECT_EQ(choice.height, c.height) << label;
  }
}

// argv[0] is the program name and is skipped even when it reads --welcome. With argc 2 only
// --history is seen. With argc 1 nothing is seen, so the settings view opens.
TEST(StartChoice, ProgramNameIsNotAnArgument) {
  char name[] = "--welcome";
  char history[] = "--history";
  char* argv[] = {name, history, nullptr};
  EXPECT_EQ(wenu_main::choose_start(2, argv).url, "settings.html?view=history");
  EXPECT_EQ(wenu_main::choose_start(1, argv).url, "settings.html?view=settings");
}

}  // namespace
