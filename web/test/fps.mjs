// Frames a second of the browser build in one level's flight, in headless Chromium at
// 960x540 (SwiftShader), for bench/web.sh. The level is opened by a store the
// desktop's `kestrel store set` made (level and levelUnlock), put into the page's
// IndexedDB before the game starts; the player then taps PLAY, the level, its briefing's
// PLAY and Fly! as in play.mjs, and the frames are counted over the following seconds.
//
//   node fps.mjs --site build-web/site --store prefs.sqlite --level 24 [--seconds 20]
//                [--width 960 --height 540 (the size in flight)] [--screenshot FILE]
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const opt = (name, dflt) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : dflt; };
const site = path.resolve(opt('--site', path.join(here, '../../build-web/site')));
const storeFile = opt('--store', null);
const level = parseInt(opt('--level', '24'), 10);
const seconds = parseFloat(opt('--seconds', '20'));
// The page is played at 960x540 (device pixel ratio 1) and resized to WIDTHxHEIGHT once
// the flight has begun.
const width = parseInt(opt('--width', '960'), 10), height = parseInt(opt('--height', '540'), 10);
if (!storeFile || !(level >= 1 && level <= 24)) { console.error('usage: fps.mjs --site DIR --store FILE --level N'); process.exit(2); }

const server = spawn('python3', [path.join(here, '../serve.py'), '--dir', site, '--port', '0', '--quiet'],
                     { stdio: ['ignore', 'pipe', 'inherit'] });
const origin = await new Promise((resolve, reject) => {
  let out = '';
  server.stdout.on('data', (d) => { out += d; const m = /127\.0\.0\.1:(\d+)/.exec(out); if (m) resolve(`http://127.0.0.1:${m[1]}`); });
  setTimeout(() => reject(new Error('the server did not start')), 10000);
});
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrel-fps-'));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, userDataDir: profile,
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'],
});
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// CPU seconds used so far by the browser and its descendants, by process kind
// (Chromium's --type= flag: renderer, gpu-process, utility, ...; "browser" for the main one).
function cpuByKind(root) {
  const tick = 100;  // USER_HZ on Linux
  const kids = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      kids.set(+d, { ppid: +f[1], cpu: (+f[11] + +f[12]) / tick });
    } catch { /* gone */ }
  }
  const out = {};
  const visit = (pid) => {
    const p = kids.get(pid);
    if (!p) return;
    let kind = 'browser';
    try {
      const m = /--type=([a-z-]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
      if (m) kind = m[1];
    } catch { /* gone */ }
    out[kind] = (out[kind] || 0) + p.cpu;
    for (const [k, q] of kids) if (q.ppid === pid) visit(k);
  };
  visit(root);
  return out;
}
try {
  const page = await browser.newPage();
  const viewport = (width, height) => page.setViewport({ width, height, deviceScaleFactor: 1, isMobile: true,
                                                         hasTouch: true, isLandscape: true });
  await viewport(960, 540);
  // The store, as IDBFS keeps a folder: one object store of paths to {timestamp, mode, contents}.
  await page.goto(`${origin}/manifest.webmanifest`);
  const bytes = [...fs.readFileSync(storeFile)];
  await page.evaluate((bytes) => new Promise((resolve, reject) => {
    const open = indexedDB.open('/persist', 21);
    open.onupgradeneeded = () => {
      const s = open.result.createObjectStore('FILE_DATA');
      s.createIndex('timestamp', 'timestamp', { unique: false });
    };
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const tx = open.result.transaction('FILE_DATA', 'readwrite');
      const s = tx.objectStore('FILE_DATA');
      const now = new Date();
      s.put({ timestamp: now, mode: 0o40777 }, '/persist');
      s.put({ timestamp: now, mode: 0o100600, contents: new Uint8Array(bytes) }, '/persist/prefs.sqlite');
      tx.oncomplete = () => { open.result.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
  }), bytes);

  await page.goto(`${origin}/?seed=1&fixed-dt=0.02`);
  const cdp = await page.createCDPSession();
  const status = () => page.evaluate(() => window.kestrel && window.kestrel.status());
  const waitFor = async (pred, ms = 120000) => {
    const end = Date.now() + ms;
    for (;;) { const s = await status().catch(() => null); if (s && pred(s)) return s; if (Date.now() > end) throw new Error('timed out'); await sleep(100); }
  };
  const waitGame = async (t) => { const s0 = await status(); return waitFor((s) => s.time >= s0.time + t); };
  const tap = async (x, y) => {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
    await waitGame(0.1);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await waitGame(0.06);
  };
  const s0 = await waitFor((s) => s.scene === 'MainMenu');
  if (s0.levelUnlock < level) throw new Error(`the store opens levels up to ${s0.levelUnlock}, not ${level}`);
  await waitGame(5.5);  // the app-open advertisement closes by itself
  await tap(810, 442);
  await waitFor((s) => s.scene === 'LevelSelection');
  await waitGame(0.5);
  const col = (level - 1) % 8, row = Math.floor((level - 1) / 8);
  await tap(112 + col * 105, 182 + row * 142.5);
  await waitGame(0.6);
  await tap(562, 363);
  await waitFor((s) => s.scene === 'GamePlay');
  await waitGame(0.8);
  await tap(479, 360);
  if (width !== 960 || height !== 540) await viewport(width, height);
  await waitGame(1.0);
  // Frames a second by the game's own count, and how long the game's part of each frame
  // took (its simulation, drawing calls and WebGL submission: the page's
  // Module.kestrelFrameMs, the last 1024 frames), median and 99th percentile.
  // Where the time goes: CPU seconds a wall second of each kind of Chromium process
  // (the renderer runs the game's wasm and JS; the GPU process runs SwiftShader).
  const f0 = (await status()).frames, w0 = Date.now();
  const n0 = await page.evaluate(() => Module.kestrelFrameCount());
  const cpu0 = cpuByKind(browser.process().pid);
  await sleep(seconds * 1000);
  const cpu1 = cpuByKind(browser.process().pid);
  const wall = (Date.now() - w0) / 1000;
  const fps = ((await status()).frames - f0) / wall;
  const cpu = Object.fromEntries(Object.keys(cpu1).map((k) => [k, +(((cpu1[k] - (cpu0[k] || 0)) / wall).toFixed(2))]));
  const times = await page.evaluate((n0) => {
    const n = Module.kestrelFrameCount(), ring = Module.kestrelFrameMs, out = [];
    for (let i = Math.max(n0, n - ring.length); i < n; i++) out.push(ring[i % ring.length]);
    return out;
  }, n0);
  times.sort((a, b) => a - b);
  const pct = (p) => +times[Math.min(times.length - 1, Math.floor(p * times.length))].toFixed(2);
  const shot = opt('--screenshot', null);
  if (shot) await page.screenshot({ path: shot });
  const mem = await page.evaluate(() => ({ js: performance.memory.usedJSHeapSize, wasm: Module.HEAP8.length }));
  console.log(JSON.stringify({ level, size: `${width}x${height}`, fps: +fps.toFixed(1), gameMsMedian: pct(0.5), gameMsP99: pct(0.99), cpu,
                               jsHeapMB: +(mem.js / 1048576).toFixed(1), wasmMemoryMB: +(mem.wasm / 1048576).toFixed(1) }));
} finally {
  await browser.close().catch(() => {});
  server.kill();
  fs.rmSync(profile, { recursive: true, force: true });
}
