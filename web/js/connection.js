// The WebSocket to the game: one per tab, with the token from the page's address. It reconnects by
// itself, a little later each time, and the game sends the whole tree again on every connect.
import { PROTOCOL_VERSION } from './model.js';

export class Connection {
  constructor(token, { message, status }) {
    this.token = token;
    this.onMessage = message;
    this.onStatus = status;
    this.ws = null;
    this.delay = 250;
    this.failures = 0;
    this.timer = null;
    this.bytes = 0;
    this.messages = 0;
  }

  url() {
    const proto = location.protocol === 'https:' ? 'wss:' : 'ws:';
    return `${proto}//${location.host}/ws?t=${encodeURIComponent(this.token)}`;
  }

  open() {
    clearTimeout(this.timer);
    this.timer = null;
    this.onStatus(this.failures ? 'retrying' : 'connecting', this.failures);
    const ws = new WebSocket(this.url());
    this.ws = ws;
    ws.onmessage = (e) => {
      if (ws !== this.ws) return;
      this.bytes += e.data.length;
      this.messages++;
      let msg;
      try {
        msg = JSON.parse(e.data);
      } catch {
        console.warn('message from the game is not JSON; ignored');
        return;
      }
      if (msg.t === 'full') {
        this.failures = 0;
        this.delay = 250;
        this.onStatus('open', 0);
      }
      this.onMessage(msg);
    };
    ws.onclose = () => {
      if (ws !== this.ws) return;
      this.ws = null;
      this.failures++;
      this.onStatus('closed', this.failures);
      this.timer = setTimeout(() => this.open(), this.delay * (0.8 + Math.random() * 0.4));
      this.delay = Math.min(this.delay * 2, 4000);
    };
    ws.onerror = () => {}; // onclose follows and retries
  }

  // Starts over at once, e.g. when a message did not fit the tree.
  restart() {
    const ws = this.ws;
    this.ws = null;
    if (ws) ws.close();
    this.open();
  }

  // Drops the link and reconnects after `ms`, as a lost network would (tests use it).
  drop(ms = 0) {
    const ws = this.ws;
    this.ws = null;
    if (ws) ws.close();
    clearTimeout(this.timer);
    this.failures++;
    this.onStatus('closed', this.failures);
    this.timer = setTimeout(() => this.open(), ms);
  }

  get isOpen() {
    return !!this.ws && this.ws.readyState === WebSocket.OPEN;
  }

  send(msg) {
    if (!this.isOpen) return false;
    this.ws.send(JSON.stringify({ v: PROTOCOL_VERSION, ...msg }));
    return true;
  }
}
