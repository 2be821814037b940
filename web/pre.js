// Runs inside the emitted module before the game starts (linked with --pre-js).
//
// Start-up phases (ms since navigation) for the benchmark: this script running, the wasm
// instantiated with the content package unpacked (just before main), main done
// (src/app/browser_loop.cpp), and the frames in which scenes were built.
Module['shearballPhases'] = {script: typeof performance !== 'undefined' ? performance.now() : 0, builds: []};
Module['onRuntimeInitialized'] = (function (before) {
  return function () {
    Module['shearballPhases'].runtime = performance.now();
    if (before) before();
  };
})(Module['onRuntimeInitialized']);

// Stored settings: the game keeps them in its per-user data folder, $XDG_DATA_HOME/shearball,
// here /data/shearball. /data is emscripten's IndexedDB file system: it is filled from the
// browser's storage before main() runs, and copied back whenever the game asks
// (Module.shearballPersist, after each write of the settings) and when the page is hidden.
Module['preRun'] = [].concat(Module['preRun'] || []);
Module['preRun'].push(function () {
  ENV['XDG_DATA_HOME'] = '/data';
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('shearball-storage');
  FS.syncfs(true, function (error) {
    if (error) {
      Module['shearballStorage'] = 'unavailable';
      console.warn('Shearball: this browser keeps no stored progress (' + error + '); playing without it.');
    } else {
      Module['shearballStorage'] = 'ready';
    }
    removeRunDependency('shearball-storage');
  });
});

(function () {
  var copying = false;  // one copy at a time: a second one at once would copy the same files again
  var again = false;
  var copies = 0;
  function copy() {
    copying = true;
    FS.syncfs(false, function (error) {
      copying = false;
      copies++;
      if (error) console.warn('Shearball: stored progress cannot be saved in this browser (' + error + ').');
      if (again) {
        again = false;
        copy();
      }
    });
  }
  Module['shearballPersist'] = function () {
    if (Module['shearballStorage'] !== 'ready') return;
    if (copying) again = true;
    else copy();
  };
  /// True when every write asked for has reached the browser's storage.
  Module['shearballPersisted'] = function () { return !copying && !again; };
  Module['shearballCopies'] = function () { return copies; };
  if (typeof document !== 'undefined') {
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') Module['shearballPersist']();
    });
  }
})();

// The later levels: the scene files of the levels after the first one come in a second
// package (later.data, unpacked into /content by its loader later.js, both made by
// emscripten's file packager; web/CMakeLists.txt splits the content). The page fetches it
// once the game runs; a load of a level whose file has not come yet waits for it
// (src/app/browser_loop.cpp). A page that names its scene (?scene=) gets it before the start.
// Module.shearballLater: "loading", then "ready" or "failed" (at Module.shearballLaterAt, ms).
Module['shearballLater'] = 'loading';
(function () {
  var started = false;
  function load(done) {
    if (started) return;
    started = true;
    fetch('later.data')
      .then(function (response) {
        if (!response.ok) throw new Error('later.data: ' + response.status + ' ' + response.statusText);
        return response.arrayBuffer();
      })
      .then(function (data) {
        // The loader takes the bytes fetched here instead of fetching them again: so every
        // failure reaches this page, not an uncaught error inside the loader.
        Module['getPreloadedPackage'] = function (name) {
          if (name !== 'later.data') return null;
          var bytes = data;
          data = null;
          return bytes;
        };
        var script = document.createElement('script');
        script.src = 'later.js';
        script.onload = function () { done(null); };
        script.onerror = function () { done('later.js could not be loaded'); };
        document.body.appendChild(script);
      })
      .catch(function (error) { done(String(error && error.message || error)); });
  }
  function finished(error) {
    Module['shearballLater'] = error ? 'failed' : 'ready';
    Module['shearballLaterAt'] = performance.now();  // for the benchmark
    if (error) {
      console.error('Shearball: the later levels could not be loaded (' + error + ').');
      if (Module['shearballLaterFailed']) Module['shearballLaterFailed'](error);
    }
  }
  var asked = Module['arguments'] || [];
  if (typeof document === 'undefined') return;
  if (asked.indexOf('--scene') >= 0) {
    Module['preRun'].push(function () {
      addRunDependency('shearball-later');
      load(function (error) {
        finished(error);
        removeRunDependency('shearball-later');
      });
    });
  } else {
    Module['postRun'] = [].concat(Module['postRun'] || []);
    Module['postRun'].push(function () {
      if (Module['shearballRunning']) load(finished);
    });
  }
})();
