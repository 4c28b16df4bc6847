// Where the page's frame time goes: Chromium's sampling profiler over a
// scripted run of the shipped scene, totals by function (self time).
// Usage (repository root, after a web build linked with --profiling-funcs so
// the WebAssembly functions have names; RIPLA_WEB_DIR picks the folder):
//   RIPLA_WEB_DIR=build-web-prof/web node bench/web/page_profile.mjs [res] [top]
import { open_page, page_url, start_browser, start_server, wait_for_end } from '../../tests/web/harness.mjs';

const res = process.argv[2] || '640x480';
const top = parseInt(process.argv[3] || '25', 10);
const browser = await start_browser();
const server = await start_server(false);
try {
  const { page, close } = await open_page(browser, page_url(server, {
    res, frame_ms: '20', script: 'key V\nframes 60\nkey Escape\n',
  }));
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  await wait_for_end(page);
  const { profile } = await cdp.send('Profiler.stop');
  const by_id = new Map(profile.nodes.map((node) => [node.id, node]));
  const self_samples = new Map();
  for (const id of profile.samples) {
    const frame = by_id.get(id).callFrame;
    const name = (frame.functionName || '(anonymous)') + (frame.url.endsWith('.wasm') || frame.url.includes('wasm') ? ' [wasm]' : '');
    self_samples.set(name, (self_samples.get(name) || 0) + 1);
  }
  const total = profile.samples.length;
  const rows = [...self_samples].sort((a, b) => b[1] - a[1]);
  let wasm = 0;
  for (const [name, n] of rows) if (name.endsWith('[wasm]')) wasm += n;
  console.log(res + ': ' + total + ' samples, WebAssembly ' + (100 * wasm / total).toFixed(1) + '%');
  for (const [name, n] of rows.slice(0, top)) console.log((100 * n / total).toFixed(1).padStart(6) + '%  ' + name);
  await close();
} finally {
  await browser.close();
  server.stop();
}
