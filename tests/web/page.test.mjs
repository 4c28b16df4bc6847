// The page in headless Chromium: it starts and answers keys and the mouse,
// and a scripted run gives the same frames, captures and saved file as the
// native build, frame by frame, on one thread and on two.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  ROOT, WEB_DIR, canvas_pixels, open_page, page_url, read_page_file, run_native, start_browser,
  start_server, wait_for_end, wait_frames, wait_until,
} from './harness.mjs';

// Each test's own limit, so a page that never ends fails fast.
const LIMIT = { timeout: 420000 };

let browser, plain, isolated;

before(async () => {
  browser = await start_browser();
  plain = await start_server(false);
  isolated = await start_server(true);
});

after(async () => {
  await browser?.close();
  plain?.stop();
  isolated?.stop();
});

// The demo tour, with a save before its end: every feature, captures and S.
// Vertical sync off: the page then takes frames as fast as it can draw them.
const SCRIPT = 'key V\n' + fs.readFileSync(path.join(ROOT, 'scripts/demo.txt'), 'utf8')
  .replace(/key Escape\s*$/, 'key S\nframes 2\nkey Escape\n');

test('the page starts ripla3, answers keys and the mouse, and says when Escape ended it', LIMIT, async () => {
  const { page, errors, close } = await open_page(browser, page_url(plain, { res: '640x480', frame_ms: '20' }));
  try {
    await wait_until(page, () => self.riplaPage && self.riplaPage.frames >= 10);
    const first = await canvas_pixels(page);
    assert.ok(first.lit > first.total / 20, 'the scene is drawn, not black: ' + first.lit + ' lit pixels');

    await page.focus('#canvas');
    await page.keyboard.press('v');  // no waiting for the display: quicker on a busy machine
    await page.keyboard.press('p');  // the waves stand still, so only commands change the image
    // Past the first rate measurement (a second of the frame clock), the statistics stand still too.
    await wait_until(page, () => self.riplaPage.frames >= 60);
    const still = (await canvas_pixels(page)).hash;
    await wait_frames(page, 3);
    assert.equal((await canvas_pixels(page)).hash, still, 'paused, the image stands still');

    await page.keyboard.press('F1');
    await wait_frames(page, 3);
    assert.notEqual((await canvas_pixels(page)).hash, still, 'F1 shows the help screen');
    await page.keyboard.press('F1');
    await wait_frames(page, 3);
    assert.equal((await canvas_pixels(page)).hash, still, 'F1 again hides it');

    await page.keyboard.press('w');
    await wait_frames(page, 3);
    assert.notEqual((await canvas_pixels(page)).hash, still, 'W draws the wireframe');
    await page.keyboard.press('w');
    await wait_frames(page, 3);

    // Press, move and release in one turn of the page, so no frame falls
    // between the movement and the release (the spin is the movement since
    // the last frame).
    await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const box = canvas.getBoundingClientRect();
      const x = box.left + box.width / 2, y = box.top + box.height / 2;
      const mouse = (type, dx, dy, target) => target.dispatchEvent(new MouseEvent(type, {
        clientX: x + dx, clientY: y + dy, button: 0, buttons: type === 'mouseup' ? 0 : 1, bubbles: true }));
      mouse('mousedown', 0, 0, canvas);
      for (let step = 1; step <= 3; ++step) mouse('mousemove', step * 20, step * 8, canvas);
      mouse('mouseup', 60, 24, canvas);
    });
    await wait_frames(page, 3);
    const spinning = (await canvas_pixels(page)).hash;
    await wait_frames(page, 5);
    assert.notEqual((await canvas_pixels(page)).hash, spinning, 'the drag set the lighting spinning');

    // The browser keeps the first Escape for itself while the pointer is locked.
    await page.evaluate(() => document.pointerLockElement && document.exitPointerLock());
    await page.focus('#canvas');
    await page.keyboard.press('Escape');
    assert.equal(await wait_for_end(page), 0);
    assert.match(await page.locator('#status').textContent(), /ripla3 has ended \(exit code 0\)/);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

function sums_of(text) {
  return text.trim().split('\n');
}

function first_difference(a, b) {
  for (let i = 0; i < Math.max(a.length, b.length); ++i) if (a[i] !== b[i]) return i;
  return -1;
}

describe('a scripted run gives the native frames', () => {
  for (const program of ['ripla3', 'ripla2']) {
    for (const threads of [1, 2]) {
      test(program + ', ' + threads + (threads > 1 ? ' threads' : ' thread'), LIMIT, async () => {
        const server = threads > 1 ? isolated : plain;
        const native = run_native(program, ['-res', '800x600', '-screencapture', '1'], {
          RIPLA_FRAME_MS: '20', RIPLA_SCRIPT: 'script.txt', RIPLA_FRAME_SUMS: 'sums.txt',
          RIPLA_RAST_THREADS: String(threads),
        }, { 'script.txt': SCRIPT });
        assert.equal(native.status, 0, native.stderr);
        const expected = sums_of(fs.readFileSync(path.join(native.folder, 'sums.txt'), 'utf8'));

        const { page, errors, close } = await open_page(browser, page_url(server, {
          program, res: '800x600', screencapture: '1', frame_ms: '20', script: SCRIPT, sums: '1',
          threads: String(threads),
        }));
        try {
          assert.equal(await wait_for_end(page), 0);
          assert.equal(await page.evaluate(() => self.riplaPage.threaded), threads > 1);
          const got = sums_of((await read_page_file(page, '/frame_sums.txt')).toString());
          const at = first_difference(got, expected);
          assert.equal(at, -1, 'first different frame: page ' + got[at] + ', native ' + expected[at]);
          // Visitors read the program's own messages only.
          assert.doesNotMatch(await page.locator('#log').textContent(), /emscripten|Blocking on the main thread/);

          // The captures and the saved file, as the page offers them for download.
          const captures = await page.evaluate(() => self.riplaPage.captures);
          const native_captures = fs.readdirSync(native.folder).filter((n) => /^scrn\d+\.tga$/.test(n));
          assert.deepEqual([...captures].sort(), native_captures.sort());
          const downloads = threads === 1 && program === 'ripla3';
          for (const name of captures) {
            let bytes;
            if (downloads) {
              const [download] = await Promise.all([page.waitForEvent('download'),
                page.locator('a[download="' + name + '"]').click()]);
              bytes = fs.readFileSync(await download.path());
            } else {
              bytes = await read_page_file(page, '/' + name);
            }
            assert.ok(bytes.equals(fs.readFileSync(path.join(native.folder, name))), name + ' as native');
          }
          await wait_until(page, () => self.riplaPage.saved > 0);
          const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#saved').click()]);
          const saved = fs.readFileSync(await download.path());
          assert.ok(saved.equals(fs.readFileSync(path.join(native.folder, 'data/ripla.txt'))),
                    'S saved the bytes native S saves');
          assert.deepEqual(errors, []);
        } finally {
          await close();
        }
      });
    }
  }
});

// A dome of one bicubic Bezier patch as an OBJ surface, its points given
// from the end (negative indices) as a user's exporter may write them.
function dome_obj() {
  let text = '# a dome\n';
  for (let i = 0; i < 4; ++i) {
    for (let j = 0; j < 4; ++j) {
      const inner = (i === 1 || i === 2) && (j === 1 || j === 2);
      text += 'v ' + (j - 1.5) + ' ' + (i - 1.5) + ' ' + (inner ? 2 : 0) + '\n';
    }
  }
  const indices = Array.from({ length: 16 }, (_, k) => k - 16).join(' ');
  return text + 'cstype bezier\ndeg 3 3\nsurf 0 1 0 1 ' + indices + '\nparm u 0 1\nparm v 0 1\nend\n';
}

// How much of the picture the model covers, and how bright it is there.
function coverage(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let covered = 0, level = 0;
    for (let i = 0; i < data.length; i += 4) {
      const brightest = Math.max(data[i], data[i + 1], data[i + 2]);
      if (brightest > 0) { covered += 1; level += brightest; }
    }
    const centre = 4 * ((canvas.height >> 1) * canvas.width + (canvas.width >> 1));
    return { part: covered / (data.length / 4), mean: covered ? level / covered : 0,
             centre: Math.max(data[centre], data[centre + 1], data[centre + 2]) };
  });
}

