// shearball: the game. In a window when a display is available, otherwise headless.

#include "app/cli_checks.h"
#include "app/headless.h"
#include "app/options.h"
#if SHEARBALL_HAS_WINDOW
#include "app/window_game.h"
#endif
#include "platform/log/log.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <map>
#include <iostream>

namespace {

// A variable counts only when it is set and not empty, so an exported but blank DISPLAY reads as
// no display. The test looks at the environment and opens nothing: a true result only means that a
// window is worth trying, and RunWindow can still hand the run back with a negative code.
bool HasDisplay() {
#ifdef __EMSCRIPTEN__
  return true;  // the page's canvas
#else
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return (x && *x) || (wayland && *wayland) || (driver && *driver);
#endif
}

}  // namespace

// Fills one Options value from the command line, settles between window and headless play, and
// hands over. The exit code comes from CLI11 when parsing ends the program, from RunWindow when it
// is 0 or more, otherwise from RunHeadless, and is 1 for an exception.
int main(int argc, char** argv) {
  // The options registered below keep references to this object's fields and write to them during
  // parsing, so it has to outlive `app`'s parse. A std::optional field that is still empty
  // afterwards means that the option was not given.
  shearball::Options o;
  CLI::App app{"Shearball: steer over a hairy planet and cut more hair than your rivals before the clock runs out."};
  app.add_flag("--headless", o.headless, "Play without a window: an autopilot steers you; results are printed");
  app.add_option("--seed", o.seed, "Seed of the random source, to repeat a run exactly")
      ->check(shearball::Unsigned64());
  app.add_option("--levels", o.levels, "Headless: play this many levels through the level flow, from the stored level")
      ->check(CLI::Range(1, 1000000));
  // The returned pointer is kept because `--jobs` names this flag in its `excludes`.
  auto* restart =
      app.add_flag("--restart-on-loss", o.restartOnLoss, "Headless: press restart instead of next after a lost level");
  app.add_option("--match-length", o.matchLength,
                 "Every match lasts this many seconds (quick runs, headless or in the window; also with --scene "
                 "and --hair)")
      ->check(shearball::FiniteRange(1.0, 600.0));
  auto* print = app.add_flag("--print-settings", o.printSettings,
                             "Print every stored setting (key, type, value) at the end; headless levels also print "
                             "what each one changed; on its own it plays nothing");
  // CLI11 enforces the relations while parsing: `--jobs 4` without `--levels`, or next to
  // `--restart-on-loss` or `--print-settings`, ends the program before a run begins. Both flags
  // must be registered earlier, since their pointers are used here.
  app.add_option("--jobs", o.jobs,
                 "Headless --levels: play level k (the k-th of the linear order) as an independent run seeded "
                 "seed + k, on this many threads; nothing is stored; prints the throughput")
      ->check(CLI::Range(1, 256))
      ->needs("--levels")
      ->excludes(restart)
      ->excludes(print);
  app.add_option("--scene", o.scene,
                 "Play this scene of the build list on its own (in memory: stored progress is left as it is). "
                 "Headless, a scene that is no match (an example scene) runs until --frames, the end of --script, "
                 "or else 600 frames (10 s), and exits 0");
  app.add_option("--hair", o.hair, "Play a match built in code with this many hair units (a sandbox)")
      ->check(CLI::Range(12, 2000000));
  // Set before the option is added, because `capture_default_str` copies the value the field holds
  // at that moment into the help text.
  o.content = SHEARBALL_CONTENT_DIR;
  app.add_option("--content", o.content, "Content folder (scenes, templates, data)")->capture_default_str();
  app.add_option("--frames", o.frames, "Stop after this many frames (0: play until the result; a scene without a match runs 600)")
      ->check(CLI::Range(0, 100000000))
      ->capture_default_str();
  app.add_option("--data-dir", o.dataDir, "Folder of the stored settings (default: the per-user data folder)");
  app.add_option("--log", o.logFile, "Write every log line, exact text, to this file");
  app.add_option("--screenshot", o.screenshot, "Window: save the frame after --frames N as this PNG file");
  app.add_option("--script", o.script,
                 "Replay the timed pointer and key events of this file (tap, drag, key, press, release, hold, "
                 "screenshot, quit; see src/app/input_script.h), in the window or headless")
      ->check(CLI::ExistingFile);
  app.add_option("--shop-script", o.shopScript,
                 "Headless: visit the shop on the start screen of the stored level (or --scene) as the steps of this "
                 "file say (open, tab, select, buy, equip, watch, close, wait, expect, show, play; see docs/shop.md), "
                 "print each step and the shop at the end; exits 1 at a step that cannot be done")
      ->check(CLI::ExistingFile);
  shearball::AddAdsOptions(app, o.ads);
  // The callbacks made below refer to this map and run inside CLI11_PARSE, so it must live until
  // then.
  const std::map<std::string, shearball::ScreenChoice> choices{{"watch", shearball::ScreenChoice::Watch},
                                                               {"decline", shearball::ScreenChoice::Decline},
                                                               {"random", shearball::ScreenChoice::Random}};
  // Makes the callback for one target field. `at` throws for an unknown word, but the IsMember
  // check of each option turns such a word down before the callback runs. Without the option no
  // callback runs and the field keeps its default, Random.
  const auto choice = [&choices](shearball::ScreenChoice& to) {
    return [&choices, &to](const std::string& v) { to = choices.at(v); };
  };
  app.add_option_function<std::string>("--on-multiplier", choice(o.onMultiplier),
                                       "Headless: after a win, watch the reward multiplier's video, decline it "
                                       "(\"No, thanks\"), or toss a coin seeded by --seed (default: random)")
      ->check(CLI::IsMember({"watch", "decline", "random"}));
  app.add_option_function<std::string>("--on-gift", choice(o.onGift),
                                       "Headless: watch or decline the gift screen's boost and unlock offers, or toss "
                                       "a coin seeded by --seed (default: random)")
      ->check(CLI::IsMember({"watch", "decline", "random"}));
  app.add_flag("--autopilot", o.autopilot, "Window: the autopilot steers you (headless runs always use it)");
  app.footer(
      "Progress bar examples: shearball --scene ProgressBarExamples (the menu), or one example, e.g.\n"
      "  shearball --headless --scene Example_StageBar --script keys.txt --log run.log\n"
      "See docs/progress-bars.md.\n"
      "The shop, headless: shearball --shop-script visit.txt --data-dir /tmp/save (docs/shop.md).");
  // Kept outside Options because only the console level below depends on it. With both flags
  // given, `--verbose` wins over `--quiet`.
  bool verbose = false;
  app.add_flag("--verbose", verbose, "Show every log line on the console (default: warnings and errors)");
  app.add_flag("--quiet", o.quiet, "Show no log lines on the console, only errors");
  // The macro returns from main itself on a parse error and after `--help`, so such a run never
  // opens the log file.
  CLI11_PARSE(app, argc, argv);

  // An exception from here on, such as a log file or a script that cannot be used, ends as one
  // line on the error stream and exit code 1.
  try {
    if (o.logFile) platform::log::OpenFile(*o.logFile);
    // The printed report is what a player reads: the log's information lines go to the
    // console only when asked for (or to the --log file, always complete).
    platform::log::SetConsoleLevel(verbose ? platform::log::Level::Info
                                   : o.quiet ? platform::log::Level::Error
                                             : platform::log::Level::Warning);
    // Comes before the display test, so a shop script neither prints the notice about a missing
    // display nor opens a window where there is one.
    if (o.shopScript) o.headless = true;  // a shop script plays on virtual clocks
    if (!o.headless && !HasDisplay()) {
      std::cout << "No display found (DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER are unset): playing headless "
                   "instead.\n";
      o.headless = true;
    }
    // Tests whether `--levels` was given, not its value. This is a notice only: the option keeps
    // its value and the run goes on.
    if (!o.headless && (o.levels || o.restartOnLoss)) {
      std::cout << "--levels and --restart-on-loss apply to headless play only (--headless); the window plays as a "
                   "player would.\n";
    }
    // Comes after the display test, so a run that has just fallen back to headless gets this
    // notice as well.
    if (o.headless && o.screenshot) {
      std::cout << "--screenshot applies to the window only; headless play takes no pictures.\n";
    }
#if SHEARBALL_HAS_WINDOW
    // A code of 0 or more is the finished window run's exit code. A negative one falls through to
    // the headless run below.
    if (!o.headless) {
      const int code = shearball::RunWindow(o, std::cout);
      if (code >= 0) return code;
    }
#else
    if (!o.headless) std::cout << "This build has no window front end: playing headless instead.\n";
#endif
    return shearball::RunHeadless(o, std::cout);
  } catch (const std::exception& e) {
    std::cerr << "shearball: " << e.what() << "\n";
    return 1;
  }
}
