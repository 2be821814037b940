// Runs inside the emitted module before the game starts (linked with --pre-js).
//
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
