// Takes the picture of the page for the README from a running page: the
// page served cross-origin isolated in headless Chromium, ripla3 drawing the
// shipped scene. The picture is written only when the page shows the scene:
// running, no fault, no message box, and a fifth of the picture lit at least
// (the start view is about half lit; a page that failed shows a black canvas).
// Usage: node scripts/page_picture.mjs OUT.png   (after scripts/build_web.sh)
import fs from 'node:fs';
import { canvas_pixels, open_page, page_url, start_browser, start_server, wait_until } from '../tests/web/harness.mjs';

const out = process.argv[2];
if (!out) {
  console.error('usage: node scripts/page_picture.mjs OUT.png');
  process.exit(2);
}
const browser = await start_browser();
const server = await start_server(true);
let failure = null;
try {
  const { page, errors, close } = await open_page(browser, page_url(server, { res: '800x600' }));
  try {
    await wait_until(page, () => self.riplaPage && (self.riplaPage.frames >= 90 || self.riplaPage.ended),
                     undefined, 180000);
    const state = await page.evaluate(() => ({ ended: self.riplaPage.ended, boxes: self.riplaPage.boxes }));
    const status = await page.locator('#status').textContent();
    const pixels = await canvas_pixels(page);
    if (state.ended || !/^ripla3 running/.test(status)) failure = 'the page is not running: ' + status;
    else if (state.boxes.length) failure = 'the page shows a message box: ' + state.boxes.join('; ');
    else if (errors.length) failure = 'the page reported errors: ' + errors.join('; ');
    else if (pixels.lit < pixels.total / 5) failure = 'the scene is not drawn: ' + pixels.lit + ' of ' + pixels.total + ' pixels lit';
    if (!failure) {
      // Into place whole: a picture cut short never replaces the last one.
      const height = await page.evaluate(() => Math.ceil(document.querySelector('main').getBoundingClientRect().bottom));
      const width = page.viewportSize().width;
      fs.writeFileSync(out + '.part', await page.screenshot({ type: 'png', clip: { x: 0, y: 0, width, height } }));
      fs.renameSync(out + '.part', out);
      console.log('wrote ' + out + ' (' + status + ', ' + pixels.lit + ' of ' + pixels.total + ' pixels lit)');
    }
  } finally {
    await close();
  }
} finally {
  await browser.close();
  server.stop();
}
if (failure) {
  console.error('page_picture: ' + failure + '; ' + out + ' left as it was');
  process.exit(1);
}
