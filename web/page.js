// Starts one of the two programs in the canvas. The page's address chooses
// the program, its options and the environment switches that make sense in
// a browser, e.g. index.html?program=ripla2&res=1024x768&frame_ms=20.
'use strict';

(function () {
  const query = new URLSearchParams(location.search);
  const canvas = document.getElementById('canvas');
  const status = document.getElementById('status');
  const box = document.getElementById('box');
  const log = document.getElementById('log');
  const files = document.getElementById('files');

  const program = query.get('program') === 'ripla2' ? 'ripla2' : 'ripla3';
  // The threaded build needs shared memory, which a browser grants only to
  // a cross-origin isolated page.
  let threaded = self.crossOriginIsolated === true && query.get('mt') !== '0';

  const args = [];
  if (query.get('res')) args.push('-res', query.get('res'));
  if (query.get('screencapture')) args.push('-screencapture', query.get('screencapture'));
  const env = {};
  const switches = { frame_ms: 'RIPLA_FRAME_MS', board: 'RIPLA_BOARD',
                     platform: 'RIPLA_PLATFORM', no_font: 'RIPLA_NO_FONT' };
  for (const [name, variable] of Object.entries(switches)) {
    if (query.has(name)) env[variable] = query.get(name);
  }
  // A script is given as its text; it goes into the page's file system.
  const script = query.get('script');
  if (script !== null) env.RIPLA_SCRIPT = '/input_script.txt';
  if (query.get('sums') === '1') env.RIPLA_FRAME_SUMS = '/frame_sums.txt';

  // What the tests read; the page shows the same.
  const page = self.riplaPage = { program, threaded, frames: 0, ended: false, exitCode: null,
                                  boxes: [], saved: 0, captures: [], module: null, notices: [],
                                  // times=1: when each frame was shown (the bench reads them)
                                  frameTimes: query.get('times') === '1' ? [] : null,
                                  // inputs=1: each key and button message the program was given
                                  inputs: query.get('inputs') === '1' ? [] : null };

  document.getElementById('program').value = program;
  document.getElementById('res').value = query.get('res') || '';
  const mode = document.getElementById('mode');

  function notice(text) {
    page.notices.push(text);
    const line = document.createElement('div');
    line.className = 'notice';
    line.textContent = text;
    document.getElementById('notices').appendChild(line);
  }

  // The program's own thread limits (thread_limits.js, made from its
  // source at build time) bound what the page asks for; the calling thread
  // draws too, so the workers are one fewer than the threads.
  function thread_count() {
    const limits = self.riplaThreadLimits;
    const asked = query.get('threads');
    if (asked !== null) {
      const n = Number(asked);
      if (Number.isInteger(n) && n >= 1 && n <= limits.max) return n;
      notice('threads=' + asked + ' is not a whole number from 1 to ' + limits.max + '; using the default');
    }
    return Math.max(1, Math.min(navigator.hardwareConcurrency || 1, limits.defaultMax));
  }
  function choose_build() {
    delete env.RIPLA_RAST_THREADS;
    if (!threaded) {
      mode.textContent = 'one thread';
      return 0;
    }
    const threads = thread_count();
    env.RIPLA_RAST_THREADS = String(threads);
    mode.textContent = 'threaded build (' + threads + ' threads)';
    return threads - 1;
  }
  if (!threaded && query.has('threads')) {
    notice('threads=' + query.get('threads') + ' ignored: this page runs the one-thread build' +
           (self.crossOriginIsolated === true ? '' : ' (the server does not make it cross-origin isolated)'));
  }
  for (const id of ['program', 'res']) {
    document.getElementById(id).addEventListener('change', (event) => {
      query.set(id, event.target.value);
      if (!event.target.value) query.delete(id);
      location.search = query.toString();
    });
  }

  function write_log(line) {
    log.textContent += line + '\n';
    log.scrollTop = log.scrollHeight;
    console.log(line);
  }

  function offer(name, bytes) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    link.textContent = 'download ' + name;
    files.appendChild(link);
    return link;
  }

  // S and a capture run write files; the page offers each new or changed
  // one. S writes the file shown: data/ripla.txt, or a file the user opened.
  const watched = new Map([['/data/ripla.txt', null]]);  // path -> last mtime seen
  const save_links = new Map();
  const offered = new Set();
  function look_for_files() {
    const FS = page.module && page.module.FS;
    if (!FS) return;
    for (const [file, seen] of watched) {
      let time;
      try { time = FS.stat(file).mtime.getTime(); } catch (e) { continue; }  // no file: nothing to offer
      if (seen === null) watched.set(file, time);
      if (seen === null || time === seen) continue;
      watched.set(file, time);
      if (save_links.has(file)) save_links.get(file).remove();
      document.getElementById('saved')?.removeAttribute('id');
      const link = offer(file.slice(file.lastIndexOf('/') + 1), FS.readFile(file));
      link.id = 'saved';
      save_links.set(file, link);
      page.saved += 1;
    }
    for (const name of FS.readdir('/')) {
      if (!/^scrn\d+\.tga$/.test(name) || offered.has(name)) continue;
      offered.add(name);
      offer(name, FS.readFile('/' + name)).className = 'capture';
      page.captures.push(name);
    }
  }

  // The user's own surface file goes into a folder of its own under /user,
  // so an earlier file the program may still show (and S may write) is never
  // written over, and the program opens it as it opens a file dropped on a
  // desktop window: framed and lit, or a message box and the scene kept.
  let user_files = 0;
  function take_user_file(file) {
    file.arrayBuffer().then((buffer) => {
      if (!page.module || page.ended) return;
      const FS = page.module.FS;
      user_files += 1;
      const folder = '/user/' + user_files;
      if (user_files === 1) FS.mkdir('/user');
      FS.mkdir(folder);
      // A browser's file names have no slash; one that had could not stay one name here.
      const name = file.name.replace(/[\/\0]/g, '_') || 'surface.txt';
      const where = folder + '/' + name;
      FS.writeFile(where, new Uint8Array(buffer));
      watched.set(where, FS.stat(where).mtime.getTime());
      (page.module.riplaFiles ||= []).push(where);
      status.textContent = 'opening ' + name;
      page.userFile = name;
      canvas.focus();
    });
  }
  document.getElementById('open').addEventListener('change', (event) => {
    if (event.target.files[0]) take_user_file(event.target.files[0]);
    event.target.value = '';  // the same file chosen again opens again
  });
  canvas.addEventListener('dragover', (event) => { event.preventDefault(); canvas.classList.add('drop'); });
  canvas.addEventListener('dragleave', () => canvas.classList.remove('drop'));
  canvas.addEventListener('drop', (event) => {
    event.preventDefault();
    canvas.classList.remove('drop');
    if (event.dataTransfer.files[0]) take_user_file(event.dataTransfer.files[0]);
  });

  canvas.addEventListener('click', () => {
    canvas.focus();
    if (!page.ended && document.pointerLockElement !== canvas && canvas.requestPointerLock) {
      const asked = canvas.requestPointerLock();
      if (asked && asked.catch) asked.catch(() => {});  // refused: the drag still works
    }
  });

  let second_start = performance.now();
  let second_frames = 0;
  function on_frame() {
    page.frames += 1;
    second_frames += 1;
    const now = performance.now();
    if (page.frameTimes) page.frameTimes.push(now);
    if (now - second_start >= 1000) {
      page.fps = second_frames * 1000 / (now - second_start);
      status.textContent = program + ' running, ' + page.fps.toFixed(1) + ' frames/s';
      second_start = now;
      second_frames = 0;
    }
    if (page.frames % 8 === 0) look_for_files();
  }

  // A fault (a trap, an exception in the page's part) stops the program:
  // the page says so and why, once.
  function on_stop(what) {
    if (page.ended) return;
    page.ended = true;
    page.stopped = String(what);
    if (document.pointerLockElement) document.exitPointerLock();
    status.className = 'ended';
    status.textContent = program + ' stopped: ' + what + '. Reload the page to start it again.';
    console.error(program + ' stopped:', what);
  }

  function on_exit(code) {
    if (page.ended) return;
    page.ended = true;
    page.exitCode = code;
    look_for_files();
    if (document.pointerLockElement) document.exitPointerLock();
    status.className = 'ended';
    status.textContent = program + ' has ended (exit code ' + code + '). Reload the page to start it again.';
  }

  canvas.addEventListener('contextmenu', (event) => event.preventDefault());  // the right button picks

  const config = {
    canvas,
    arguments: args,
    riplaWorkers: 0,
    print: write_log,
    printErr: write_log,
    preRun: [(module) => {
      for (const [name, value] of Object.entries(env)) module.ENV[name] = value;
      if (script !== null) module.FS.writeFile('/input_script.txt', script);
    }],
    onRuntimeInitialized() { status.textContent = program + ' running'; canvas.focus(); },
    onDisplay(width, height) { page.width = width; page.height = height; },
    onFrame: on_frame,
    onMessageBox(caption, kind, text) {
      page.boxes.push(caption + ' [' + kind + ']: ' + text);
      box.textContent = caption + ': ' + text;
    },
    onTitle(title) { page.title = title; },
    onFileRefused(where) { notice(where + ' was not opened: its name is too long'); },
    onExit: on_exit,
    onAbort: on_stop,
    onStop: on_stop,
    onInput: page.inputs ? (message, code) => page.inputs.push([message, code]) : undefined,
  };

  // The threaded build when the page may run it, else (or when it cannot be
  // loaded) the one-thread build beside it.
  function load() {
    config.riplaWorkers = choose_build();
    const file = program + (threaded ? '-mt' : '') + '.js';
    const loader = document.createElement('script');
    loader.src = file;
    loader.onload = () => {
      createRipla(config).then((module) => { page.module = module; }, on_stop);
    };
    loader.onerror = () => {
      loader.remove();
      if (threaded) {
        notice('could not load ' + file + ': running the one-thread build');
        threaded = page.threaded = false;
        load();
        return;
      }
      status.className = 'ended';
      status.textContent = 'could not load ' + file;
    };
    document.body.appendChild(loader);
  }
  load();
})();