function drop_on_canvas(page, name, text) {
  return page.evaluate(([name, text]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([text], name));
    document.getElementById('canvas').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
  }, [name, text]);
}

// S offers the shown file under its own name; without a change its bytes are the file's.
async function save_and_download(page) {
  const before = await page.evaluate(() => self.riplaPage.saved);
  await page.keyboard.press('s');
  await wait_until(page, (count) => self.riplaPage.saved > count, before);
  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#saved').click()]);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
}

test('a file of the user, opened or dropped, is shown framed and lit and S downloads it', LIMIT, async () => {
  const { page, errors, dialogs, close } = await open_page(browser, page_url(plain, { res: '640x480', frame_ms: '20' }));
  try {
    await wait_until(page, () => self.riplaPage && self.riplaPage.frames >= 3);
    await page.focus('#canvas');
    await page.keyboard.press('p');
    await wait_frames(page, 2);
    const shipped = await canvas_pixels(page);

    const vase = fs.readFileSync(path.join(ROOT, 'data/vase.bpt'));
    const dome = Buffer.from(dome_obj());
    for (const [name, bytes, how] of [['vase.bpt', vase, 'button'], ['dome.obj', dome, 'drop']]) {
      if (how === 'button') await page.setInputFiles('#open', { name, mimeType: 'text/plain', buffer: bytes });
      else await drop_on_canvas(page, name, bytes.toString());
      // Shown at once, no L: the program names it in the page's title.
      await wait_until(page, (title) => self.riplaPage.title === title, 'Ripla - ' + name);
      await wait_frames(page, 2);
      const shown = await coverage(page);
      assert.notEqual((await canvas_pixels(page)).hash, shipped.hash, name + ': not the shipped view');
      assert.ok(shown.part > 0.1 && shown.part < 0.9, name + ' fills a fair part of the picture: ' + shown.part);
      assert.ok(shown.centre > 0, name + ' covers the centre');
      assert.ok(shown.mean > 60, name + ' is lit on the side facing the camera: mean level ' + shown.mean);

      const saved = await save_and_download(page);
      assert.equal(saved.name, name);
      assert.ok(saved.bytes.equals(bytes), 'S saved ' + name + ' byte for byte');
    }

    // A file that cannot be read: the program's box names it, the dome stays
    // (its waves stand still until P, so the picture does too).
    const kept = (await canvas_pixels(page)).hash;
    await drop_on_canvas(page, 'quadratic.obj', 'v 0 0 0\ncstype bezier\ndeg 2 2\nsurf 0 1 0 1 1 1 1 1 1 1 1 1 1\nend\n');
    await wait_until(page, () => self.riplaPage.boxes.length > 0);
    assert.match(dialogs.join('\n'), /quadratic\.obj, line 3/);
    await wait_frames(page, 2);
    assert.equal(await page.evaluate(() => self.riplaPage.title), 'Ripla - dome.obj');
    assert.equal((await canvas_pixels(page)).hash, kept, 'the dome is still shown');

    assert.ok((await read_page_file(page, '/data/ripla.txt')).equals(fs.readFileSync(path.join(ROOT, 'data/ripla.txt'))),
              'data/ripla.txt is untouched');
    assert.equal(await page.evaluate(() => self.riplaPage.ended), false);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

// What reaches the program as key and button messages.
const WM = { KEYDOWN: 0x100, KEYUP: 0x101, LBUTTONDOWN: 0x201, LBUTTONUP: 0x202, RBUTTONDOWN: 0x204,
             RBUTTONUP: 0x205 };
const VK = { SHIFT: 0x10, LEFT: 0x25, UP: 0x26, RIGHT: 0x27, ADD: 0x6B, OEM_PLUS: 0xBB, OEM_MINUS: 0xBD };

// Dispatches the events in one turn of the page and returns, once the
// program has had two frames to take them, the messages it was given.
async function messages_after(page, events) {
  await page.evaluate((list) => {
    self.riplaPage.inputs.length = 0;
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    for (const [kind, type, init, where] of list) {
      const target = where === 'window' ? window : where === 'body' ? document.body : canvas;
      if (type === 'hidden') {
        Object.defineProperty(document, 'hidden', { value: true, configurable: true });
        Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
        delete document.hidden;
        delete document.visibilityState;
      } else if (kind === 'key') {
        target.dispatchEvent(new KeyboardEvent(type, { bubbles: true, cancelable: true, ...init }));
      } else if (kind === 'mouse') {
        target.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, clientX: box.left + 10,
                                                    clientY: box.top + 10, ...init }));
      } else {
        target.dispatchEvent(new FocusEvent(type));
      }
    }
  }, events);
  await wait_frames(page, 2);
  return page.evaluate(() => self.riplaPage.inputs.map(([message, code]) => [message, code]));
}

