import * as h from '/work/wt-web/tests/web/harness.mjs';
const browser = await h.start_browser();
const server = await h.start_server(process.argv[2] === 'mt');
const params = JSON.parse(process.argv[3] || '{}');
const { page, errors, dialogs, close } = await h.open_page(browser, h.page_url(server, params));
page.on('console', m => console.log('console', m.type(), m.text()));
await new Promise(r => setTimeout(r, parseInt(process.argv[4] || '4000')));
console.log(await page.evaluate(() => JSON.stringify({frames: self.riplaPage.frames, ended: self.riplaPage.ended, code: self.riplaPage.exitCode, threaded: self.riplaPage.threaded, status: document.getElementById('status').textContent, log: document.getElementById('log').textContent.slice(-800)})));
try { console.log(await h.canvas_pixels(page)); } catch (e) { console.log('pixels', e.message); }
await page.screenshot({ path: '/tmp/probe.png' });
console.log('errors', errors, 'dialogs', dialogs);
await close(); await browser.close(); server.stop();
