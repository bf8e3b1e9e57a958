// The game compiled for the page, and what it asks of its host: the data directory's files (a table
// filled before the start, every change handed on to be kept), HTTP through fetch, the cloud save as one
// request message per WebSocket, and the tree messages it delivers when the page draws. No DOM here, so
// the differential run under Node loads the same module through the same calls.

function withText(M, text, fn) {
  const size = M.lengthBytesUTF8(text) + 1;
  const ptr = M._malloc(size);
  try {
    M.stringToUTF8(text, ptr, size);
    return fn(ptr);
  } finally {
    M._free(ptr);
  }
}

function withBytes(M, bytes, fn) {
  const ptr = M._malloc(Math.max(1, bytes.length));
  try {
    M.HEAPU8.set(bytes, ptr);
    return fn(ptr, bytes.length);
  } finally {
    M._free(ptr);
  }
}

const encoder = new TextEncoder();

// env: { files: Map<name, Uint8Array>, keep?: { put(name, bytes), move(from, to, bytes), remove(name) },
//        deliver?(text), fetch?, WebSocket?, openPage?(url), locateFile?, wasmBinary?, print?, printErr? }
export async function loadGame(createModule, env) {
  let M = null;
  const files = env.files;
  const httpDone = (id, ok, status, body, error) =>
    withBytes(M, body, (ptr, len) => withText(M, error, (err) => M._idle_http_done(id, ok, status, ptr, len, err)));
  const exchangeDone = (id, ok, reply, error) =>
    withBytes(M, reply, (ptr, len) => withText(M, error, (err) => M._idle_exchange_done(id, ok, ptr, len, err)));
  const none = new Uint8Array(0);

  const host = {
    files,
    replace(name, bytes) {
      files.set(name, bytes);
      env.keep?.put(name, bytes);
      return true;
    },
    remove(name) {
      files.delete(name);
      env.keep?.remove(name);
      return true;
    },
    rename(from, to) {
      const bytes = files.get(from);
      if (bytes === undefined) return false;
      files.delete(from);
      files.set(to, bytes);
      env.keep?.move(from, to, bytes);
      return true;
    },
    deliver(text) {
      env.deliver?.(text);
    },
    fetch(id, url, timeoutMs) {
      const get = env.fetch ?? globalThis.fetch;
      if (!get) return httpDone(id, 0, 0, none, 'no fetch');
      const abort = new AbortController();
      const timer = setTimeout(() => abort.abort(), timeoutMs);
      get(url, { signal: abort.signal, cache: 'no-store' })
        .then(async (r) => {
          const body = new Uint8Array(await r.arrayBuffer());
          clearTimeout(timer);
          if (body.length > (1 << 20)) return httpDone(id, 0, 0, none, 'reply over 1 MiB');
          httpDone(id, 1, r.status, body, '');
        })
        .catch((e) => {
          clearTimeout(timer);
          httpDone(id, 0, 0, none, abort.signal.aborted ? 'timed out' : String(e && e.message ? e.message : e));
        });
    },
    exchange(id, url, request, maxReply, timeoutMs) {
      const Socket = env.WebSocket ?? globalThis.WebSocket;
      let finished = false;
      const finish = (ok, reply, error) => {
        if (finished) return;
        finished = true;
        clearTimeout(timer);
        exchangeDone(id, ok, reply, error);
      };
      const timer = setTimeout(() => {
        finish(0, none, 'timed out');
        ws?.close();
      }, timeoutMs);
      if (!Socket) return finish(0, none, 'no WebSocket');
      let ws = null;
      try {
        ws = new Socket(url);
      } catch (e) {
        return finish(0, none, String(e.message || e));
      }
      ws.onopen = () => ws.send(request);
      ws.onmessage = (e) => {
        const reply = encoder.encode(typeof e.data === 'string' ? e.data : '');
        if (reply.length > maxReply) finish(0, none, 'reply over the limit');
        else finish(1, reply, '');
        ws.close();
      };
      ws.onerror = () => {};
      ws.onclose = () => finish(0, none, 'connection closed');
    },
    openPage(url) {
      env.openPage?.(url);
    },
  };

  M = await createModule({
    idleHost: host,
    locateFile: env.locateFile,
    wasmBinary: env.wasmBinary,
    print: env.print ?? ((t) => console.log(t)),
    printErr: env.printErr ?? ((t) => console.warn(t)),
  });

  return {
    start(options) {
      const error = withText(M, JSON.stringify(options), (p) => M.UTF8ToString(M._idle_start(p)));
      if (error) throw new Error(error);
    },
    driver(line) {
      return withText(M, line, (p) => M.UTF8ToString(M._idle_driver(p)));
    },
    // Runs what is due by the page's clock; the milliseconds until the next frame is due, or with
    // `leastMs` the first frame at least that far off (every frame till then runs on that wake).
    frame(nowMs, leastMs = 0) {
      return M._idle_frame(nowMs, leastMs);
    },
    // Delivers what changed since the last draw; false when nothing visible did.
    draw() {
      return M._idle_draw() !== 0;
    },
    input(message) {
      withText(M, message, (p) => M._idle_input(p));
    },
    visibility(hidden) {
      M._idle_visibility(hidden ? 1 : 0);
    },
    save() {
      M._idle_save();
    },
  };
}
