// The page's half of the browser platform seam (src/platform/web/browser.cpp).
mergeInto(LibraryManager.library, {
  // SDL's audio calls these from its inline JS, where Emscripten does not see them.
  kestrel_web_open_link__deps: ['$autoResumeAudioContext', '$dynCall'],
  // Opens an http(s) link (already checked by the game) in a new tab.
  kestrel_web_open_link: function (url) {
    var link = UTF8ToString(url);
    var tab = window.open(link, '_blank', 'noopener');
    if (!tab) console.warn('Kestrel: the link did not open (a pop-up blocker?): ' + link);
  },
  // Calls frame() on each animation frame while it returns non-zero. Before the
  // first, the stack pointer goes to stackPointer, below the frames of the C++ calls
  // that started the loop (they stay alive for the page's lifetime), and stays there.
  // Module.kestrelFrameMs keeps how long each of the last 1024 frames took in the game
  // (its own work and its WebGL calls, not the browser's compositing), for figures.
  kestrel_web_run_frames: function (frame, stackPointer) {
    var first = true;
    var times = Module.kestrelFrameMs = new Float32Array(1024);
    var n = 0;
    Module.kestrelFrameCount = function () { return n; };
    function tick() {
      if (first) { stackRestore(stackPointer); first = false; }
      var t0 = performance.now();
      var more = {{{ makeDynCall('i', 'frame') }}}();
      times[n++ % times.length] = performance.now() - t0;
      if (more) requestAnimationFrame(tick);
    }
    requestAnimationFrame(tick);
  },
  // The store committed: its folder is copied to IndexedDB once the current
  // frame's work is done (several commits in a row make one copy).
  kestrel_web_store_committed: function () {
    if (Module.kestrelSaveStore) Module.kestrelSaveStore();
  },
});
