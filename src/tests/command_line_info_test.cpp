/*
 * Checks which arguments make the program print help or its version instead of starting. Options
 * must match exactly, any argument after the program path counts, and help wins over version when
 * both are given.
 */
#include <gtest/gtest.h>

#include "lib/command_line_info.hpp"

using namespace tormelbrook;

TEST(CommandLineAnswer, HelpAndVersionAnswerWithoutAWindow) {
  struct Case {
    std::vector<std::string> arguments;
    std::string starts;  // empty: the program starts as always
  };
  // The first element is the program path and is never read as an option. An empty list starts the
  // program as usual.
  const std::vector<Case> cases = {
      {{"tormelbrook-pdf", "--help"}, "Aufruf: tormelbrook-pdf [PDF-DATEI …]\n"},
      {{"tormelbrook-pdf", "Bericht.pdf", "-h"}, "Aufruf: "},
      {{"tormelbrook-pdf", "--version", "--help"}, "Aufruf: "},
      {{"tormelbrook-pdf", "--version"}, "Tormelbrook PDF 0.3.9\n"},
      {{"tormelbrook-pdf", "a.pdf", "--version"}, "Tormelbrook PDF "},
      {{"tormelbrook-pdf"}, ""},
      {{"--help"}, ""},  // the program path itself is no option
      {{"tormelbrook-pdf", "--Help", "-help", "--versions", "hilfe.pdf"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> answer = command_line_answer(c.arguments, "0.3.9");
    SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments.back());
    if (c.starts.empty()) {
      EXPECT_FALSE(answer) << *answer;
    } else {
      ASSERT_TRUE(answer);
      EXPECT_TRUE(answer->starts_with(c.starts)) << *answer;
    }
  }
  // The version passed in is printed as it stands, including a suffix.
  EXPECT_EQ(*command_line_answer({"p", "--version"}, "0.4.0-beta.1"), "Tormelbrook PDF 0.4.0-beta.1\n");
  const std::string help = *command_line_answer({"p", "--help"}, "0.3.9");
  EXPECT_NE(help.find("  --version  zeigt die Version\n"), std::string::npos) << help;
}
