// The game's two audio players in the browser, through Web Audio. With no sound files of our own the
// music is a quiet generated loop and effects are short synthesized sounds chosen by the clip's name.
// Browsers allow sound only after a touch, so nothing starts before unlock().

const MUSIC_LEVEL = 0.16; // at volume 1: background, under the effects
const EFFECT_LEVEL = 0.5;
// A running context keeps the audio output busy even in silence: after this long with nothing to play
// it is suspended, and the next sound takes it up again.
const REST_MS = 3000;
// The output's buffer: a twentieth of a second, less than a player notices between a tap and its
// sound, and the output wakes a fifth as often as at the browser's shortest.
const OUTPUT_LATENCY_S = 0.05;
// The music is written this far ahead, looked at this often.
const AHEAD_S = 0.6;
const SCHEDULE_MS = 250;

// A calm pentatonic phrase over two chords; 16 steps of an eighth note.
const TEMPO = 84;
const ROOTS = [57, 53, 55, 52]; // A, F, G, E: one bar each
const MELODY = [
  [0, 7, 12, null, 9, null, 7, null, 4, null, 7, 9, null, 12, null, null],
  [0, 5, 9, null, 12, null, 9, 7, null, 5, null, 7, 9, null, null, null],
  [0, 7, 11, null, 14, null, 12, null, 11, 7, null, 9, null, 7, null, null],
  [0, 4, 7, null, 11, null, 12, null, 9, null, 7, null, 4, null, null, null],
];

const midi = (m) => 440 * Math.pow(2, (m - 69) / 12);

export class Sound {
  constructor() {
    this.ctx = null;
    this.state = { mu: { m: false, v: 1, c: '', p: false }, fx: { m: false, v: 1 } };
    this.musicOn = false;
    this.nextStep = 0;
    this.step = 0;
    this.timer = null;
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
      if (this.ctx.state === 'suspended' && !this.resting && document.visibilityState !== 'hidden') {
        this.ctx.resume();
        if (!this.musicOn) this.rest();
      }
      return;
    }
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return;
    this.ctx = new AC({ latencyHint: OUTPUT_LATENCY_S });
    this.musicGain = this.ctx.createGain();
    this.fxGain = this.ctx.createGain();
    this.musicGain.connect(this.ctx.destination);
    this.fxGain.connect(this.ctx.destination);
    this.applyLevels();
    this.updateMusic();
    if (!this.musicOn) this.rest();
  }

  // Nothing plays: the output is let go once REST_MS pass without a sound.
  rest() {
    clearTimeout(this.restTimer);
    this.restTimer = setTimeout(() => {
      if (this.musicOn || this.ctx.state !== 'running') return;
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
    const now = this.ctx.currentTime;
    const mu = this.state.mu || {};
    const fx = this.state.fx || {};
    this.musicGain.gain.setTargetAtTime(mu.m ? 0 : MUSIC_LEVEL * (mu.v ?? 1), now, 0.05);
    this.fxGain.gain.setTargetAtTime(fx.m ? 0 : EFFECT_LEVEL * (fx.v ?? 1), now, 0.02);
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
    if (want && !this.musicOn) {
      this.musicOn = true;
      this.awake(() => {
        if (!this.musicOn || this.timer) return;
        this.nextStep = this.ctx.currentTime + 0.1;
        this.timer = setInterval(() => this.schedule(), SCHEDULE_MS);
        this.schedule();
      });
    } else if (!want && this.musicOn) {
      this.musicOn = false;
      clearInterval(this.timer);
      this.timer = null;
      this.rest();
    }
  }

  // Page hidden (another app, a locked phone): silence and no scheduling.
  visibility(hidden) {
    if (!this.ctx) return;
    if (hidden) this.ctx.suspend();
    this.updateMusic();
  }

  schedule() {
    const stepLen = 60 / TEMPO / 2;
    while (this.nextStep < this.ctx.currentTime + AHEAD_S) {
      const bar = Math.floor(this.step / 16) % ROOTS.length;
      const i = this.step % 16;
      const root = ROOTS[bar];
      if (i === 0) this.pad(root, this.nextStep, stepLen * 16);
      const note = MELODY[bar][i];
      if (note !== null) this.pluck(root + 12 + note, this.nextStep, stepLen * 1.8);
      this.nextStep += stepLen;
      this.step++;
    }
  }

  pad(root, at, len) {
    for (const [interval, level] of [[0, 0.22], [7, 0.14], [12, 0.1], [16, 0.06]]) {
      const o = this.ctx.createOscillator();
      const g = this.ctx.createGain();
      o.type = 'sine';
      o.frequency.value = midi(root + interval - 12);
      g.gain.setValueAtTime(0, at);
      g.gain.linearRampToValueAtTime(level, at + 0.8);
      g.gain.setValueAtTime(level, at + len - 0.6);
      g.gain.linearRampToValueAtTime(0, at + len + 0.2);
      o.connect(g).connect(this.musicGain);
      o.start(at);
      o.stop(at + len + 0.3);
    }
  }

  pluck(note, at, len) {
    const o = this.ctx.createOscillator();
    const g = this.ctx.createGain();
    o.type = 'triangle';
    o.frequency.value = midi(note);
    g.gain.setValueAtTime(0, at);
    g.gain.linearRampToValueAtTime(0.28, at + 0.015);
    g.gain.exponentialRampToValueAtTime(0.001, at + len);
    o.connect(g).connect(this.musicGain);
    o.start(at);
    o.stop(at + len + 0.05);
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
      if (!this.musicOn) this.rest();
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
