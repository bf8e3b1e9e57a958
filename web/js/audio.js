// The game's two audio players in the browser, through Web Audio. With no sound files of our own the
// music is a quiet generated loop and effects are short synthesized sounds chosen by the clip's name.
// Browsers allow sound only after a touch, so nothing starts before unlock().
//
// Music and effects have an output each: the music's is rendered once into a buffer that loops on an
// output with the browser's longest buffer, so while it plays the page runs nothing and the output
// wakes a few times a second; the effects' output answers a tap at once and is let go when quiet.

const MUSIC_LEVEL = 0.16; // at volume 1: background, under the effects
const EFFECT_LEVEL = 0.5;
// A running output keeps the audio service busy even in silence: after this long with nothing to play
// the effects' output is suspended, and the next sound takes it up again.
const REST_MS = 3000;
// The effects' buffer: a twentieth of a second, less than a player notices between a tap and its
// sound, and the output wakes a fifth as often as at the browser's shortest.
const OUTPUT_LATENCY_S = 0.05;
// The music's buffer: as long as the browser gives (about a fifth of a second); a loop that has no
// beginning to be late for loses nothing by it.
const MUSIC_LATENCY_S = 0.2;
// A stopped loop is let go once its fade out is over, and resumes where it stopped.
const MUSIC_FADE_MS = 300;

// A calm pentatonic phrase over two chords; 16 steps of an eighth note.
const TEMPO = 84;
const STEP_S = 60 / TEMPO / 2;
const ROOTS = [57, 53, 55, 52]; // A, F, G, E: one bar each
const MELODY = [
  [0, 7, 12, null, 9, null, 7, null, 4, null, 7, 9, null, 12, null, null],
  [0, 5, 9, null, 12, null, 9, 7, null, 5, null, 7, 9, null, null, null],
  [0, 7, 11, null, 14, null, 12, null, 11, 7, null, 9, null, 7, null, null],
  [0, 4, 7, null, 11, null, 12, null, 9, null, 7, null, 4, null, null, null],
];
const LOOP_STEPS = 16 * ROOTS.length;
// What still sounds after the phrase's last step (the last pad's release, the last plucks): rendered
// past the loop's end and laid over its start, where it sounds when the phrase comes round again.
const TAIL_S = 1;

const midi = (m) => 440 * Math.pow(2, (m - 69) / 12);

function pad(ctx, out, root, at, len) {
  for (const [interval, level] of [[0, 0.22], [7, 0.14], [12, 0.1], [16, 0.06]]) {
    const o = ctx.createOscillator();
    const g = ctx.createGain();
    o.type = 'sine';
    o.frequency.value = midi(root + interval - 12);
    g.gain.setValueAtTime(0, at);
    g.gain.linearRampToValueAtTime(level, at + 0.8);
    g.gain.setValueAtTime(level, at + len - 0.6);
    g.gain.linearRampToValueAtTime(0, at + len + 0.2);
    o.connect(g).connect(out);
    o.start(at);
    o.stop(at + len + 0.3);
  }
}

function pluck(ctx, out, note, at, len) {
  const o = ctx.createOscillator();
  const g = ctx.createGain();
  o.type = 'triangle';
  o.frequency.value = midi(note);
  g.gain.setValueAtTime(0, at);
  g.gain.linearRampToValueAtTime(0.28, at + 0.015);
  g.gain.exponentialRampToValueAtTime(0.001, at + len);
  o.connect(g).connect(out);
  o.start(at);
  o.stop(at + len + 0.05);
}

