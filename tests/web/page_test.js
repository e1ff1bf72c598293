// The game's page in headless Chromium, used as a player uses it: the flame
// splash, Escape, the title, names typed on the setup screen, two players'
// keys held at once, the pause, F12's download, the score table and its file
// kept in IndexedDB across reloads and browser restarts, a save cut short,
// and a dropped demo shown to the very picture the native game makes.
//
// usage: node page_test.js SCENARIO SITE_DIR PLAY_DIR [NATIVE_PNG DEMO]
'use strict';

const assert = require('assert');
const fs = require('fs');
const path = require('path');
const driver = require('./page_driver');

const [scenario, siteDir, playDir, ...rest] = process.argv.slice(2);

const kPlayerColours = { 1: 40, 2: 50, 3: 60, 4: 30 };
// Where the head-up display draws: the play area lies between.
const kPlayTop = 16;
const kPlayBottom = 184;

function picture(name) {
  const pcx = driver.readPcx(path.join(playDir, name));
  return driver.toRgb(pcx);
}

// The title as it stands once slid in: its picture over the backdrop's,
// colour 0 letting the backdrop through, in the title's colours; its bottom
// row is never drawn.
function titlePicture() {
  const title = driver.readPcx(path.join(playDir, 'title.pcx'));
  const backdrop = driver.readPcx(path.join(playDir, 'image3.pcx'));
  const indices = backdrop.indices.map((index, i) =>
    i < 199 * 320 && title.indices[i] !== 0 ? title.indices[i] : index
  );
  return driver.toRgb({ indices, palette: title.palette });
}

function fraction(a, b) {
  return driver.samePixels(a, b) / (320 * 200);
}

// Opens the page in a fresh profile (or the given one) and waits until the
// module has shown its first picture.
async function openPage(url, profile) {
  const browser = await driver.launch(profile || driver.scratchProfile());
  await browser.page.goto(url);
  await driver.waitFor('the first picture', 60, () =>
    browser.page.evaluate(() => window.escadrille.pictures > 0)
  );
  return browser;
}

async function waitForPicture(page, what, seconds, expected, share) {
  await driver.waitFor(what, seconds, async () =>
    fraction(await driver.screenRgb(page), expected) >= share
  );
}

// The splash: the picture with its flames burning, which differ from the
// picture's own pixels in the flame regions.
const kSplashShare = 0.8;

async function leaveSplashAndTitle(page) {
  await waitForPicture(page, 'the flame splash', 60, picture('tarvik.pcx'), kSplashShare);
  const titleSeen = await driver.watchForPicture(page, titlePicture(), 0.99);
  await tap(page, 'Escape');
  await driver.waitFor('the title, slid in whole', 20, titleSeen);
  // The setup screen follows the title's hold by itself.
  await driver.waitFor('the setup screen', 20, async () =>
    fraction(await driver.screenRgb(page), titlePicture()) < 0.5
  );
}

// Pixels of a player's colour on one row band of an indexed screenshot,
// right of column `fromX`.
function countColour(png, colour, top, bottom, fromX = 0, toX = 320) {
  let count = 0;
  for (let y = top; y < bottom; ++y) {
    for (let x = fromX; x < toX; ++x) if (png.indices[y * 320 + x] === colour) ++count;
  }
  return count;
}

// The mean column of a player's colour inside the play area.
function meanColumn(png, colour) {
  let sum = 0;
  let count = 0;
  for (let y = kPlayTop; y < kPlayBottom; ++y) {
    for (let x = 0; x < 320; ++x) {
      if (png.indices[y * 320 + x] === colour) {
        sum += x;
        ++count;
      }
    }
  }
  assert.ok(count > 20, `a craft in colour ${colour} is on the screen (${count} pixels)`);
  return sum / count;
}

// A key pressed and let go as a player's finger does: held for a few frames,
// so that the game, which reads keys as levels once a frame, sees it held.
function tap(page, key) {
  return page.keyboard.press(key, { delay: 120 });
}

// Names typed on the setup screen, by the keys' characters: player 1 and,
// three rows down, player 4; then Escape starts the game.
async function typeNames(page, first, fourth) {
  for (const key of first.toLowerCase()) await tap(page, key);
  for (let i = 0; i < 3; ++i) await tap(page, 'ArrowDown');
  for (const key of (fourth || '').toLowerCase()) await tap(page, key);
  // Each key is read on a frame of its own: let them all in before looking.
  await page.waitForTimeout(400);
}

// A key event as a French (AZERTY) keyboard sends it: the place's code, the
// layout's character.
function azertyKey(page, type, code, key) {
  return page.evaluate(
    ([eventType, eventCode, eventKey]) =>
      window.dispatchEvent(new KeyboardEvent(eventType, { code: eventCode, key: eventKey })),
    [type, code, key]
  );
}

