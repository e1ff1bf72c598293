// What the page's tests share: a static server on 127.0.0.1 for the built
// page (the page needs nothing more than a static server), Debian's Chromium
// driven headless through playwright-core with a profile of its own, and
// readers for the game's pictures (PCX) and screenshots (indexed PNG).
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { chromium } = require('playwright-core');

// ---- A static server: files of one folder, nothing else ----------------------------------

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
};

// Listens on 127.0.0.1 at a port the system picks; resolves to { url, close }.
function serveFolder(folder) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store',
    });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise(resolve =>
    server.listen(0, '127.0.0.1', () =>
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise(done => server.close(done)),
      })
    )
  );
}

// ---- The browser ---------------------------------------------------------------------------

const kChromiumArgs = [
  '--headless=new',
  '--no-sandbox', // root on the test machines
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// A persistent profile, so that IndexedDB outlives a restart of the browser.
async function launch(profile) {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: kChromiumArgs,
    viewport: { width: 960, height: 800 },
    acceptDownloads: true,
  });
  const page = context.pages()[0] || (await context.newPage());
  page.on('pageerror', error => console.log('page error:', error.message));
  page.on('console', message => {
    if (message.type() === 'error') console.log('page console:', message.text());
  });
  return { context, page };
}

// Every process of the browser whose profile is `profile`, killed at once,
// as a crash or a power cut would end them.
function killBrowser(profile) {
  for (const pid of fs.readdirSync('/proc').filter(name => /^\d+$/.test(name))) {
    try {
      const cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1');
      if (cmdline.includes(profile) && cmdline.includes('chrom')) process.kill(+pid, 'SIGKILL');
    } catch (error) {
      // gone meanwhile
    }
  }
}

function scratchProfile() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'escadrille-profile-'));
}

// ---- Pictures --------------------------------------------------------------------------------

// A 6-bit DAC level widened as the game widens it (63 -> 255).
function eightBit(level) {
  return ((level << 2) | (level >> 4)) & 0xff;
}

// A 320 x 200 PCX of the play directory: palette indices, and its colours as
// the game shows them (each component cut to the DAC's 6 bits, then widened).
function readPcx(file) {
  const bytes = fs.readFileSync(file);
  const bytesPerLine = bytes.readUInt16LE(66);
  const width = bytes.readUInt16LE(8) - bytes.readUInt16LE(4) + 1;
  const height = bytes.readUInt16LE(10) - bytes.readUInt16LE(6) + 1;
  const indices = new Uint8Array(width * height);
  let at = 128;
  for (let y = 0; y < height; ++y) {
    let x = 0;
    while (x < bytesPerLine) {
      let count = 1;
      let value = bytes[at++];
      if ((value & 0xc0) === 0xc0) {
        count = value & 0x3f;
        value = bytes[at++];
      }
      for (; count > 0 && x < bytesPerLine; --count, ++x) {
        if (x < width) indices[y * width + x] = value;
      }
    }
  }
  const palette = new Uint8Array(768);
  const raw = bytes.subarray(bytes.length - 768);
  for (let i = 0; i < 768; ++i) palette[i] = eightBit(raw[i] >> 2);
  return { width, height, indices, palette };
}

// An 8-bit indexed PNG (the game's F12 screenshots): indices and palette.
function readPng(bytes) {
  if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let at = 8;
  let width = 0;
  let height = 0;
  let palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3) throw new Error('not an 8-bit indexed PNG');
    } else if (type === 'PLTE') {
      palette = new Uint8Array(body);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const indices = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    const row = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
    for (let x = 0; x < width; ++x) {
      const left = x > 0 ? indices[y * width + x - 1] : 0;
      const up = y > 0 ? indices[(y - 1) * width + x] : 0;
      const upLeft = x > 0 && y > 0 ? indices[(y - 1) * width + x - 1] : 0;
      let predictor = 0;
      if (filter === 1) predictor = left;
      else if (filter === 2) predictor = up;
      else if (filter === 3) predictor = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      indices[y * width + x] = (row[x] + predictor) & 0xff;
    }
  }
  return { width, height, indices, palette };
}