// The whole phrase once, at `rate` samples a second, as a buffer that loops without a seam.
async function renderLoop(rate) {
  const length = Math.round(LOOP_STEPS * STEP_S * rate);
  const Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
  const off = new Offline(1, length + Math.ceil(TAIL_S * rate), rate);
  for (let step = 0; step < LOOP_STEPS; step++) {
    const bar = Math.floor(step / 16);
    const i = step % 16;
    const at = step * STEP_S;
    if (i === 0) pad(off, off.destination, ROOTS[bar], at, STEP_S * 16);
    const note = MELODY[bar][i];
    if (note !== null) pluck(off, off.destination, ROOTS[bar] + 12 + note, at, STEP_S * 1.8);
  }
  const all = (await off.startRendering()).getChannelData(0);
  const loop = off.createBuffer(1, length, rate);
  const out = loop.getChannelData(0);
  out.set(all.subarray(0, length));
  for (let i = length; i < all.length; i++) out[i - length] += all[i];
  return loop;
}

export class Sound {
  constructor() {
    this.ctx = null;
    this.state = { mu: { m: false, v: 1, c: '', p: false }, fx: { m: false, v: 1 } };
    this.musicOn = false;
    this.music = null; // the music's own output
    this.loop = null; // the rendered phrase, once asked for
    this.playing = null; // the looping source, started once
    this.musicTimer = null;
    this.noise = null;
    this.resting = false; // suspended by rest(), not by the browser
    this.restTimer = null;
  }

  get unlocked() {
    return !!this.ctx;
  }

  // Called from the first touch or key press.
  unlock() {
    if (this.ctx) {
      if (document.visibilityState === 'hidden') return;
      if (this.ctx.state === 'suspended' && !this.resting) {
        this.ctx.resume();
        this.rest();
      }
      if (this.music.state === 'suspended' && this.musicOn) this.music.resume();
      return;
    }
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return;
    // Both made inside the touch, which is what lets them play.
    this.ctx = new AC({ latencyHint: OUTPUT_LATENCY_S });
    this.music = new AC({ latencyHint: MUSIC_LATENCY_S });
    this.musicGain = this.music.createGain();
    this.fxGain = this.ctx.createGain();
    this.musicGain.connect(this.music.destination);
    this.fxGain.connect(this.ctx.destination);
    this.applyLevels();
    this.updateMusic();
    if (!this.musicOn) this.music.suspend();
    this.rest();
  }

  // No effect plays: their output is let go once REST_MS pass without one.
  rest() {
    clearTimeout(this.restTimer);
    this.restTimer = setTimeout(() => {
      if (this.ctx.state !== 'running') return;
      this.resting = true;
      this.ctx.suspend();
    }, REST_MS);
  }

  // Runs `play` once the output runs again; on a hidden page nothing plays.
  awake(play) {
    clearTimeout(this.restTimer);
    if (this.ctx.state === 'running') return play();
    if (document.visibilityState === 'hidden') return;
    this.resting = false;
    this.ctx.resume().then(play, () => {});
  }

  // Player state from the game: {mu: {m, v, c, p}, fx: {m, v}}.
  apply(state) {
    if (!state) return;
    this.state = state;
    this.applyLevels();
    this.updateMusic();
  }

  applyLevels() {
    if (!this.ctx) return;
    const mu = this.state.mu || {};
    const fx = this.state.fx || {};
    this.musicGain.gain.setTargetAtTime(mu.m ? 0 : MUSIC_LEVEL * (mu.v ?? 1), this.music.currentTime, 0.05);
    this.fxGain.gain.setTargetAtTime(fx.m ? 0 : EFFECT_LEVEL * (fx.v ?? 1), this.ctx.currentTime, 0.02);
  }

  // The background loop plays unless the music player is muted or was stopped: a player with no
  // clip is the main screen's own music, as the game never names a file.
  wantsMusic() {
    const mu = this.state.mu || {};
    return !mu.m && (mu.p || !mu.c) && (mu.v ?? 1) > 0;
  }

