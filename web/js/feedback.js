// Short animations that answer what the player sees happen: a hit shakes its target and its number
// pops, and a target the game animates (the boss) bobs once, gold coming in pulses the coin, a level
// gained glows on its label. All of it is off while the game runs in low-power mode, which the game
// says by the animation flag of its node "动效".

const HIT_TARGETS = {
  伤害显示: 'BOSS图像', // the main battle's numbers rise over the boss
  敌人伤害文本父组件: '敌人图片',
  角色伤害文本父组件: '角色图片',
};
// Targets that bob once per hit rather than on and on, so that a battle with no hits draws nothing.
export const STRUCK = new Set(Object.values(HIT_TARGETS));
const BOB_MS = 2400; // one swing, as long as style.css's
const GOLD = new Set(['jinbibiaoqian']);
const LEVELS = new Set(['等级', '角色等级', '攻击力等级', '攻击速度等级', '等级文本']);
const COIN_EVERY_MS = 1500; // gold changes with every hit; the coin pulses at most this often
// Hits come several a second; a target shakes at most this often, so that the battle does not draw
// a moving picture on every frame.
const SHAKE_EVERY_MS = 500;

// What moves by itself on the battle screen (the floating numbers' rise, a number's pop, a target's
// shake) moves in steps on one beat shared by all of them: a screen whose moving parts all change on
// the same display frame draws nothing on the frames between, where smooth motion, or steps out of
// phase, had the compositor draw every frame. Five display frames at 60 Hz; style.css's --beat.
export const BEAT_MS = 1000 / 12;
export const onBeat = (t) => Math.floor(t / BEAT_MS) * BEAT_MS;

function number(text) {
  const m = /-?\d+(\.\d+)?/.exec(text || '');
  return m ? Number(m[0]) : NaN;
}

// Stepped animations started since the page last yielded: each is put on the beat once their styles
// are computed, all in one style pass.
const unbeaten = [];
function putOnBeat() {
  const t = onBeat(document.timeline.currentTime ?? performance.now());
  for (const [el, cls] of unbeaten.splice(0))
    for (const a of el.getAnimations()) if (a.animationName === cls) a.startTime = t;
}

// Plays a CSS animation class on an element once; a run already playing is left to finish. One that
// moves in steps (`stepped`) starts on the beat.
function play(el, cls, lastsMs = 1000, stepped = false) {
  if (!el || el.classList.contains(cls)) return;
  el.classList.add(cls);
  if (stepped && unbeaten.push([el, cls]) === 1) queueMicrotask(putOnBeat);
  // Its own end, not one of an animation inside it (a shaken picture inside a bobbing boss).
  const end = (e) => {
    if (e.target !== el) return;
    el.classList.remove(cls);
    el.removeEventListener('animationend', end);
  };
  el.addEventListener('animationend', end);
  // A hidden element never ends its animation: take the class off in any case.
  setTimeout(() => el.classList.remove(cls), lastsMs);
}

export class Feedback {
  constructor(root = document.documentElement) {
    this.root = root;
    this.lastCoin = -Infinity;
  }

  get calm() {
    return this.root.classList.contains('calm');
  }

  // A whole new tree: a scene without the switch animates.
  reset() {
    this.root.classList.remove('calm');
  }

  // The node "动效" carries the game's switch.
  flag(n) {
    if (n.n === '动效') this.root.classList.toggle('calm', !n.an);
  }

  // A node showed under the element `parentEl`, new or pooled (a floating number shown again): a
  // hit's number pops and the target it answers shakes and, if the game animates it, bobs. Returns that
  // target.
  shown(el, parentEl) {
    if (this.calm || !parentEl) return null;
    const target = HIT_TARGETS[parentEl.dataset.name];
    const struck = target && parentEl.parentElement?.querySelector(`[data-name="${target}"]`);
    if (!struck) return null;
    play(el, 'pop', 1000, true);
    const im = struck.querySelector(':scope > .w > .im');
    const t = performance.now();
    if (im && !(t - im.shakenAt < SHAKE_EVERY_MS)) {
      im.shakenAt = t;
      play(im, 'shake', 1000, true);
    }
    if (struck.classList.contains('anim')) play(struck, 'bob', BOB_MS + 200);
    return struck;
  }

  // A text changed from `before` to the node's new text.
  text(el, n, before) {
    if (this.calm || before === undefined) return;
    const was = number(before), now = number(n.tx.s);
    if (!(now > was)) return;
    if (GOLD.has(n.n)) {
      const t = performance.now();
      if (t - this.lastCoin < COIN_EVERY_MS) return;
      this.lastCoin = t;
      play(el.parentElement?.querySelector('[data-name="金币图标"] > .w > .im'), 'coin');
    } else if (LEVELS.has(n.n)) {
      play(el.txBox, 'levelup');
    }
  }
}
