#pragma once
// A visit to the shop, written as a player would make it, played headless on the start
// screen of the stored level (or of `--scene`) through the shop's own buttons:
//
//   # buy the gold blade and wear it
//   open                   press the SHOP button (waits until it shows)
//   watch                  press the coins-for-video button, wait for the video's outcome
//   watch
//   tab Blades             press a tab button (the shop group's name)
//   select BladeGold       press an item button (the grid is dragged until it shows)
//   buy                    press the buy button (a video price: waits for the video)
//   equip                  press the equip button
//   show                   print what the front tab shows
//   expect equipped BladeGold    stop with an error unless it holds
//   close                  press the close button
//   wait 1.5               let 1.5 seconds pass
//   play                   tap to start, let the autopilot play the match to its result
//
// `expect` checks: `coins N`, `gems N`, `price ITEM N`, and `owned`, `equipped`, `for-sale`,
// `locked`, `new`, `not-owned`, `not-equipped` with an ITEM. `screenshot FILE` needs the
// window and is skipped here. '#' starts a comment; names are letters, digits, '_' and '-'.
// Bounds: 1000 steps, 200 characters a line, waits of 0..600 s, amounts of 0..2147483647.
// A bad script is refused before anything runs, naming the file and the line; a step that
// cannot be done as written (a button that does not show, an expectation that fails)
// stops the run with the line and the reason, and the game exits with 1.

#include "app/game_setup.h"

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace shearball {

class ShopScript {
 public:
  struct Step {
    int line = 0;
    std::string verb;
    std::vector<std::string> args;
    double seconds = 0.0;  ///< `wait`
    int64_t amount = 0;    ///< `expect coins|gems|price`
  };

  static constexpr size_t kMaxSteps = 1000;
  static constexpr size_t kMaxLineLength = 200;
  static constexpr size_t kMaxNameLength = 64;
  static constexpr double kMaxWaitSeconds = 600.0;

  /// Parses `path`. Throws `std::runtime_error` naming the file, the line and what is wrong.
  static ShopScript Load(const std::filesystem::path& path);
  static ShopScript Parse(const std::string& text, const std::string& source);

  const std::vector<Step>& Steps() const { return steps_; }
  const std::string& Source() const { return source_; }

 private:
  std::vector<Step> steps_;
  std::string source_;
};

/// Plays `script` on the game of `setup` (whose first scene is loaded, on virtual clocks)
/// and prints one line per step and the shop's state at the end. Returns the exit code:
/// 0 when every step was done, 1 when one could not be.
int RunShopScript(GameSetup& setup, const ShopScript& script, std::ostream& out);

}  // namespace shearball
