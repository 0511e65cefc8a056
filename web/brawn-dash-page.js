// The page around the game: reads the address's options, checks that the browser can run the
// game before anything is downloaded, shows the download's progress, keeps the preferences folder
// in the browser's storage, and says in words when the game cannot start.
//
// Address options (the page's equivalents of the program's own):
//   ?loop=gloves   the glove runner (loop=main, the default, is the strength runner)
//   ?seed=N        the random generator's seed
//   ?autoplay=1    the bot plays
//   ?trace=1       every trace line goes to window.brawnTrace and window.onBrawnTrace(line)
//   ?prefs=KEY     a preferences store of its own (letters, digits, '-' and '_')
// The page marks its start-up for performance tools: brawn-prerun, brawn-wasm-compiled, brawn-running.
// window.brawnDump() gives the scene dump of the running game as JSON text; window.brawnAudioStates()
// the state of its sound contexts.
// document.body.dataset.state is "loading", "running" or "error"; #message says what went wrong.
'use strict';
(function () {
  const body = document.body;
  const canvas = document.getElementById('canvas');
  const message = document.getElementById('message');
  const notice = document.getElementById('notice');
  const fill = document.getElementById('fill');
  const progressText = document.getElementById('progress');

  function fail(text) {
    if (body.dataset.state === 'error') return;
    body.dataset.state = 'error';
    message.textContent = text;
    message.hidden = false;
  }

  let noticeTimer = 0;
  function say(text) {
    notice.textContent = text;
    notice.hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => { notice.hidden = true; }, 10000);
  }

  window.brawnTrace = [];
  window.brawnDump = function () { return ''; };

  // The address's options, checked here so that a mistyped one is named rather than ignored.
  const query = new URLSearchParams(location.search);
  const args = [];
  const problems = [];
  const loop = query.get('loop');
  if (loop !== null) {
    if (loop === 'main' || loop === 'gloves') args.push('--loop', loop);
    else problems.push('"loop=' + loop + '" is not one of the game\'s loops: use loop=main or loop=gloves.');
  }
  const seed = query.get('seed');
  if (seed !== null) {
    if (/^[0-9]{1,10}$/.test(seed)) args.push('--seed', seed);
    else problems.push('"seed=' + seed + '" is not a seed: a seed is a whole number, such as seed=7.');
  }
  const autoplay = query.get('autoplay');
  if (autoplay === '1') args.push('--autoplay');
  else if (autoplay !== null && autoplay !== '0') problems.push('"autoplay=' + autoplay + '": use autoplay=1 to let the bot play.');
  const traceOn = query.get('trace') === '1';
  if (traceOn) args.push('--trace', '/dev/brawn-trace');
  const key = query.get('prefs');
  // The key becomes a folder name, so it is held to a plain word.
  if (key !== null && !/^[A-Za-z0-9_-]{1,64}$/.test(key))
    problems.push('"prefs=' + key + '" is not a usable store name: use up to 64 letters, digits, "-" or "_".');
  args.push('--prefs', key ? '/persist/' + key + '/prefs.json' : '/persist/prefs.json');
  if (problems.length) {
    fail('This address asks for something the game does not know:\n' + problems.join('\n'));
    return;
  }

  function webgl2() {
    try {
      return !!document.createElement('canvas').getContext('webgl2');
    } catch (e) {
      return false;
    }
  }
  if (!webgl2()) {
    fail('Brawn Dash needs WebGL 2 to draw its 3D world, and this browser does not offer it: it may be ' +
         'switched off in the browser\'s settings, or the graphics driver may be blocked. Try switching ' +
         'hardware acceleration on, or another browser.');
    return;
  }

  // No scrolling, zooming, pull-to-refresh, long-press menu or double-tap zoom on the game.
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  document.addEventListener('touchmove', (e) => e.preventDefault(), { passive: false });
  document.addEventListener('gesturestart', (e) => e.preventDefault());
  document.addEventListener('dblclick', (e) => e.preventDefault());

  // Browsers start sound only from a person's gesture: each sound context made is woken on the
  // first touch, click or key (touchstart alone does not count as one).
  const audioContexts = [];
  const NativeAudioContext = window.AudioContext || window.webkitAudioContext;
  if (NativeAudioContext) {
    class TrackedAudioContext extends NativeAudioContext {
      constructor(...options) {
        super(...options);
        audioContexts.push(this);
      }
    }
    window.AudioContext = TrackedAudioContext;
    if (window.webkitAudioContext) window.webkitAudioContext = TrackedAudioContext;
  }
  function wakeAudio() {
    for (const context of audioContexts)
      if (context.state === 'suspended') context.resume().catch(() => {});
  }
  for (const type of ['touchend', 'pointerup', 'mousedown', 'keydown'])
    window.addEventListener(type, wakeAudio, { capture: true, passive: true });
  // For tests: the state of each sound context ("suspended" until the first gesture, then "running").
  window.brawnAudioStates = () => audioContexts.map((context) => context.state);

  // The preferences folder lives in IndexedDB. Copies to it run one at a time; a write that comes
  // in meanwhile is folded into one more copy after it.
  let storageKept = true;
  let syncing = false;
  let syncAgain = false;
  function refuseStorage(why) {
    if (!storageKept) return;
    storageKept = false;
    say('Your progress will not be kept: this browser does not let the game store it (' + why + '). You can play on.');
  }
  function persist() {
    if (!storageKept) return;
    if (syncing) {
      syncAgain = true;
      return;
    }
    syncing = true;
    Module.FS.syncfs(false, (error) => {
      syncing = false;
      if (error) refuseStorage(describe(error));
      else if (syncAgain) {
        syncAgain = false;
        persist();
      }
    });
  }
  function describe(error) {
    if (!error) return 'no reason given';
    return (error.name && error.name !== 'Error' ? error.name + ': ' : '') + (error.message || String(error));
  }

  function openStorage() {
    const FS = Module.FS;
    FS.mkdir('/persist');
    FS.mount(Module.IDBFS, {}, '/persist');
    Module.addRunDependency('brawn-storage');
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      Module.removeRunDependency('brawn-storage');
    };
    // A browser that never answers must not keep the game from starting.
    const timer = setTimeout(() => {
      refuseStorage('the browser\'s storage did not answer');
      finish();
    }, 10000);
    try {
      if (!window.indexedDB) throw new Error('IndexedDB is not available');
      FS.syncfs(true, (error) => {
        clearTimeout(timer);
        if (error) refuseStorage(describe(error));
        finish();
      });
    } catch (error) {
      clearTimeout(timer);
      refuseStorage(describe(error));
      finish();
    }
  }

  // Trace lines arrive byte by byte on a device of the game's file system.
  let traceBytes = [];
  const decoder = new TextDecoder();
  function traceByte(byte) {
    if (byte === null || byte === undefined) return;
    if (byte !== 10) {
      traceBytes.push(byte);
      return;
    }
    const line = decoder.decode(new Uint8Array(traceBytes));
    traceBytes = [];
    window.brawnTrace.push(line);
    if (typeof window.onBrawnTrace === 'function') {
      try {
        window.onBrawnTrace(line);
      } catch (e) {
        console.error(e);
      }
    }
  }

  // Download progress over both files, the program and the content.
  const sizes = { wasm: [0, 0], data: [0, 0] };
  function showProgress() {
    const loaded = sizes.wasm[0] + sizes.data[0];
    const total = sizes.wasm[1] + sizes.data[1];
    if (total <= 0) return;
    const share = Math.min(1, loaded / total);
    fill.style.width = (share * 100).toFixed(1) + '%';
    progressText.textContent = share < 1 ? 'Loading… ' + Math.floor(share * 100) + '%' : 'Starting…';
  }

  const errors = [];
  let saveFailureSaid = false;
  const Module = {
    canvas: canvas,
    arguments: args,
    print: (text) => console.log(text),
    // The log writes everything to stderr; only its errors are the console's errors.
    printErr: (text) => {
      if (/^(error: |brawn-dash: )/.test(text)) console.error(text);
      else if (text.startsWith('warning: ')) console.warn(text);
      else console.log(text);
      errors.push(text);
      if (errors.length > 20) errors.shift();
      // The preferences store's own reports, which a player on a phone has no console to read.
      if (/^(warning|error): preferences file .* is unreadable/.test(text)) {
        say('Your saved progress could not be read. It was kept aside, and the game starts afresh.');
        persist();  // the file kept aside reaches the browser's storage now, not at the next save
      } else if (/^error: cannot save preferences/.test(text) && !saveFailureSaid) {
        saveFailureSaid = true;
        say('Your progress could not be saved just now; the game tries again at the next save.');
      }
    },
    setStatus: (text) => {
      const m = /\((\d+)\/(\d+)\)/.exec(text || '');
      if (m) {
        sizes.data = [Number(m[1]), Number(m[2])];
        showProgress();
      }
    },
    preRun: [function () {
      performance.mark('brawn-prerun');
      openStorage();
      if (traceOn) Module.FS.createDevice('/dev', 'brawn-trace', null, traceByte);
    }],
    // The program's download, counted piece by piece for the progress bar while the browser
    // compiles it as it arrives.
    instantiateWasm: function (imports, done) {
      (async () => {
        const response = await fetch('brawn-dash.wasm');
        if (!response.ok) throw new Error('brawn-dash.wasm: ' + response.status + ' ' + response.statusText);
        sizes.wasm[1] = Number(response.headers.get('Content-Length')) || 3e6;
        const reader = response.body.getReader();
        const counted = new ReadableStream({
          async pull(controller) {
            const { done: end, value } = await reader.read();
            if (end) {
              controller.close();
              return;
            }
            sizes.wasm[0] += value.length;
            showProgress();
            controller.enqueue(value);
          },
        });
        const result = await WebAssembly.instantiateStreaming(
          new Response(counted, { headers: { 'Content-Type': 'application/wasm' } }), imports);
        performance.mark('brawn-wasm-compiled');
        done(result.instance, result.module);
      })().catch((error) => {
        fail('The game could not be downloaded (' + describe(error) + '). Check the connection and reload the page.');
      });
      return {};
    },
    onAbort: (what) => {
      fail('The game stopped: ' + (what || 'an unexpected error') + (errors.length ? '\n' + errors.join('\n') : ''));
    },
    brawnPersist: persist,
    brawnState: (what, status) => {
      if (what === 'running') {
        performance.mark('brawn-running');
        body.dataset.state = 'running';
        window.brawnDump = () => Module.ccall('brawn_dump', 'string', [], []);
      } else if (what === 'error' || status !== 0) {
        // The program's own failure lines start with its name; the log's lines around them do not.
        const own = errors.filter((line) => line.startsWith('brawn-dash: '));
        const said = (own.length ? own : errors).map((line) => line.replace(/^brawn-dash: /, '')).filter((line) => line.trim() !== '');
        fail('The game could not go on:\n' + (said.length ? said.join('\n') : 'it stopped with status ' + status + '.'));
      } else {
        say('The game has ended. Reload the page to play again.');
      }
    },
  };
  window.Module = Module;

  // A download that fails after the page started it surfaces here (the content package's loader
  // throws from its request's callback).
  window.addEventListener('error', (event) => {
    if (body.dataset.state !== 'loading') return;
    const text = describe(event.error || { message: event.message });
    fail(/brawn-dash\.data|NetworkError|: http/i.test(text)
      ? 'The game\'s content could not be downloaded (' + text + '). Check the connection and reload the page.'
      : 'The game could not start: ' + text);
  });

  const script = document.createElement('script');
  script.src = 'brawn-dash.js';
  script.onerror = () => fail('The game could not be downloaded (brawn-dash.js did not arrive). Check the connection and reload the page.');
  body.appendChild(script);
})();
