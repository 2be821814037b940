// Input scripts replayed into the window game: what they accept, and how they refuse a
// broken one (outside input: the message stays short and whole).

#include "app/input_script.h"

#include <gmock/gmock.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

using shearball::InputScript;
using testing::HasSubstr;

// Turns the outcome of a parse into a string: the exception's text, or an empty string when the
// script was accepted. Only std::runtime_error is caught, so another exception type fails the
// calling test.
std::string ParseError(const std::string& text) {
  try {
    InputScript::Parse(text, "play.txt");
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return {};
}

TEST(InputScripts, AGoodScriptParses) {
  EXPECT_EQ(ParseError("# a comment\n2.8 tap 0.5 0.7\n3.0 drag 0.5 0.3 0.7 0.45 5\n3 down 10px 20px\n8 key space\n"
                       "9 screenshot a.png\n12 quit\n"),
            "");
}

TEST(InputScripts, BrokenLinesAreRefusedWithAShortWholeMessage) {
  const std::string huge(100'000, 'x');
  struct Case {
    std::string text;
    std::string message;
  };
  // The second text is built with an explicit length of 15 because it holds a NUL byte, at which a
  // plain literal would end. The huge word is expected back as its first 40 characters and an
  // ellipsis.
  const Case cases[] = {
      {"1 tap " + huge + " 0.5\n", "play.txt:1: '" + std::string(40, 'x') + "...' is not a number (an x)"},
      {std::string("1 t\0ap 0.5 0.5\n", 15), "play.txt:1: unknown action 't\\x00ap' (tap, down, move, drag, up, key, "
                                             "press, release, hold, screenshot, quit)"},
      {"nan tap 0.5 0.5\n", "play.txt:1: 'nan' is out of range (a time in seconds, from 0 to 86400)"},
      {"-1 quit\n", "play.txt:1: '-1' is out of range (a time in seconds, from 0 to 86400)"},
      {"1 tap inf 0.5\n", "play.txt:1: 'inf' is out of range (an x, from -100000 to 100000)"},
      {"1 drag 0 0 1 1 1e400\n", "play.txt:1: '1e400' is not a number (a duration in seconds)"},
      {"1 drag 0 0 1 1\n", "play.txt:1: 'drag' needs a duration in seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ParseError(c.text), c.message);
  }
}

TEST(InputScripts, AFileFarLargerThanAScriptIsRefusedBeforeItIsRead) {
  // mkdtemp overwrites the six X's in place, so the template must be a writable string, which
  // afterwards names the folder.
  std::string pattern = (std::filesystem::temp_directory_path() / "shearball-script-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path file = std::filesystem::path(pattern) / "play.txt";
  std::ofstream(file) << "1 quit\n";
  // Stretches the file to 100 * 1048576 = 104857600 bytes. Its first line is still a valid script,
  // so the size is what must cause the refusal.
  std::filesystem::resize_file(file, 100u << 20);
  try {
    InputScript::Load(file);
    // A non-fatal failure, so the folder below is still removed.
    ADD_FAILURE() << "loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(std::string(e.what()), HasSubstr("is 104857600 bytes; scripts are at most 1048576 bytes"));
  }
  std::filesystem::remove_all(pattern);
}

}  // namespace
