// The node tree as the game streams it, without any DOM: the view listens to its changes, and the
// tests run it under node. It follows the server's rules exactly:
//   full: every node in pre-order, each appended to its parent "p" (the first one is the root);
//   diff ops in order: ["add", rec] appends to rec.p; ["rm", id] drops the node and what is below it;
//   ["ord", id, [ids]] makes those the node's children (moving them from elsewhere, detaching former
//   children left out); ["set", id, fields] overwrites the fields given (a widget is sent whole).
// A node's "dr" [vx, vy] is a drift: it moves from its "r" by that many units a second by itself.

export const PROTOCOL_VERSION = 1;

const WIDGETS = ['tx', 'im', 'bt', 'tg', 'sl', 'sb', 'in', 'dg', 'pt'];

function fresh(rec) {
  const n = { id: rec.id, p: 0, n: '', a: true, an: false, r: [0, 0, 0, 0], kids: [] };
  assign(n, rec);
  return n;
}

function assign(n, fields) {
  if ('n' in fields) n.n = String(fields.n);
  if ('a' in fields) n.a = !!fields.a;
  if ('an' in fields) n.an = !!fields.an;
  if (Array.isArray(fields.r) && fields.r.length === 4) n.r = fields.r.map(Number);
  if ('dr' in fields) n.dr = Array.isArray(fields.dr) && fields.dr.length === 2 ? fields.dr.map(Number) : null;
  for (const w of WIDGETS) if (w in fields) n[w] = fields[w];
}

export class ProtocolError extends Error {}

export class TreeModel {
  constructor(listener = {}) {
    this.nodes = new Map();
    this.root = 0;
    this.listener = listener;
  }

  get(id) {
    return this.nodes.get(id);
  }

  // Applies one message from the game; throws ProtocolError when it does not fit.
  apply(msg) {
    if (!msg || msg.v !== PROTOCOL_VERSION) throw new ProtocolError('protocol version ' + (msg && msg.v));
    if (msg.t === 'full') return this.full(msg);
    if (msg.t === 'diff') return this.diff(msg);
    throw new ProtocolError('unknown message ' + msg.t);
  }

  full(msg) {
    this.nodes.clear();
    this.root = 0;
    this.listener.reset?.();
    for (const rec of msg.nodes || []) {
      if (this.nodes.has(rec.id)) throw new ProtocolError('duplicate node ' + rec.id);
      const n = fresh(rec);
      if (!this.root) {
        this.root = n.id;
      } else {
        const parent = this.nodes.get(rec.p);
        if (!parent) throw new ProtocolError('parent unknown for ' + rec.id);
        n.p = parent.id;
        parent.kids.push(n.id);
      }
      this.nodes.set(n.id, n);
      this.listener.added?.(n);
    }
    if (!this.root) throw new ProtocolError('full without nodes');
  }

  diff(msg) {
    if (!this.root) throw new ProtocolError('diff before full');
    for (const op of msg.ops || []) this.op(op);
  }

  detach(n) {
    if (!n.p) return;
    const parent = this.nodes.get(n.p);
    if (parent) {
      const i = parent.kids.indexOf(n.id);
      if (i >= 0) parent.kids.splice(i, 1);
    }
    n.p = 0;
  }

  op(op) {
    if (!Array.isArray(op)) throw new ProtocolError('op is not a list');
    const [kind, arg, extra] = op;
    if (kind === 'add') {
      const parent = this.nodes.get(arg.p);
      if (!parent) throw new ProtocolError('add under unknown node ' + arg.p);
      if (this.nodes.has(arg.id)) throw new ProtocolError('add of known node ' + arg.id);
      const n = fresh(arg);
      n.p = parent.id;
      parent.kids.push(n.id);
      this.nodes.set(n.id, n);
      this.listener.added?.(n);
      return;
    }
    const n = this.nodes.get(arg);
    if (!n) throw new ProtocolError(kind + ' of unknown node ' + arg);
    if (kind === 'rm') {
      if (n.id === this.root) throw new ProtocolError('rm of the root');
      this.detach(n);
      const stack = [n.id];
      const gone = [];
      while (stack.length) {
        const cur = this.nodes.get(stack.pop());
        if (!cur) continue;
        stack.push(...cur.kids);
        this.nodes.delete(cur.id);
        gone.push(cur);
      }
      this.listener.removed?.(n, gone);
    } else if (kind === 'set') {
      assign(n, extra || {});
      this.listener.changed?.(n, extra || {});
    } else if (kind === 'ord') {
      const kids = extra || [];
      for (const k of kids) {
        if (!this.nodes.has(k) || k === this.root) throw new ProtocolError('ord with unknown child ' + k);
        for (let a = n.id; a; a = this.nodes.get(a).p) if (a === k) throw new ProtocolError('ord would make a cycle');
      }
      const keep = new Set(kids);
      const loose = [];
      for (const old of n.kids)
        if (!keep.has(old)) {
          this.nodes.get(old).p = 0;
          loose.push(this.nodes.get(old));
        }
      n.kids = [];
      for (const k of kids) {
        const kid = this.nodes.get(k);
        this.detach(kid);
        kid.p = n.id;
      }
      n.kids = kids.slice();
      this.listener.ordered?.(n, loose);
    } else {
      throw new ProtocolError('unknown op ' + kind);
    }
  }

  // Visible in the hierarchy: every node up to the root is active.
  shown(id) {
    for (let n = this.nodes.get(id); n; n = this.nodes.get(n.p)) if (!n.a) return false;
    return true;
  }

  // "a/b/c" from the root, for tests and tools.
  find(path) {
    let cur = this.nodes.get(this.root);
    for (const part of path.split('/').filter(Boolean)) {
      cur = cur && cur.kids.map((k) => this.nodes.get(k)).find((k) => k.n === part);
    }
    return cur;
  }
}