const only = (messages, kind) => messages.filter(([message]) => message === kind);

test('every press reaches the program with its release, once, whatever the layout or the focus', LIMIT, async () => {
  const { page, errors, close } = await open_page(browser, page_url(plain, { res: '640x480', frame_ms: '20',
                                                                          inputs: '1' }));
  try {
    await wait_until(page, () => self.riplaPage && self.riplaPage.frames >= 3);
    const down = (key, code, more = {}) => ['key', 'keydown', { key, code, ...more }];
    const up = (key, code, more = {}) => ['key', 'keyup', { key, code, ...more }];
    const ctrl = { ctrlKey: true };
    // Letters and + and - by what the key types, the rest by place; a
    // release carries its press's key even when Shift changed what it types.
    for (const [events, expected, what] of [
      [[down('ArrowUp', 'ArrowUp'), down('Control', 'ControlLeft', ctrl), up('ArrowUp', 'ArrowUp', ctrl)],
       [[WM.KEYDOWN, VK.UP], [WM.KEYUP, VK.UP]], 'a release with Ctrl held'],
      [[down('Shift', 'ShiftLeft', { shiftKey: true }), up('Shift', 'ShiftLeft', ctrl)],
       [[WM.KEYDOWN, VK.SHIFT], [WM.KEYUP, VK.SHIFT]], 'Shift let go with Ctrl held'],
      [[down('r', 'KeyR', ctrl)], [], 'the browser keeps Ctrl shortcuts'],
      [[down('z', 'KeyY'), up('z', 'KeyY')], [[WM.KEYDOWN, 0x5A], [WM.KEYUP, 0x5A]], 'German Z'],
      [[down('a', 'KeyQ'), up('a', 'KeyQ')], [[WM.KEYDOWN, 0x41], [WM.KEYUP, 0x41]], 'French A'],
      [[down('+', 'BracketRight'), up('+', 'BracketRight')], [[WM.KEYDOWN, VK.OEM_PLUS], [WM.KEYUP, VK.OEM_PLUS]],
       'German +'],
      [[down('-', 'Slash'), up('-', 'Slash')], [[WM.KEYDOWN, VK.OEM_MINUS], [WM.KEYUP, VK.OEM_MINUS]], 'German -'],
      [[down('=', 'Equal'), up('+', 'Equal', { shiftKey: true })],
       [[WM.KEYDOWN, VK.OEM_PLUS], [WM.KEYUP, VK.OEM_PLUS]], 'US = then Shift'],
      [[down('+', 'NumpadAdd'), up('+', 'NumpadAdd')], [[WM.KEYDOWN, VK.ADD], [WM.KEYUP, VK.ADD]], 'keypad +'],
      [[down('ArrowLeft', 'ArrowLeft'), ['mouse', 'mousedown', { button: 0 }], ['focus', 'blur', {}, 'window']],
       [[WM.KEYDOWN, VK.LEFT], [WM.LBUTTONDOWN], [WM.KEYUP, VK.LEFT], [WM.LBUTTONUP]], 'the page lost the focus'],
      [[down('ArrowRight', 'ArrowRight'), ['mouse', 'mousedown', { button: 2, buttons: 2 }], ['page', 'hidden']],
       [[WM.KEYDOWN, VK.RIGHT], [WM.RBUTTONDOWN], [WM.KEYUP, VK.RIGHT], [WM.RBUTTONUP]], 'the page was hidden'],
      [[['mouse', 'mousedown', { button: 0 }], ['mouse', 'mouseup', { button: 0 }]],
       [[WM.LBUTTONDOWN], [WM.LBUTTONUP]], 'a click on the picture'],
      [[['mouse', 'mousedown', { button: 0 }], ['mouse', 'mouseup', { button: 0 }, 'body']],
       [[WM.LBUTTONDOWN], [WM.LBUTTONUP]], 'a release beside the picture'],
      [[['mouse', 'mousedown', { button: 2, buttons: 2 }], ['mouse', 'mouseup', { button: 2 }]],
       [[WM.RBUTTONDOWN], [WM.RBUTTONUP]], 'a right click'],
    ]) {
      const got = (await messages_after(page, events))
        .map(([message, code]) => message >= WM.LBUTTONDOWN ? [message] : [message, code]);
      assert.deepEqual(got, expected, what);
    }
    // The browser's menu does not open over the picture: the right button picks.
    assert.equal(await page.evaluate(() => document.getElementById('canvas').dispatchEvent(
      new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 }))), false);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('a fault after the first frame stops the page with the reason', LIMIT, async () => {
  const { page, close } = await open_page(browser, page_url(plain, { res: '640x480', frame_ms: '20' }));
  try {
    await wait_until(page, () => self.riplaPage && self.riplaPage.frames >= 3);
    await page.evaluate(() => { self.riplaPage.module.onFrame = () => { throw new Error('a broken frame'); }; });
    await wait_until(page, () => self.riplaPage.ended, undefined, 20000);
    assert.match(await page.locator('#status').textContent(), /ripla3 stopped: Error: a broken frame/);
  } finally {
    await close();
  }
});

test('the page runs the build it can: threads ignored on one thread, a missing threaded build', LIMIT, async () => {
  // A folder served cross-origin isolated that lacks the threaded build.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ripla-page-'));
  for (const name of fs.readdirSync(WEB_DIR)) {
    if (!name.includes('-mt.')) fs.symlinkSync(path.join(WEB_DIR, name), path.join(folder, name));
  }
  const lacking = await start_server(true, folder);
  try {
    for (const [server, what] of [[plain, /threads=2 ignored/], [lacking, /could not load ripla3-mt.js/]]) {
      const { page, errors, close } = await open_page(browser, page_url(server, { frame_ms: '20', threads: '2' }));
      try {
        await wait_until(page, () => self.riplaPage && (self.riplaPage.frames >= 5 || self.riplaPage.ended));
        const state = await page.evaluate(() => ({ ...self.riplaPage, module: null }));
        assert.equal(state.ended, false);
        assert.equal(state.threaded, false);
        assert.match(state.notices.join('\n'), what);
        assert.deepEqual(errors.filter((e) => !/Failed to load resource/.test(e)), []);  // the missing build's 404
      } finally {
        await close();
      }
    }
  } finally {
    lacking.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test('a start-up failure shows the desktop message and the page says the program ended', LIMIT, async () => {
  const native = run_native('ripla3', [], { RIPLA_BOARD: 'fail=query' });
  const line = native.stderr.trim().split('\n').pop();
  assert.match(line, /^Ripla \[error\]: /);
  const { page, dialogs, close } = await open_page(browser, page_url(plain, { board: 'fail=query' }));
  try {
    assert.equal(await wait_for_end(page), 255);
    assert.deepEqual(dialogs, [line]);
    assert.match(await page.locator('#status').textContent(), /exit code 255/);
  } finally {
    await close();
  }
});
