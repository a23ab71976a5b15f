// Plays the browser build in headless Chromium the way a phone player does, by touch
// alone: splash, main menu (closing the app-open advertisement when one shows), PLAY,
// level 1, its briefing, loading, the mission panel, then flight: one finger steers the
// jet towards the target marker the game draws while a second holds FIRE and a third
// taps MISSILE whenever it shows a lock, until a trainer goes down; the stick pushed
// right and left turns the jet. Tilt steering turned on in the pause panel's settings
// turns the jet by the emulated device orientation alone, each way as the stick does.
// Then the pause panel's rewarded advertisements (1000 coins, then skipping the level,
// which opens level 2), the next level, and its Quit game, which in a browser tab goes
// back to the main menu. The control layout: two controls dragged at once by two
// fingers. A reload must keep the coins, the unlocked level and the layout; a second
// tab must be turned away; the web manifest must have no installability errors; a
// reload with the network off must still reach the menu. Every screen is checked for
// being drawn (not blank, its widgets where they belong), and the page must log no error.
//
//   node play.mjs --site build-web/site [--shots DIR] [--figures FILE]
//
// The page runs with ?seed=1&fixed-dt=0.02, so the game's clock advances 0.02 s a
// frame whatever the machine's speed; the test waits on that clock (kestrel.status()),
// never on wall time, and allows generous wall-clock limits for a slow software GPU.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { decodePng, meanColor, colourCount } from './png.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const opt = (name, dflt) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : dflt; };
const site = path.resolve(opt('--site', path.join(here, '../../build-web/site')));
const shotsDir = opt('--shots', null);
const figuresFile = opt('--figures', null);
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const W = 960, H = 540;

const failures = [];
let step = 'start';
const started = Date.now();
const log = (...a) => console.log(`${((Date.now() - started) / 1000).toFixed(1).padStart(5)} s [${step}]`, ...a);
function check(ok, what) {
  if (ok) log('ok:', what);
  else { log('FAILED:', what); failures.push(`${step}: ${what}`); }
  return ok;
}
class Fatal extends Error {}
function must(ok, what) { if (!check(ok, what)) throw new Fatal(what); }

for (const f of ['index.html', 'kestrel.js', 'kestrel.wasm', 'kestrel.data', 'sw.js', 'manifest.webmanifest'])
  if (!fs.existsSync(path.join(site, f))) { console.error(`no ${f} in ${site}: build it with scripts/web`); process.exit(1); }
if (!fs.existsSync(chromium)) { console.error(`no browser at ${chromium}: scripts/deps installs chromium`); process.exit(1); }
if (shotsDir) fs.mkdirSync(shotsDir, { recursive: true });

// The site on a free port of 127.0.0.1.
const server = spawn('python3', [path.join(here, '../serve.py'), '--dir', site, '--port', '0', '--quiet'],
                     { stdio: ['ignore', 'pipe', 'inherit'] });
const origin = await new Promise((resolve, reject) => {
  let out = '';
  server.stdout.on('data', (d) => {
    out += d;
    const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
    if (m) resolve(`http://127.0.0.1:${m[1]}`);
  });
  server.on('exit', (code) => reject(new Error(`the server stopped (${code})`)));
  setTimeout(() => reject(new Error('the server did not start')), 10000);
});
const url = `${origin}/?seed=1&fixed-dt=0.02`;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrel-chromium-'));
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: profile,
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio',
         `--window-size=${W},${H}`],
});

const errors = [];
const lines = [];
function watch(page, name) {
  page.on('pageerror', (e) => errors.push(`${name}: page error: ${e.message}`));
  page.on('console', (m) => {
    const text = m.text();
    // Chromium's own note on synthesised touches (an "intervention", not the page's
    // error): a second finger's touchstart arrives while the first one's gesture runs.
    const intervention = text.startsWith('Ignored attempt to cancel a touch');
    if (m.type() === 'error' && !intervention) errors.push(`${name}: console error: ${text}`);
    if (name === 'game') lines.push(text);
  });
}

