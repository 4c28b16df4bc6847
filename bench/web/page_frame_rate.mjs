// Frames/s of the page in headless Chromium against the native program on
// the same span path (portable) and thread count, shipped scene, fixed frame
// clock. Rounds alternate page and native so a drifting machine loads both
// alike; medians and their ratio are printed.
// Usage (from the repository root, after the web and native builds):
//   node bench/web/page_frame_rate.mjs [rounds]
// RES (default "640x480 1024x768") and THREADS (default "1 2") pick the cases.
import { performance } from 'node:perf_hooks';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import {
  NATIVE_DIR, open_page, page_url, run_native, start_browser, start_server, wait_for_end,
} from '../../tests/web/harness.mjs';

const rounds = parseInt(process.argv[2] || '5', 10);
const resolutions = (process.env.RES || '640x480 1024x768').split(' ');
const thread_counts = (process.env.THREADS || '1 2').split(' ').map(Number);
const WARM = 30, TIMED = 300;

// Vertical sync off, so the page is not held to the display's rate.
const script = (frames) => 'key V\nframes ' + frames + '\nkey Escape\n';

function native_seconds(res, threads, frames) {
  const start = performance.now();
  const run = run_native('ripla3', ['-res', res], {
    RIPLA_FRAME_MS: '20', RIPLA_SCRIPT: 'script.txt', RIPLA_RAST_SIMD: 'portable',
    RIPLA_RAST_THREADS: String(threads),
  }, { 'script.txt': script(frames) });
  if (run.status !== 0) throw new Error('native run failed: ' + run.stderr);
  return (performance.now() - start) / 1000;
}

// Native: the difference of a long and a short run, so start-up drops out.
function native_rate(res, threads) {
  const short = native_seconds(res, threads, WARM);
  const long = native_seconds(res, threads, WARM + TIMED);
  return TIMED / (long - short);
}

// The page: timed inside the page from frame WARM to frame WARM + TIMED.
async function page_rate(browser, server, res, threads) {
  const { page, errors, close } = await open_page(browser, page_url(server, {
    res, frame_ms: '20', threads: String(threads), script: script(WARM + TIMED + 5), times: '1',
  }));
  try {
    await wait_for_end(page, 300000);
    if (errors.length) throw new Error(errors.join('\n'));
    const marks = await page.evaluate(() => self.riplaPage.frameTimes);
    return TIMED / ((marks[WARM + TIMED - 1] - marks[WARM - 1]) / 1000);
  } finally {
    await close();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const browser = await start_browser();
const plain = await start_server(false);
const isolated = await start_server(true);
try {
  console.log('load average before: ' + spawnSync('uptime', { encoding: 'utf8' }).stdout.trim());
  for (const res of resolutions) {
    for (const threads of thread_counts) {
      const server = threads > 1 ? isolated : plain;
      const page = [], native = [];
      for (let round = 0; round < rounds; ++round) {
        // Which goes first alternates too.
        if (round % 2 === 0) {
          page.push(await page_rate(browser, server, res, threads));
          native.push(native_rate(res, threads));
        } else {
          native.push(native_rate(res, threads));
          page.push(await page_rate(browser, server, res, threads));
        }
      }
      const p = median(page), n = median(native);
      console.log(res + ' threads ' + threads + ': page ' + p.toFixed(1) + ' frames/s, native ' +
                  n.toFixed(1) + ' frames/s, page / native ' + (p / n).toFixed(2) +
                  '  (page ' + page.map((v) => v.toFixed(1)).join(' ') + '; native ' +
                  native.map((v) => v.toFixed(1)).join(' ') + ')');
    }
  }
  console.log('load average after: ' + spawnSync('uptime', { encoding: 'utf8' }).stdout.trim());
} finally {
  await browser.close();
  plain.stop();
  isolated.stop();
}