// Indices through their palette into RGB, three bytes a pixel.
function toRgb(picture) {
  const rgb = new Uint8Array(picture.indices.length * 3);
  picture.indices.forEach((index, i) => {
    rgb.set(picture.palette.subarray(index * 3, index * 3 + 3), i * 3);
  });
  return rgb;
}

// ---- The page ----------------------------------------------------------------------------

// The Screen as the page shows it: its own 320 x 200 canvas, as RGB; null
// while the game has shown nothing. (Not black: the splash is mostly black,
// and a page still loading, whose game hears no key yet, must not pass for
// it.) The pixels cross as one base64 string: a quarter of what a list of
// numbers costs, which counts when the machine is busy and the tests poll.
async function screenRgb(page) {
  const encoded = await page.evaluate(() => {
    const canvas = window.escadrille.module && window.escadrille.module.screenCanvas;
    const screen = canvas || window.escadrille.lastScreenCanvas;
    if (!screen) return null;
    const bytes = screen.getContext('2d').getImageData(0, 0, 320, 200).data;
    let text = '';
    for (let at = 0; at < bytes.length; at += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
    }
    return btoa(text);
  });
  if (!encoded) return null;
  const rgba = Buffer.from(encoded, 'base64');
  const rgb = new Uint8Array(320 * 200 * 3);
  for (let i = 0, j = 0; j < rgb.length; i += 4, j += 3) {
    rgb[j] = rgba[i];
    rgb[j + 1] = rgba[i + 1];
    rgb[j + 2] = rgba[i + 2];
  }
  return rgb;
}

// Watches, inside the page, every picture the game shows from now on for one
// that shares at least `share` of its pixels with `expected` (RGB); the
// returned check says whether one was seen. A picture that stands for two
// seconds can slip between two looks from outside on a busy machine.
async function watchForPicture(page, expected, share) {
  await page.evaluate(
    ([expectedBase64, least]) => {
      const text = atob(expectedBase64);
      const rgb = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) rgb[i] = text.charCodeAt(i);
      const watch = (window.escadrille.watch = { seen: false });
      window.escadrille.onPicture = screen => {
        if (watch.seen) return;
        const rgba = screen.getContext('2d').getImageData(0, 0, 320, 200).data;
        let same = 0;
        for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
          if (rgba[i] === rgb[j] && rgba[i + 1] === rgb[j + 1] && rgba[i + 2] === rgb[j + 2]) {
            ++same;
          }
        }
        watch.seen = same >= least * 320 * 200;
      };
    },
    [Buffer.from(expected).toString('base64'), share]
  );
  return () => page.evaluate(() => window.escadrille.watch.seen);
}

// How many pixels two RGB pictures share; none where either is not shown yet.
function samePixels(a, b) {
  if (!a || !b) return 0;
  let same = 0;
  for (let i = 0; i < a.length; i += 3) {
    if (a[i] === b[i] && a[i + 1] === b[i + 1] && a[i + 2] === b[i + 2]) ++same;
  }
  return same;
}

// F12 on the page: the PNG it offers as a download.
async function screenshot(page) {
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.keyboard.press('F12', { delay: 60 }),
  ]);
  const file = await download.path();
  return { name: download.suggestedFilename(), png: readPng(fs.readFileSync(file)) };
}

// Waits, polling, until `check` (run in node) holds; fails with `what` after
// `seconds`. The waits of these tests look at what the page shows.
async function waitFor(what, seconds, check) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    if (await check()) return;
    if (Date.now() > deadline) throw new Error('timed out waiting for ' + what);
    await new Promise(resolve => setTimeout(resolve, 50));
  }
}

module.exports = {
  serveFolder,
  launch,
  scratchProfile,
  killBrowser,
  readPcx,
  readPng,
  toRgb,
  screenRgb,
  samePixels,
  watchForPicture,
  screenshot,
  waitFor,
};