// The page's audio: 'none' before it was made, else its state.
function audioState(page) {
  return page.evaluate(() => (window.escadrille.audio ? window.escadrille.audio.state : 'none'));
}

// What the browser does when the tab goes behind another or the window is
// minimised, told to the page as the browser tells it.
function setHidden(page, hidden) {
  return page.evaluate(hide => {
    Object.defineProperty(document, 'hidden', { value: hide, configurable: true });
    Object.defineProperty(document, 'visibilityState', {
      value: hide ? 'hidden' : 'visible',
      configurable: true,
    });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// ---- Scores ------------------------------------------------------------------------------

// The score file as the running game sees it (copied from IndexedDB at its start).
async function scoreFile(page) {
  const bytes = await page.evaluate(() => {
    const module = window.escadrille.module;
    try {
      return Array.from(module.FS.readFile('/save/score.vq'));
    } catch (error) {
      return null;
    }
  });
  assert.ok(bytes, 'there is a score file');
  assert.strictEqual(bytes.length, 5150, 'ten entries of 515 bytes');
  return bytes;
}

function hasEntry(bytes, name) {
  for (let rank = 0; rank < 10; ++rank) {
    const entry = bytes.slice(rank * 515, rank * 515 + 1 + bytes[rank * 515]);
    if (String.fromCharCode(...entry.slice(1)) === name) return true;
  }
  return false;
}

// Player 1 named, alone, firing all the time and weaving up and down,
// until the game is over and its scores saved (or, with `stored`, until
// that page-side check says the save reached IndexedDB).
async function playToTheEnd(page, name, stored, ended) {
  await typeNames(page, name, '');
  await tap(page, 'Escape');
  await page.keyboard.down('Insert');
  const savesBefore = await page.evaluate(() => window.escadrille.saves);
  const done = stored
    ? () => page.evaluate(stored)
    : async () => (await page.evaluate(() => window.escadrille.saves)) > savesBefore;
  let step = 0;
  let over = false;
  if (ended) ended.then(() => (over = true));
  await driver.waitFor('the game over and its save', 300, async () => {
    if (over) return true;
    const key = ++step % 40 < 20 ? 'ArrowUp' : 'ArrowDown';
    if (step % 20 === 0) await page.keyboard.down(key);
    if (step % 20 === 6) await page.keyboard.up(key);
    return done();
  });
  await page.keyboard.up('Insert');
  return scoreFile(page);
}

// ---- Scenarios ----------------------------------------------------------------------------

const scenarios = {
  // The page shows the flame splash within two seconds of being asked for:
  // the best of two loads, each in a fresh browser, so that one hiccup of a
  // busy machine does not decide it.
  async splash(url) {
    const splash = picture('tarvik.pcx');
    const times = [];
    for (let load = 0; load < 2 && !(times.length && Math.min(...times) <= 2000); ++load) {
      const browser = await driver.launch(driver.scratchProfile());
      const start = Date.now();
      await browser.page.goto(url);
      await driver.waitFor('the flame splash', 20, async () =>
        fraction(await driver.screenRgb(browser.page), splash) >= kSplashShare
      );
      times.push(Date.now() - start);
      // The flames burn: the flame rows change from one picture to the next.
      const before = await driver.screenRgb(browser.page);
      await driver.waitFor('the flames to move', 5, async () =>
        driver.samePixels(before, await driver.screenRgb(browser.page)) < 320 * 200
      );
      await browser.context.close();
    }
    console.log(`the flame splash after ${times.join(' ms, ')} ms`);
    assert.ok(Math.min(...times) <= 2000, `the splash took ${Math.min(...times)} ms`);
  },

  // Escape, the title and its beeps once the sound is on, two names typed,
  // a game with two players steering at once, a gamepad steering player 1,
  // time standing still while the page is hidden, the pause and F12's
  // picture of it.
  async play(url) {
    const { context, page } = await openPage(url);
    await waitForPicture(page, 'the flame splash', 20, picture('tarvik.pcx'), kSplashShare);
    assert.strictEqual(await page.isChecked('#sound'), false, 'the sound is off at first');
    // Switched on without a gesture: the audio waits for the first key.
    await page.evaluate(() => (document.getElementById('sound').checked = true));
    assert.strictEqual(await audioState(page), 'none', 'no audio before a key');
    await leaveSplashAndTitle(page);
    assert.strictEqual(await audioState(page), 'running', 'the first key started the audio');
    const beeps = await page.evaluate(() => window.escadrille.beeps);
    assert.ok(beeps >= 2, `the title's two beeps were played (${beeps})`);

    await typeNames(page, 'Anna', 'Bob');
    const setup = (await driver.screenshot(page)).png;
    // "NOM DU JOUEUR N : " is 18 cells of 6 pixels from column 60; the names follow.
    const nameColumn = 60 + 18 * 6;
    assert.ok(countColour(setup, kPlayerColours[1], 40, 45, nameColumn) > 10, "player 1's name");
    assert.ok(countColour(setup, kPlayerColours[4], 160, 165, nameColumn) > 10, "player 4's name");
    assert.strictEqual(countColour(setup, kPlayerColours[2], 80, 85, nameColumn), 0,
                       'player 2 has no name');

    await tap(page, 'Escape');
    await page.waitForTimeout(500);
    let before = (await driver.screenshot(page)).png;
    // Players 1 and 4 both fly right, their keys held together.
    await page.keyboard.down('ArrowRight');
    await page.keyboard.down('KeyD');
    await page.waitForTimeout(700);
    let after = (await driver.screenshot(page)).png;
    await page.keyboard.up('ArrowRight');
    await page.keyboard.up('KeyD');
    for (const player of [1, 4]) {
      const moved = meanColumn(after, kPlayerColours[player]) -
                    meanColumn(before, kPlayerColours[player]);
      assert.ok(moved > 20, `player ${player} flew right (${moved.toFixed(1)} pixels)`);
    }
    assert.strictEqual(countColour(after, kPlayerColours[2], kPlayTop, kPlayBottom), 0,
                       'no craft for player 2');

    // On an AZERTY keyboard the key left of S types "q" and is player 4's
    // left all the same: the game goes by the key's place (its code).
    before = (await driver.screenshot(page)).png;
    await azertyKey(page, 'keydown', 'KeyA', 'q');
    await page.waitForTimeout(500);
    await azertyKey(page, 'keyup', 'KeyA', 'q');
    after = (await driver.screenshot(page)).png;
    const azertyMoved = meanColumn(before, kPlayerColours[4]) - meanColumn(after, kPlayerColours[4]);
    assert.ok(azertyMoved > 15, `AZERTY's Q flew player 4 left (${azertyMoved.toFixed(1)} pixels)`);

    // A gamepad, the first connected, takes player 1's slot: its pad's left
    // brings the craft back.
    await page.evaluate(() => {
      const pad = { index: 0, connected: true, axes: [0, 0, 0, 0], buttons: [] };
      for (let i = 0; i < 17; ++i) pad.buttons.push({ pressed: false, value: 0 });
      window.testPad = pad;
      navigator.getGamepads = () => [pad];
    });
    before = (await driver.screenshot(page)).png;
    await page.evaluate(() => (window.testPad.buttons[14].pressed = true));
    await page.waitForTimeout(500);
    await page.evaluate(() => (window.testPad.buttons[14].pressed = false));
    after = (await driver.screenshot(page)).png;
    const padMoved = meanColumn(before, kPlayerColours[1]) - meanColumn(after, kPlayerColours[1]);
    assert.ok(padMoved > 15, `the pad flew player 1 left (${padMoved.toFixed(1)} pixels)`);

    // Hidden, the page stands still as the desktop does without the focus.
    await setHidden(page, true);
    const still = await driver.screenRgb(page);
    await page.waitForTimeout(600);
    assert.deepStrictEqual(await driver.screenRgb(page), still, 'time stands still while hidden');
    await setHidden(page, false);
    await driver.waitFor('the game to go on', 5, async () =>
      driver.samePixels(await driver.screenRgb(page), still) < 320 * 200
    );

    // F2: one of the three backdrops with the pause's text, held still.
    await tap(page, 'F2');
    const backdrops = ['image1.pcx', 'image2.pcx', 'image3.pcx'].map(picture);
    await driver.waitFor('the pause', 10, async () => {
      const shown = await driver.screenRgb(page);
      return backdrops.some(backdrop => fraction(shown, backdrop) > 0.9);
    });
    const paused = await driver.screenshot(page);
    assert.match(paused.name, /^escadrille-\d{4}\.png$/);
    assert.deepStrictEqual(driver.toRgb(paused.png), await driver.screenRgb(page),
                           "F12's picture is the canvas's Screen");
    await page.waitForTimeout(500);
    assert.deepStrictEqual(await driver.screenRgb(page), driver.toRgb(paused.png),
                           'the pause holds its picture');
    await tap(page, 'F2');
    await driver.waitFor('the game again', 10, async () => {
      const shown = await driver.screenRgb(page);
      return backdrops.every(backdrop => fraction(shown, backdrop) < 0.5);
    });
    await context.close();
  },

  // A game played to its end: the score table shown, its file kept across a
  // reload and a restart of the browser; then a save cut short (IndexedDB's
  // transaction aborted, as a closed tab aborts it) loses nothing.
  async scores(url) {
    const profile = driver.scratchProfile();
    let browser = await openPage(url, profile);
    await leaveSplashAndTitle(browser.page);
    const saved = await playToTheEnd(browser.page, 'Websave');
    assert.ok(hasEntry(saved, 'WEBSAVE'), 'the score entered the table');
    // The table over the still running game, its title in the pulsing colours.
    const table = (await driver.screenshot(browser.page)).png;
    let pulsing = 0;
    for (let colour = 39; colour <= 51; ++colour) pulsing += countColour(table, colour, 40, 45, 100, 210);
    assert.ok(pulsing > 40, `the score table's title is shown (${pulsing} pixels)`);

    await browser.page.reload();
    await driver.waitFor('the page again', 20, () =>
      browser.page.evaluate(() => window.escadrille.pictures > 0)
    );
    assert.deepStrictEqual(await scoreFile(browser.page), saved, 'the scores after a reload');
    await browser.context.close();

    browser = await openPage(url, profile);
    assert.deepStrictEqual(await scoreFile(browser.page), saved,
                           'the scores after the browser was restarted');
    await browser.context.close();

    // The next save's copy into IndexedDB is cut short; the browser goes.
    browser = await driver.launch(profile);
    await browser.page.addInitScript(() => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (value, key) {
        const request = put.call(this, value, key);
        if (key === '/save/score.vq') {
          this.transaction.abort();
          window.saveCutShort = true;
        }
        return request;
      };
    });
    await browser.page.goto(url);
    await leaveSplashAndTitle(browser.page);
    const unsaved = await playToTheEnd(browser.page, 'Lost', () => window.saveCutShort);
    assert.ok(hasEntry(unsaved, 'LOST'), 'the game that was not saved entered the table in memory');
    await browser.context.close();

    browser = await openPage(url, profile);
    const after = await scoreFile(browser.page);
    await browser.context.close();
    assert.deepStrictEqual(after, saved, 'the scores as they were before the save cut short');

    // Once more, the browser killed outright while the copy is under way:
    // the page holds its thread inside the copy, and the test kills every
    // process of the browser then.
    browser = await driver.launch(profile);
    await browser.page.addInitScript(() => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (value, key) {
        const request = put.call(this, value, key);
        if (key === '/save/score.vq') {
          const text = String.fromCharCode(...value.contents);
          console.log('escadrille-test: saving ' + (text.includes('KILLED') ? 'KILLED' : 'no entry'));
          for (const until = Date.now() + 10000; Date.now() < until; ) {
            // the transaction stays open: nothing returns to the event loop
          }
        }
        return request;
      };
    });
    const killed = new Promise(resolve =>
      browser.page.on('console', message => {
        if (message.text().startsWith('escadrille-test: saving')) {
          driver.killBrowser(profile);
          resolve(message.text());
        }
      })
    );
    await browser.page.goto(url);
    await leaveSplashAndTitle(browser.page);
    await playToTheEnd(browser.page, 'Killed', null, killed).catch(() => {});
    assert.strictEqual(await killed, 'escadrille-test: saving KILLED',
                       'the save under way held the new entry');
    await browser.context.close().catch(() => {});

    browser = await openPage(url, profile);
    const afterKill = await scoreFile(browser.page);
    await browser.context.close();
    assert.deepStrictEqual(afterKill, saved, 'the scores as they were before the browser died');
  },

  // A demo dropped on the page plays to its last frame, and the canvas then
  // shows the same Screen as the native game's F12 picture of that frame.
  async demo(url) {
    const [nativePng, demo] = rest;
    const { context, page } = await openPage(url);
    const bytes = fs.readFileSync(demo);
    // What a drop hands the page: a file in a DataTransfer.
    const transfer = await page.evaluateHandle(data => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(data)], 'dropped.demo'));
      return transfer;
    }, Array.from(bytes));
    await page.dispatchEvent('#stage', 'drop', { dataTransfer: transfer });
    await driver.waitFor('the demo to end', 120, () =>
      page.evaluate(() => document.getElementById('status').textContent.includes('demo is over'))
    );
    const expected = driver.toRgb(driver.readPng(fs.readFileSync(nativePng)));
    const shown = await driver.screenRgb(page);
    await context.close();
    assert.strictEqual(driver.samePixels(shown, expected), 320 * 200,
                       "the page's last picture is the native game's, pixel for pixel");
  },
};

(async () => {
  const server = await driver.serveFolder(siteDir);
  try {
    await scenarios[scenario](server.url);
    console.log(`${scenario}: PASS`);
  } finally {
    await server.close();
  }
})().catch(error => {
  console.error(`${scenario}: FAIL: ${error.stack || error}`);
  process.exit(1);
});
