// The page around the game's module: the canvas sized to the window, the
// switches and the sound, the score file kept in IndexedDB, and a demo file
// dropped on the page played back in place of the game.
'use strict';

const canvas = document.getElementById('screen');
const stage = document.getElementById('stage');
const status = document.getElementById('status');
const soundBox = document.getElementById('sound');

// What the tests and the curious can look at: the running module, the
// pictures shown, the saves in flight. `onPicture`, when set, is called with
// the 320 x 200 canvas after each picture shown: a picture that stands only
// for a moment is seen there, where a look from outside could miss it.
const page = (window.escadrille = {
  module: null,
  pictures: 0,
  onPicture: null,
  saves: 0,
  beeps: 0,
  saved: Promise.resolve(),
  runs: 0,
  lastScreenCanvas: null,
});

// ---- The stage: the picture's place, in the display's real pixels ------------------------

let stage_ = { width: 960, height: 720, ratio: 1 };

function measureStage() {
  const ratio = window.devicePixelRatio || 1;
  const box = stage.getBoundingClientRect();
  stage_ = {
    width: Math.max(1, Math.round(box.width * ratio)),
    height: Math.max(1, Math.round(box.height * ratio)),
    ratio,
  };
  const module = page.module;
  if (module) {
    module.stageWidth = stage_.width;
    module.stageHeight = stage_.height;
    module.stageRatio = stage_.ratio;
    module.redrawRequested = true;
  }
}
new ResizeObserver(measureStage).observe(stage);
measureStage();

// ---- Sound: off until asked for, the audio started by a key or a click -----------------------

let audio = null;
let tone = null;

function startAudio() {
  if (!soundBox.checked) return;
  if (!audio) audio = page.audio = new AudioContext();
  if (audio.state === 'suspended') audio.resume();
}
window.addEventListener('keydown', startAudio, true);
soundBox.addEventListener('change', () => {
  startAudio();
  soundBox.blur();  // the keys go back to the game
});

// The PC speaker: a square wave, replaced by the next tone, with a millisecond
// of fade at each end so that no tone clicks.
function beep(frequency, milliseconds) {
  if (!soundBox.checked || !audio || audio.state !== 'running') return;
  ++page.beeps;
  const now = audio.currentTime;
  if (tone) {
    tone.gain.gain.setTargetAtTime(0, now, 0.0003);
    tone.oscillator.stop(now + 0.002);
  }
  const oscillator = new OscillatorNode(audio, { type: 'square', frequency });
  const gain = new GainNode(audio, { gain: 0 });
  const end = now + milliseconds / 1000;
  gain.gain.linearRampToValueAtTime(0.12, now + 0.001);
  gain.gain.setValueAtTime(0.12, Math.max(now + 0.001, end - 0.001));
  gain.gain.linearRampToValueAtTime(0, end);
  oscillator.connect(gain).connect(audio.destination);
  oscillator.start(now);
  oscillator.stop(end + 0.01);
  tone = { oscillator, gain };
}

// ---- The switches: the game reads them once, at its start ------------------------------------

const query = new URLSearchParams(location.search);
const switchBoxes = Array.from(document.querySelectorAll('input[data-switch]'));
for (const box of switchBoxes) {
  box.checked = query.has(box.dataset.switch.slice(1));
  box.addEventListener('change', () => {
    const next = new URLSearchParams();
    for (const other of switchBoxes) if (other.checked) next.set(other.dataset.switch.slice(1), '');
    const search = next.toString().replace(/=(&|$)/g, '$1');
    location.search = search ? '?' + search : '';
  });
}
function switches() {
  return switchBoxes.filter(box => box.checked).map(box => box.dataset.switch);
}

// ---- Runs of the module -------------------------------------------------------------------

let ended = Promise.resolve();

// The score file lives in /save, copied from IndexedDB before the game
// starts; the game asks for the copy back after each save.
function mountSaves(module) {
  module.FS.mkdir('/save');
  module.FS.mount(module.IDBFS, {}, '/save');
  module.addRunDependency('saves');
  module.FS.syncfs(true, error => {
    if (error) console.error('escadrille: the saved scores could not be read', error);
    module.removeRunDependency('saves');
  });
}

function persistDirectory(module) {
  page.saved = page.saved.then(
    () =>
      new Promise(done =>
        module.FS.syncfs(false, error => {
          if (error) console.error('escadrille: the scores could not be saved', error);
          else ++page.saves;
          done();
        })
      )
  );
}

async function run(args, demo) {
  if (page.module) page.module.stopRequested = true;
  await ended;
  await page.saved;
  status.textContent = '';
  let finished;
  ended = new Promise(resolve => (finished = resolve));
  const options = {
    canvas,
    stageWidth: stage_.width,
    stageHeight: stage_.height,
    stageRatio: stage_.ratio,
    arguments: ['--data-dir', '/data', '--save-dir', '/save', ...args],
    preRun: [
      module => {
        mountSaves(module);
        if (demo) module.FS.writeFile('/dropped.demo', demo);
      },
    ],
    beep,
    onPicture: () => {
      ++page.pictures;
      if (page.onPicture) page.onPicture(options.screenCanvas);
    },
    persistDirectory: () => persistDirectory(options.module),
    onExit: code => {
      page.lastScreenCanvas = options.screenCanvas;
      page.module = null;
      status.textContent = demo
        ? 'The demo is over. Reload the page to play.'
        : code === 0
          ? 'The game has ended. Reload the page to play again.'
          : 'The game stopped (' + code + '). Reload the page to play again.';
      finished(code);
    },
    onAbort: what => {
      page.module = null;
      status.textContent = 'The game stopped: ' + what;
      finished(-1);
    },
  };
  ++page.runs;
  options.module = page.module = await createEscadrille(options);
  canvas.focus();
}

function playDemo(file) {
  file.arrayBuffer().then(buffer => run(['--playdemo', '/dropped.demo'], new Uint8Array(buffer)));
}

document.getElementById('demo').addEventListener('change', event => {
  if (event.target.files.length) playDemo(event.target.files[0]);
  event.target.blur();
});
stage.addEventListener('dragover', event => {
  event.preventDefault();
  stage.classList.add('dropping');
});
stage.addEventListener('dragleave', () => stage.classList.remove('dropping'));
stage.addEventListener('drop', event => {
  event.preventDefault();
  stage.classList.remove('dropping');
  if (event.dataTransfer.files.length) playDemo(event.dataTransfer.files[0]);
});

run(switches(), null);
