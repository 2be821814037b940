#pragma once
// What a headless or one-scene run tells the player about stored progress.
//
// Runs through the level flow play from the progress stored in the data folder, and say so.
// A run of one scene (`--scene`) or a sandbox match (`--hair`) plays on its own: its
// settings live in memory only, so it never moves the player's stored progress, and a level
// is shown as a player meets it on a first run through the levels queue (its own number on
// the level bars, not "LEVEL 1").

#include "app/options.h"
#include "platform/runtime/runtime.h"

#include <iosfwd>

namespace shearball {

/// True for runs that play one scene or a sandbox match rather than the level flow.
bool PlaysOnItsOwn(const Options& options);

/// One line: the stored level the run starts from and the file it is stored in (or that
/// there is no stored progress yet). Call with the first scene (the preloader) loaded.
void PrintStoredProgress(platform::Runtime& runtime, std::ostream& out);

/// When the active scene's level sequence lists it at place i > 0 of its queue, stores (in
/// the run's own settings) the progress of a first run that reached it, loads the scene
/// again so its screens show it, and prints one line saying so.
void PlaceSceneInItsQueue(platform::Runtime& runtime, std::ostream& out);

}  // namespace shearball