  updateMusic() {
    if (!this.ctx) return;
    const want = this.wantsMusic() && document.visibilityState !== 'hidden';
    clearTimeout(this.musicTimer);
    if (want && !this.musicOn) {
      this.musicOn = true;
      this.loop ??= renderLoop(this.music.sampleRate);
      this.loop.then((buffer) => {
        if (!this.musicOn) return;
        if (!this.playing) {
          this.playing = this.music.createBufferSource();
          this.playing.buffer = buffer;
          this.playing.loop = true;
          this.playing.connect(this.musicGain);
          this.playing.start(this.music.currentTime + 0.1);
        }
        this.music.resume().catch(() => {});
      }, (e) => console.warn('no music:', e));
    } else if (!want && this.musicOn) {
      this.musicOn = false;
      this.musicTimer = setTimeout(() => {
        if (!this.musicOn && this.music.state === 'running') this.music.suspend();
      }, MUSIC_FADE_MS);
    }
  }

  // Page hidden (another app, a locked phone): silence.
  visibility(hidden) {
    if (!this.ctx) return;
    if (hidden) {
      this.ctx.suspend();
      this.music.suspend();
    }
    this.updateMusic();
  }

  // One-shot effects by clip name.
  effects(clips) {
    if (!this.ctx || !clips || !clips.length) return;
    const fx = this.state.fx || {};
    if (fx.m) return;
    // A burst of the same clip in one frame plays once, a little louder.
    const counts = new Map();
    for (const c of clips) counts.set(c, (counts.get(c) || 0) + 1);
    this.awake(() => {
      for (const [clip, count] of counts) this.effect(clip, Math.min(1.6, 1 + (count - 1) * 0.2));
      this.rest();
    });
  }

  effect(clip, level = 1) {
    const at = this.ctx.currentTime + 0.005;
    const name = clip.toLowerCase();
    if (/剑|击|刀|sword|slash|hit|swish/.test(name)) return this.swoosh(at, level);
    if (/金|币|钱|coin|gold/.test(name)) return this.ding(at, [1318.5, 1760], level);
    if (/升|级|成功|up|win|level/.test(name)) return this.ding(at, [523.25, 659.25, 783.99, 1046.5], level * 0.8);
    if (/失败|错|fail|error/.test(name)) return this.ding(at, [392, 311.1], level * 0.8, 'sawtooth');
    let h = 0;
    for (const ch of clip) h = (h * 31 + ch.codePointAt(0)) >>> 0;
    return this.ding(at, [440 + (h % 12) * 40], level * 0.7);
  }

  noiseBuffer() {
    if (!this.noise) {
      const len = Math.floor(this.ctx.sampleRate * 0.3);
      this.noise = this.ctx.createBuffer(1, len, this.ctx.sampleRate);
      const data = this.noise.getChannelData(0);
      let seed = 12345;
      for (let i = 0; i < len; i++) {
        seed = (seed * 1103515245 + 12345) & 0x7fffffff;
        data[i] = (seed / 0x3fffffff - 1) * (1 - i / len);
      }
    }
    return this.noise;
  }

  swoosh(at, level) {
    const src = this.ctx.createBufferSource();
    src.buffer = this.noiseBuffer();
    const band = this.ctx.createBiquadFilter();
    band.type = 'bandpass';
    band.Q.value = 1.2;
    band.frequency.setValueAtTime(2600, at);
    band.frequency.exponentialRampToValueAtTime(500, at + 0.18);
    const g = this.ctx.createGain();
    g.gain.setValueAtTime(0, at);
    g.gain.linearRampToValueAtTime(0.9 * level, at + 0.02);
    g.gain.exponentialRampToValueAtTime(0.001, at + 0.22);
    src.connect(band).connect(g).connect(this.fxGain);
    src.start(at);
    src.stop(at + 0.25);
  }

  ding(at, freqs, level, type = 'square') {
    freqs.forEach((f, i) => {
      const t = at + i * 0.07;
      const o = this.ctx.createOscillator();
      const g = this.ctx.createGain();
      o.type = type;
      o.frequency.value = f;
      g.gain.setValueAtTime(0, t);
      g.gain.linearRampToValueAtTime(0.12 * level, t + 0.01);
      g.gain.exponentialRampToValueAtTime(0.001, t + 0.25);
      o.connect(g).connect(this.fxGain);
      o.start(t);
      o.stop(t + 0.3);
    });
  }
}
