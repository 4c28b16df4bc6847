// What the browser tests and the bench share: the servers, the browser, the
// page's state and the native program run the same way for comparison.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const WEB_DIR = process.env.RIPLA_WEB_DIR || path.join(ROOT, 'build-web/web');
export const NATIVE_DIR = process.env.RIPLA_NATIVE_BUILD || path.join(ROOT, 'build');
const CHROMIUM = process.env.RIPLA_CHROMIUM || '/usr/bin/chromium';

function free_port() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

async function wait_for_port(port, child, what) {
  for (let i = 0; i < 200; ++i) {
    if (child.exitCode !== null) throw new Error(what + ' ended with ' + child.exitCode);
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
      socket.on('error', () => resolve(false));
    });
    if (open) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(what + ' did not open port ' + port);
}

// isolated: scripts/serve_web.sh (with the headers for the threaded build);
// otherwise a plain static server.
export async function start_server(isolated, dir = WEB_DIR) {
  const port = await free_port();
  const child = isolated
    ? spawn('sh', [path.join(ROOT, 'scripts/serve_web.sh'), dir, String(port)], { stdio: 'ignore' })
    : spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1', String(port)],
            { cwd: dir, stdio: 'ignore' });
  await wait_for_port(port, child, isolated ? 'serve_web.sh' : 'http.server');
  return { url: 'http://127.0.0.1:' + port + '/', stop: () => child.kill() };
}

export async function start_browser() {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    // Playwright gives the browser a new, empty profile folder.
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// A page of its own, with every console error and page error kept, and every
// dialog answered OK and kept.
export async function open_page(browser, url) {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  const errors = [];
  const dialogs = [];
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.accept(); });
  await page.goto(url);
  return { page, errors, dialogs, close: () => context.close() };
}

export function page_url(server, params) {
  return server.url + 'index.html?' + new URLSearchParams(params).toString();
}

export async function wait_until(page, condition, arg, timeout = 60000) {
  await page.waitForFunction(condition, arg, { timeout, polling: 50 });
}

export async function wait_for_end(page, timeout = 240000) {
  await wait_until(page, () => self.riplaPage && self.riplaPage.ended, undefined, timeout);
  return page.evaluate(() => self.riplaPage.exitCode);
}

export async function read_page_file(page, file) {
  const bytes = await page.evaluate((name) => Array.from(self.riplaPage.module.FS.readFile(name)), file);
  return Buffer.from(bytes);
}

// The canvas's pixels: their checksum and how many are not black.
export async function canvas_pixels(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let hash = 2166136261, lit = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] | data[i + 1] | data[i + 2]) lit += 1;
      hash = Math.imul(hash ^ data[i] ^ (data[i + 1] << 8) ^ (data[i + 2] << 16), 16777619) >>> 0;
    }
    return { hash, lit, total: data.length / 4 };
  });
}

export async function wait_frames(page, count) {
  const start = await page.evaluate(() => self.riplaPage.frames);
  await wait_until(page, (target) => self.riplaPage.frames >= target, start + count);
}

// Runs a native program headless from a fresh folder holding a copy of the
// shipped data; returns its folder, exit status and standard error.
export function run_native(program, args, env, files = {}) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ripla-native-'));
  fs.mkdirSync(path.join(folder, 'data'));
  for (const name of ['ripla.txt', 'tex.tga', 'env.tga'])
    fs.copyFileSync(path.join(ROOT, 'data', name), path.join(folder, 'data', name));
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), text);
  const result = spawnSync(path.join(NATIVE_DIR, program), args, {
    cwd: folder,
    env: { ...process.env, RIPLA_PLATFORM: 'headless', ...env },
    encoding: 'utf8',
    timeout: 120000,
  });
  return { folder, status: result.status, stderr: result.stderr || '' };
}
