// The README's figures for the page, measured in headless Chromium: the
// page's weight gzipped, the time from asking for the page to the flame
// splash, the frames per second of a game, and the CPU that the browser's
// processes use while a game plays and while it is paused.
//
// usage: node page_figures.js SITE_DIR PLAY_DIR
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const driver = require('./page_driver');

const [siteDir, playDir] = process.argv.slice(2);
const kRuns = 5;
const kSeconds = 5;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// CPU seconds of a process tree: the browser whose profile is `profile`
// and every process under it.
function treeCpuSeconds(profile) {
  const stats = [];
  for (const pid of fs.readdirSync('/proc').filter(name => /^\d+$/.test(name))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1');
      stats.push({ pid: +pid, ppid: +fields[1], ticks: +fields[11] + +fields[12], cmdline });
    } catch (error) {
      // gone meanwhile
    }
  }
  const roots = stats.filter(s => s.cmdline.includes(profile) && !s.cmdline.includes('--type='));
  const inTree = new Set(roots.map(s => s.pid));
  for (let grown = true; grown; ) {
    grown = false;
    for (const s of stats) {
      if (!inTree.has(s.pid) && inTree.has(s.ppid)) {
        inTree.add(s.pid);
        grown = true;
      }
    }
  }
  const ticks = stats.filter(s => inTree.has(s.pid)).reduce((sum, s) => sum + s.ticks, 0);
  return ticks / 100;  // USER_HZ
}

async function cpuShare(profile, page, seconds) {
  const cpuBefore = treeCpuSeconds(profile);
  const picturesBefore = await page.evaluate(() => window.escadrille.pictures);
  const start = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const wall = (Date.now() - start) / 1000;
  const pictures = (await page.evaluate(() => window.escadrille.pictures)) - picturesBefore;
  return { cpu: (treeCpuSeconds(profile) - cpuBefore) / wall, fps: pictures / wall };
}

(async () => {
  let total = 0;
  let totalGzipped = 0;
  for (const name of fs.readdirSync(siteDir).sort()) {
    const bytes = fs.readFileSync(path.join(siteDir, name));
    const gzipped = zlib.gzipSync(bytes, { level: 9 }).length;
    total += bytes.length;
    totalGzipped += gzipped;
    console.log(`${name}: ${bytes.length} bytes, ${gzipped} gzipped`);
  }
  console.log(`the page: ${total} bytes, ${totalGzipped} gzipped`);

  const server = await driver.serveFolder(siteDir);
  const splash = driver.toRgb(driver.readPcx(path.join(playDir, 'tarvik.pcx')));
  const times = [];
  for (let run = 0; run < kRuns; ++run) {
    const { context, page } = await driver.launch(driver.scratchProfile());
    const start = Date.now();
    await page.goto(server.url);
    await driver.waitFor('the splash', 20, async () =>
      driver.samePixels(await driver.screenRgb(page), splash) >= 0.8 * 320 * 200
    );
    times.push(Date.now() - start);
    await context.close();
  }
  console.log(`to the flame splash: median ${median(times)} ms of ${kRuns} (${times.join(', ')})`);

  const profile = driver.scratchProfile();
  const { context, page } = await driver.launch(profile);
  await page.goto(server.url);
  await page.waitForTimeout(1500);
  const tap = key => page.keyboard.press(key, { delay: 120 });
  await tap('Escape');  // the splash
  await page.waitForTimeout(6000);  // the title slides in and holds
  await tap('KeyA');  // a name for player 1
  await page.waitForTimeout(300);
  await tap('Escape');  // the game
  await page.waitForTimeout(1000);
  const playing = await cpuShare(profile, page, kSeconds);
  await tap('F2');
  await page.waitForTimeout(1000);
  const paused = await cpuShare(profile, page, kSeconds);
  await context.close();
  await server.close();
  console.log(`playing: ${playing.fps.toFixed(1)} frames per second, ` +
              `CPU ${(100 * playing.cpu).toFixed(1)}% of one core`);
  console.log(`paused: CPU ${(100 * paused.cpu).toFixed(1)}% of one core`);
})().catch(error => {
  console.error(error);
  process.exit(1);
});
