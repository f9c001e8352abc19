#include "driver/console_choice.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "testing/platform/memory_platform.h"

namespace quiplet {
namespace {

enum class Stdout { terminal, captured };

struct ChoiceCase {
  const char* name;
  std::vector<std::string> words;
  Stdout out;
  ConsoleUse use;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) {
  *out << c.name;
}

class ConsoleChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ConsoleChoice, OnlyAnOutputRunWithCapturedOutputLeavesTheTerminalAlone) {
  const ChoiceCase& c = GetParam();
  MemoryStream out(false, c.out == Stdout::terminal);
  std::vector<std::string> words = {"quiplet"};
  words.insert(words.end(), c.words.begin(), c.words.end());
  EXPECT_EQ(console_use(parse_words(words), out), c.use);
}

INSTANTIATE_TEST_SUITE_P(
    Words, ConsoleChoice,
    ::testing::Values(
        ChoiceCase{"ScreenWithOutputToAFile", {}, Stdout::captured, ConsoleUse::terminal},
        ChoiceCase{"ScreenAtThePrompt", {"/Fyellow"}, Stdout::terminal, ConsoleUse::terminal},
        ChoiceCase{"PlainFileAtThePrompt", {"/Obox.txt"}, Stdout::terminal, ConsoleUse::terminal},
        ChoiceCase{"PlainFileCaptured", {"/Obox.txt"}, Stdout::captured, ConsoleUse::none},
        ChoiceCase{
            "AnsiFileCaptured", {"/Tx", "/a/dev/stdout"}, Stdout::captured, ConsoleUse::none},
        // An /O word the scan never reaches makes no output run.
        ChoiceCase{"OutputAfterUsage", {"/?", "/Obox.txt"}, Stdout::captured, ConsoleUse::terminal},
        // The GNU words alone need no terminal, at the prompt or not.
        ChoiceCase{
            "VersionAtThePrompt", {"/Fred", "--version"}, Stdout::terminal, ConsoleUse::none},
        ChoiceCase{"HelpAtThePrompt", {"--help", "/Obox.txt"}, Stdout::terminal, ConsoleUse::none},
        ChoiceCase{
            "OutputAfterVersion", {"--version", "/Abox.ans"}, Stdout::captured, ConsoleUse::none},
        ChoiceCase{"OutputBeforeHelp", {"/Obox.txt", "--help"}, Stdout::captured, ConsoleUse::none},
        // A printed box is text on standard output, wherever that is.
        ChoiceCase{
            "PrintAtThePrompt", {"--print", "/Obox.txt"}, Stdout::terminal, ConsoleUse::none},
        ChoiceCase{"PrintCaptured", {"--print"}, Stdout::captured, ConsoleUse::none},
        // An output file opened before the word keeps the run an output run.
        ChoiceCase{"OutputBeforeHelpAtThePrompt",
                   {"/Obox.txt", "--help"},
                   Stdout::terminal,
                   ConsoleUse::terminal}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quiplet
