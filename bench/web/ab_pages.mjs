// Two builds of the page against each other: frames/s of each in headless
// Chromium, interleaved rounds, medians and their ratio. For a change of
// compile options, say, before it lands.
// Usage: node bench/web/ab_pages.mjs WEB_DIR_A WEB_DIR_B [rounds] (RES, default 640x480)
import { open_page, start_browser, start_server, wait_for_end } from '../../tests/web/harness.mjs';

const [dir_a, dir_b] = process.argv.slice(2, 4);
const rounds = parseInt(process.argv[4] || '5', 10);
const res = process.env.RES || '640x480';
const WARM = 30, TIMED = 300;

async function rate(browser, server) {
  const query = new URLSearchParams({
    res, frame_ms: '20', times: '1', script: 'key V\nframes ' + (WARM + TIMED + 5) + '\nkey Escape\n',
  });
  const { page, close } = await open_page(browser, server.url + 'index.html?' + query);
  try {
    await wait_for_end(page, 300000);
    const marks = await page.evaluate(() => self.riplaPage.frameTimes);
    return TIMED / ((marks[WARM + TIMED - 1] - marks[WARM - 1]) / 1000);
  } finally {
    await close();
  }
}

const median = (v) => { const s = [...v].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const browser = await start_browser();
const a = await start_server(false, dir_a), b = await start_server(false, dir_b);
try {
  const ra = [], rb = [];
  for (let round = 0; round < rounds; ++round) {
    if (round % 2 === 0) { ra.push(await rate(browser, a)); rb.push(await rate(browser, b)); }
    else { rb.push(await rate(browser, b)); ra.push(await rate(browser, a)); }
  }
  console.log(res + ': A ' + median(ra).toFixed(1) + ' frames/s, B ' + median(rb).toFixed(1) +
              ' frames/s, B / A ' + (median(rb) / median(ra)).toFixed(2) +
              '  (A ' + ra.map((v) => v.toFixed(1)).join(' ') + '; B ' + rb.map((v) => v.toFixed(1)).join(' ') + ')');
} finally {
  await browser.close();
  a.stop();
  b.stop();
}
