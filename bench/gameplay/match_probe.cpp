// Profiling driver (not committed): build a match, settle, run frames.
#include "core/observer.h"
#include "gameplay/match/match_builder.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <malloc.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif
static long Heap() { const struct mallinfo2 mi = mallinfo2(); return long(mi.uordblks + mi.hblkhd); }
static long Rss() { std::ifstream f("/proc/self/statm"); long a, b; f >> a >> b; return b * sysconf(_SC_PAGESIZE); }
int main(int argc, char** argv) {
  platform::log::SetConsoleLevel(platform::log::Level::Warning);
  int hair = argc > 1 ? std::atoi(argv[1]) : 200000;
  int frames = argc > 2 ? std::atoi(argv[2]) : 300;
  bool same = argc > 3 ? std::atoi(argv[3]) : 0;
  GameCore::MatchConfig c;
  c.hairCount = hair;
  c.surface.radius = same ? std::sqrt(float(hair) / (4.0f * 3.14159265f * 7.2f)) : 12.0f;
  c.players.clear();
  c.players.push_back({"You", platform::Color::White(), true, 4.0f});
  for (int i = 1; i < 8; ++i) c.players.push_back({"Rival " + std::to_string(i), platform::Color::White(), false, 4.0f});
  platform::ManualWallClock wall;
  platform::RuntimeOptions o; o.seed = 1; o.wallClock = &wall;
  long rss0 = Rss(); long heap0 = Heap();
  auto t0 = std::chrono::steady_clock::now();
  platform::Runtime rt(o);
  auto templates = GameCore::MatchTemplates::Make(c);
  rt.Catalog().Add("Match", [&](platform::Scene& s) { GameCore::BuildMatch(s, c, templates); });
  rt.LoadSceneNow("Match");
  auto frame = [&] { wall.AdvanceSeconds(1.0 / 60); rt.Tick(1.0f / 60); };
  frame();
  auto t1 = std::chrono::steady_clock::now();
  long rss1 = Rss();
  frame();
  Templates::Observer::Instance().OnStartGame.Invoke();
  for (int i = 0; i < 30; ++i) frame();
  long rss2 = Rss();
  long heap2 = Heap();
  malloc_trim(0);
  long rss3 = Rss();
  std::printf("heap/unit %.0f  rss/unit after trim %.0f\n", double(heap2 - heap0) / hair, double(rss3 - rss0) / hair);
  auto t2 = std::chrono::steady_clock::now();
  CALLGRIND_START_INSTRUMENTATION;
  for (int i = 0; i < frames; ++i) frame();
  CALLGRIND_STOP_INSTRUMENTATION;
  auto t3 = std::chrono::steady_clock::now();
  std::printf("units %d build %.1f ms  frame %.1f us  rss/unit after build %.0f after settle %.0f\n",
              GameCore::HairSiteCount(c.surface, hair), std::chrono::duration<double, std::milli>(t1 - t0).count(),
              std::chrono::duration<double, std::micro>(t3 - t2).count() / frames,
              double(rss1 - rss0) / hair, double(rss2 - rss0) / hair);
}
