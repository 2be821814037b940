#pragma once
/// Start-up hooks: static operations called once when the application starts (the first
/// runtime of the process runs them), before any scene loads.
///
///     SHEARBALL_STARTUP_HOOK(AnimatorHashes::CacheHashes);

namespace platform {

namespace detail {
bool RegisterStartupHook(void (*hook)());
}  // namespace detail

/// Runs every registered hook once per process; later calls do nothing.
void RunStartupHooks();

}  // namespace platform

#define SHEARBALL_STARTUP_HOOK(fn)                                                                  \
  namespace {                                                                                       \
  [[maybe_unused]] const bool SHEARBALL_STARTUP_CAT(kStartupHook_, __LINE__) =                      \
      ::platform::detail::RegisterStartupHook(&fn);                                                 \
  }
#define SHEARBALL_STARTUP_CAT_INNER(a, b) a##b
#define SHEARBALL_STARTUP_CAT(a, b) SHEARBALL_STARTUP_CAT_INNER(a, b)