const page = await browser.newPage();
watch(page, 'game');
await page.setViewport({ width: W, height: H, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true });
const cdp = await page.createCDPSession();

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const status = () => page.evaluate(() => window.kestrel && window.kestrel.status());
async function waitFor(what, pred, wallMs = 60000) {
  const end = Date.now() + wallMs;
  for (;;) {
    let s = null;
    try { s = await status(); } catch { /* the page is navigating */ }
    if (s && pred(s)) return s;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (last status ${JSON.stringify(s)})`);
    await sleep(100);
  }
}
const waitScene = (scene, wallMs) => waitFor(`scene ${scene}`, (s) => s.scene === scene, wallMs);
async function waitGame(seconds) {
  const s0 = await status();
  return waitFor(`${seconds} s of game time`, (s) => s.time >= s0.time + seconds, 30000 + seconds * 4000);
}

// Touches: CDP's touch events reach the game as SDL finger events, several at once.
const fingers = new Map();
async function touch(type) {
  await cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: [...fingers.entries()].map(([id, p]) => ({ x: p.x, y: p.y, id, radiusX: 4, radiusY: 4, force: 1 })),
  });
}
async function down(id, x, y) { fingers.set(id, { x, y }); await touch('touchStart'); }
async function move(id, x, y) { fingers.set(id, { x, y }); await touch('touchMove'); }
async function up(id) {
  const p = fingers.get(id);
  fingers.delete(id);
  await cdp.send('Input.dispatchTouchEvent', {
    type: 'touchEnd', touchPoints: [...fingers.entries()].map(([i, q]) => ({ x: q.x, y: q.y, id: i })),
  });
  return p;
}
async function tap(x, y) {
  await down(9, x, y);
  await waitGame(0.1);  // a few frames see the press, as a finger's tap does
  await up(9);
  await waitGame(0.06);
}

// An interstitial advertisement the game chose to show (after the settings panel, a
// level's result): closed by its X, as a player does, once it allows it.
let interstitialsSeen = 0;
async function closeInterstitial() {
  await waitGame(0.3);
  const shown = count('Showing interstitial ad.');
  if (shown === interstitialsSeen) return;
  interstitialsSeen = shown;
  await screen('interstitial', [['its close button', 926, 34, [222, 222, 224], 40]]);
  const loaded = count('Interstitial ad loaded');
  await tap(926, 34);
  // Closed, the next one is asked for at once.
  await waitFor('the interstitial to close', () => count('Interstitial ad loaded') > loaded);
}

// The app-open advertisement, when the game shows one over the menu: closed by its X.
const count = (t) => lines.filter((l) => l.includes(t)).length;
async function closeAppOpenAd() {
  const opened = 'App open ad full screen content opened', closed = 'App open ad full screen content closed';
  const n = count(closed), menuAt = (await status()).time;
  await waitFor('the app-open advertisement', (x) => count(opened) > n || x.time > menuAt + 3);
  await waitGame(0.3);
  if (count(opened) > count(closed)) {
    await screen('app-open-ad', [['the advertisement\'s close button', 926, 34, [222, 222, 224], 40],
                                 ['its dark veil', 480, 420, [12, 14, 20], 30]]);
    await tap(926, 34);
    await waitFor('the advertisement to close', () => count(closed) > n);
  }
}

let shotNo = 0;
async function shot(name) {
  const buf = await page.screenshot({ type: 'png' });
  if (shotsDir) fs.writeFileSync(path.join(shotsDir, `${String(++shotNo).padStart(2, '0')}-${name}.png`), buf);
  return decodePng(buf);
}
const near = (c, want, tol) => c.every((v, i) => Math.abs(v - want[i]) <= tol);
// A screen is drawn: many colours (not blank), and each probe's colour where it belongs.
async function screen(name, probes = []) {
  const img = await shot(name);
  check(img.width === W && img.height === H, `${name}: screenshot is ${W}x${H}`);
  check(colourCount(img) >= 12, `${name}: not blank (${colourCount(img)} colours)`);
  for (const [what, x, y, want, tol = 48, is = true] of probes) {
    const c = meanColor(img, x, y);
    check(near(c, want, tol) === is, `${name}: ${what} at (${x}, ${y}) is [${c}] (want ${is ? '' : 'other than '}about [${want}])`);
  }
  return img;
}

const figures = {};
try {
  step = 'load';
  const t0 = Date.now();
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.kestrel && window.kestrel.firstFrameMs !== null, { timeout: 60000 });
  figures.firstFrameMs = Math.round(await page.evaluate(() => window.kestrel.firstFrameMs));
  log(`first frame ${figures.firstFrameMs} ms after the page began to load (${Date.now() - t0} ms wall)`);

  step = 'splash';
  await waitFor('the splash', (s) => s.scene === 'Splash' && s.time >= 2);
  await screen('splash', [['the dark sky under the title', 480, 100, [24, 40, 75], 40]]);

  step = 'menu';
  await waitScene('MainMenu', 90000);
  // The phone held flat from the start, as a phone's sensor reports all the time.
  await cdp.send('DeviceOrientation.setDeviceOrientationOverride', { alpha: 0, beta: 0, gamma: 0 });
  await closeAppOpenAd();
  await waitGame(0.3);
  await screen('menu', [['the PLAY button', 730, 470, [40, 110, 50], 50], ['MISSIONS', 720, 285, [35, 60, 95], 50]]);

  step = 'levels';
  await tap(810, 442);
  await waitScene('LevelSelection');
  await waitGame(0.5);
  await screen('levels', [['level 1', 95, 165, [30, 80, 130], 50], ['level 2\'s lock', 240, 209, [220, 180, 50], 60]]);
  await tap(112, 182);
  await waitGame(0.6);
  await screen('briefing', [['the briefing\'s PLAY button', 530, 363, [40, 120, 50], 50]]);

  step = 'loading';
  await tap(562, 363);
  await waitScene('LoadingScene');
  await waitGame(1.0);
  await screen('loading', [['the loading bar\'s frame', 176, 292, [29, 42, 58], 30]]);

  step = 'mission';
  await waitScene('GamePlay', 120000);
  await waitGame(0.8);
  await screen('mission', [['the Fly! button', 440, 352, [40, 80, 140], 50]]);
  await tap(479, 360);
  await waitGame(0.5);
  const flight = await screen('flight', [['FIRE', 830, 455, [200, 60, 50], 60], ['the stick\'s knob', 127, 412, [210, 210, 210], 50]]);
  // The gun's rounds (clip and reserve, from the game's status line): they fall once FIRE
  // is held.
  const bulletsBefore = (await status()).bullets;

  step = 'kill';
  // As a person plays it: the thumb on the stick steers the target marker (the game's
  // yellow ring round the mission's target, or at the screen's edge when it is out of
  // sight) towards the gun's cross in the middle, a second finger holds FIRE, and a
  // third taps MISSILE whenever the button turns red for a lock. The trainers fly
  // ahead of the runway, so one goes down within seconds; its coins reach the store.
  const stick = { x: 127, y: 412 }, cross = { x: 480, y: 270 }, fireAt = { x: 855, y: 434 };
  const missileAt = { x: 720, y: 378 };
  const marker = (img) => {
    let n = 0, sx = 0, sy = 0;
    for (let y = 56; y < H; y += 2) for (let x = 0; x < W; x += 2) {
      if (x < 236 && y < 230) continue;  // the HUD's read-outs (the coins are yellow too)
      const [r, g, b] = img.pixel(x, y);
      if (r > 225 && g > 190 && g < 235 && b < 100) { n++; sx += x; sy += y; }
    }
    return n >= 6 ? { x: sx / n, y: sy / n } : null;
  };
  const coinsAtStart = (await status()).coins;
  const clamp = (v, m) => Math.max(-m, Math.min(m, v));
  await down(1, stick.x, stick.y);
  await down(2, fireAt.x, fireAt.y);
  let killedAt = null, missiles = 0, seen = 0, steps = 0;
  const fightStart = (await status()).time;
  while ((await status()).time < fightStart + 20) {
    const img = decodePng(await page.screenshot({ type: 'png' }));
    const m = marker(img);
    if (m) {
      seen++;
      // Stick right turns right; stick forward (up the screen) puts the nose down.
      await move(1, stick.x + clamp((m.x - cross.x) * 0.35, 55), stick.y + clamp((m.y - cross.y) * 0.35, 55));
    } else await move(1, stick.x, stick.y);
    const [r, g, b] = meanColor(img, missileAt.x, missileAt.y);
    if (r > 130 && g < 90 && b < 90) {
      await down(3, missileAt.x, missileAt.y);
      await waitGame(0.08);
      await up(3);
      missiles++;
    }
    if (++steps % 10 === 1) await shot('steering-to-the-marker');
    await waitGame(0.1);
    const st = await status();
    if (st.coins > coinsAtStart) { killedAt = st.time - fightStart; break; }
  }
  await up(2);
  await up(1);
  log(`marker seen in ${seen} of ${steps} looks, ${missiles} missile taps`);
  must(killedAt !== null, `a trainer went down within 20 s of steering and firing (coins ${coinsAtStart} -> ${(await status()).coins})`);
  log(`kill after ${killedAt.toFixed(1)} s of game time`);
  check(seen > steps / 2, `the target marker was on screen in most looks (${seen} of ${steps})`);
  await waitGame(0.3);
  const afterKill = await screen('after-the-kill', [['FIRE', 830, 455, [200, 60, 50], 70]]);
  const bulletsAfter = (await status()).bullets;
  check(bulletsAfter < bulletsBefore, `FIRE held with a second finger fires (the gun's rounds ${bulletsBefore} -> ${bulletsAfter})`);

  // Low over the beach after the chase: pulled up (the stick down the screen) until the
  // jet climbs, as a pilot would before anything else.
  const climb = async () => {
    await down(1, stick.x, stick.y);
    for (let i = 1; i <= 5; i++) { await move(1, stick.x, stick.y + 10 * i); await waitGame(0.04); }
    await waitFor('the jet to climb', (x) => !x.jet || x.jet.forward[1] > 0.25 || x.time > climbFrom + 4);
    await up(1);
    await waitGame(0.6);
  };
  let climbFrom = (await status()).time;
  await climb();

  step = 'stick';
  // The knob follows the finger, and the jet turns the way the stick is pushed: the
  // rate of its heading's change, against the jet's own right, once the turn is set up.
  const turnRate = async () => {
    await waitGame(0.6);
    const a = await status();
    await waitGame(0.6);
    const b = await status();
    return b.jet.forward.reduce((sum, v, i) => sum + v * a.jet.right[i], 0) / (b.time - a.time);
  };
  await down(1, stick.x, stick.y);
  for (let i = 1; i <= 6; i++) { await move(1, stick.x + 10 * i, stick.y); await waitGame(0.04); }
  const stickRight = await turnRate();
  await screen('stick-right', [['the knob, pushed right', 180, 412, [210, 215, 210], 50]]);
  for (let i = 1; i <= 12; i++) { await move(1, stick.x + 60 - 10 * i, stick.y); await waitGame(0.04); }
  const stickLeft = await turnRate();
  await screen('stick-left', [['the knob, pushed left', 74, 412, [210, 215, 210], 50]]);
  check(stickRight > 0.05 && stickLeft < -0.05,
        `the stick turns the jet right, then left (${stickRight.toFixed(3)}, ${stickLeft.toFixed(3)} a second)`);
  await up(1);
  await waitGame(0.5);
  await screen('stick-released', [['the knob, back in the middle', 127, 412, [210, 215, 210], 50]]);

  climbFrom = (await status()).time;
  await climb();

  step = 'tilt';
  // Tilt steering on in the pause panel's settings; then the phone tilted to the right
  // and to the left, with no finger on the screen.
  await tap(726, 91);
  await waitGame(0.3);
  await tap(479, 345);
  await waitGame(0.4);
  await screen('flight-settings', [['Tilt steering OFF, lit', 613, 232, [215, 220, 230], 40]]);
  await tap(540, 221);
  await waitGame(0.2);
  await screen('tilt-on', [['Tilt steering ON, lit', 508, 232, [215, 220, 230], 40]]);
  await tap(479, 442);
  await closeInterstitial();
  await tap(479, 165);
  await waitGame(0.3);
  // The page is in landscape (orientation angle 90: the phone on its side, its top to
  // the left), so the screen's right side goes down as the phone's top edge comes up.
  const tiltTo = async (beta) => {
    await cdp.send('DeviceOrientation.setDeviceOrientationOverride', { alpha: 0, beta, gamma: 0 });
    return turnRate();
  };
  check(await page.evaluate(() => screen.orientation.angle) === 90, 'the page is in landscape, angle 90');
  const tiltRight = await tiltTo(30), tiltLeft = await tiltTo(-30);
  check(tiltRight > 0.05 && tiltLeft < -0.05,
        `the phone tilted turns the jet right, then left (${tiltRight.toFixed(3)}, ${tiltLeft.toFixed(3)} a second)`);
  await cdp.send('DeviceOrientation.setDeviceOrientationOverride', { alpha: 0, beta: 0, gamma: 0 });
  check(lines.some((l) => l.includes('Tilt sensor: first reading')), 'the tilt reached the game');
  const tilt = await page.evaluate(() => window.kestrel.tilt);
  check(Array.isArray(tilt) && Math.abs(Math.hypot(...tilt) - 1) < 0.01, `gravity from the orientation is unit length (${tilt})`);

  step = 'rewards';
  // Pause; watch the rewarded advertisement for 1000 coins, then the one that skips
  // the level, which opens level 2 and starts it.
  await tap(726, 91);
  await waitGame(0.3);  // game time stands still while paused; the unscaled clock goes on
  await screen('pause', [['Resume', 400, 165, [35, 75, 140], 50], ['the +1000 coins button', 170, 482, [40, 110, 50], 50]]);
  const coins0 = (await status()).coins;
  await tap(254, 472);
  await waitGame(1.0);
  await screen('rewarded-ad', [['its dark veil', 480, 420, [12, 14, 20], 30]]);
  await waitFor('the reward', (x) => x.coins > coins0, 60000);
  const rewarded = await status();
  check(rewarded.coins === coins0 + 1000, `the advertisement paid 1000 coins (${coins0} -> ${rewarded.coins})`);
  await waitGame(1.0);
  await screen('pause-after-reward');

  step = 'skip';
  // Skip the level; a press while the panel is still settling is pressed again.
  for (let i = 0; i < 3 && (await status()).levelUnlock < 2; i++) {
    await tap(704, 472);
    await waitFor('level 2 to open', (x) => x.levelUnlock >= 2, 20000).catch((e) => log(e.message));
  }
  must((await status()).levelUnlock >= 2, 'skipping the level opened level 2');
  await waitGame(1.0);
  // The level-complete panel's green veil (a notice of what the reward paid may stand over its buttons).
  await screen('level-complete', [['the green veil', 100, 500, [12, 46, 24], 25], ['the green veil', 860, 300, [12, 46, 24], 25]]);
  // Frames a second in flight's aftermath (the page's animation frames, capped at 60).
  const f0 = (await status()).frames, w0 = Date.now();
  await sleep(3000);
  figures.fps = +(((await status()).frames - f0) / ((Date.now() - w0) / 1000)).toFixed(1);

  step = 'quit';
  // The reward's notice closed, on to level 2, and there the pause panel's Quit game:
  // a browser tab cannot close itself, so the game goes back to its main menu and
  // plays on.
  await closeInterstitial();
  await tap(479, 315);
  await waitGame(0.4);
  await tap(479, 195);
  await waitFor('level 2', (x) => x.level === 2 && x.scene === 'GamePlay', 60000);
  await waitGame(1.2);
  await screen('level-2', [['the Fly! button', 440, 352, [40, 80, 140], 50]]);
  await tap(479, 360);
  await waitGame(0.5);
  await tap(726, 91);
  await waitGame(0.3);
  await tap(479, 405);
  await waitGame(0.3);
  await screen('quit-the-game', [['Yes', 340, 300, [35, 75, 140], 50], ['No', 520, 300, [35, 75, 140], 50]]);
  await tap(389, 300);
  await waitScene('MainMenu', 60000);
  check(count('Application quit') === 1, 'Quit game quit (the log says so)');
  await closeAppOpenAd();
  await waitGame(0.3);
  await screen('menu-after-quit', [['the PLAY button', 730, 470, [40, 110, 50], 50]]);

  step = 'layout';
  // The control layout from the menu's settings: FIRE and MISSILE dragged at the same
  // time by two fingers, then DONE.
  const fireTo = { x: 850, y: 250 }, missileTo = { x: 560, y: 440 };
  await tap(59, 495);
  await waitGame(0.4);
  await tap(379, 352);  // CONTROL LAYOUT, left of KEYS & SOUND
  await waitGame(0.5);
  await screen('layout', [['FIRE', 830, 455, [200, 60, 50], 70], ['MISSILE', 690, 365, [45, 95, 165], 50]]);
  await down(1, fireAt.x, fireAt.y);
  await down(2, missileAt.x, missileAt.y);
  for (let i = 1; i <= 10; i++) {
    await move(1, fireAt.x + (fireTo.x - fireAt.x) * i / 10, fireAt.y + (fireTo.y - fireAt.y) * i / 10);
    await move(2, missileAt.x + (missileTo.x - missileAt.x) * i / 10, missileAt.y + (missileTo.y - missileAt.y) * i / 10);
    await waitGame(0.04);
  }
  await up(1);
  await up(2);
  await waitGame(0.3);
  const moved = [['FIRE, moved up', fireTo.x - 25, fireTo.y + 21, [200, 60, 50], 70],
                 ['MISSILE, moved down and left', missileTo.x - 30, missileTo.y - 13, [45, 95, 165], 50],
                 ['nothing left where FIRE was', fireAt.x, fireAt.y + 50, [200, 60, 50], 70, false]];
  await screen('layout-dragged', moved);
  await tap(569, 187);
  await waitGame(0.5);

  step = 'reload';
  await cdp.send('DeviceOrientation.clearDeviceOrientationOverride');
  const kept = await status();
  await waitFor('the store to reach IndexedDB', () => true, 1000);
  const savesBefore = await page.evaluate(() => window.kestrel.saves);
  await page.evaluate(() => Module.kestrelSaveStore());
  await page.waitForFunction((n) => window.kestrel.saves > n, { timeout: 20000 }, savesBefore);
  await page.reload({ waitUntil: 'load' });
  await waitScene('MainMenu', 120000);
  const after = await status();
  check(after.coins === kept.coins, `the coins are kept over a reload (${kept.coins} -> ${after.coins})`);
  check(after.levelUnlock === kept.levelUnlock, `the unlocked level is kept (${kept.levelUnlock} -> ${after.levelUnlock})`);
  await waitGame(0.5);
  await screen('menu-after-reload');
  await tap(59, 495);
  await waitGame(0.4);
  await tap(379, 352);  // CONTROL LAYOUT, left of KEYS & SOUND
  await waitGame(0.5);
  await screen('layout-after-reload', moved);
  await tap(569, 187);
  await waitGame(0.3);

  step = 'second tab';
  const tab = await browser.newPage();
  watch(tab, 'second tab');
  await tab.goto(url, { waitUntil: 'load' });
  await tab.waitForSelector('#busy.shown', { timeout: 10000 }).catch(() => {});
  check(await tab.evaluate(() => document.getElementById('busy').classList.contains('shown') &&
                                 !document.querySelector('script[src="kestrel.js"]')),
        'a second tab says the game is open elsewhere and loads no game');
  await tab.close();

  step = 'install';
  await page.evaluate(() => navigator.serviceWorker.ready);
  const inst = await cdp.send('Page.getInstallabilityErrors');
  check(inst.installabilityErrors.length === 0,
        `no installability errors (${JSON.stringify(inst.installabilityErrors)})`);

  step = 'offline';
  await page.setOfflineMode(true);
  await page.reload({ waitUntil: 'load' });
  await waitScene('MainMenu', 120000);
  await waitGame(0.5);
  await screen('menu-offline');
  await page.setOfflineMode(false);

  step = 'memory';
  const mem = await page.evaluate(() => ({
    js: performance.memory ? performance.memory.usedJSHeapSize : 0,
    wasm: Module.HEAP8 ? Module.HEAP8.length : 0,
  }));
  figures.jsHeapMB = +(mem.js / 1048576).toFixed(1);
  figures.wasmMemoryMB = +(mem.wasm / 1048576).toFixed(1);
} catch (e) {
  if (!(e instanceof Fatal)) { log('FAILED:', e.stack || e); failures.push(`${step}: ${e.message}`); }
  try { await shot('failure'); } catch { /* the page is gone */ }
} finally {
  step = 'errors';
  check(errors.length === 0, `the pages logged no error${errors.length ? ':\n  ' + errors.join('\n  ') : ''}`);
  await browser.close().catch(() => {});
  server.kill();
  fs.rmSync(profile, { recursive: true, force: true });
}

if (figuresFile) fs.writeFileSync(figuresFile, JSON.stringify(figures, null, 2) + '\n');
log('figures', JSON.stringify(figures));
console.log(failures.length ? `FAILED: ${failures.length} check(s)\n  ${failures.join('\n  ')}` : 'browser test passed');
process.exit(failures.length ? 1 : 0);
