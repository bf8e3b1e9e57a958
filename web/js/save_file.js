// The export panel's steps that only the page can take, and only inside the player's tap: the export
// text copied or saved as a file, and a chosen file's text put into the import field. The game names the
// buttons and the fields; checking the text stays with the game.
import { cutToUtf16 } from './text_limit.js';

const MAX_FILE_BYTES = 8 << 20; // far past any save; a larger file is not one

// The field of that name on the button's own card.
function fieldBeside(model, button, name) {
  const card = model.get(button.p);
  for (const id of card ? card.kids : []) {
    const n = model.get(id);
    if (n && n.n === name && n.in) return n;
  }
  return null;
}

export function saveFileName(date = new Date()) {
  const two = (v) => String(v).padStart(2, '0');
  const day = `${date.getFullYear()}${two(date.getMonth() + 1)}${two(date.getDate())}`;
  return `修仙存档-${day}-${two(date.getHours())}${two(date.getMinutes())}.txt`;
}

async function copy(model, button) {
  const field = fieldBeside(model, button, '导出文本');
  if (!field || !field.in.s) return;
  try {
    await navigator.clipboard.writeText(field.in.s);
  } catch {
    // No clipboard for a page that is not a secure one (a phone on the local network): the field's own
    // selection and copy, left unchanged, so nothing goes back to the game.
    const el = document.querySelector(`[data-id="${field.id}"] input.in`);
    if (!el) return;
    el.focus();
    el.select();
    document.execCommand('copy');
    el.blur();
  }
}

function download(model, button) {
  const field = fieldBeside(model, button, '导出文本');
  if (!field || !field.in.s) return;
  const url = URL.createObjectURL(new Blob([field.in.s], { type: 'text/plain' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = saveFileName();
  a.hidden = true;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function choose(input, model, button) {
  const field = fieldBeside(model, button, '导入文本');
  if (!field) return;
  const picker = document.createElement('input');
  picker.type = 'file';
  picker.accept = '.txt,text/plain';
  picker.addEventListener('change', async () => {
    const file = picker.files && picker.files[0];
    if (!file || file.size > MAX_FILE_BYTES) return;
    const text = await file.text();
    // The field may have gone while the picker was open.
    const live = model.get(field.id);
    if (live && live.in) input.sendText(live.id, cutToUtf16(text, live.in.lim));
  });
  picker.click();
}

export function attachSaveFiles(input, model) {
  input.onClick((n) => {
    if (n.n === '复制存档文本') copy(model, n);
    else if (n.n === '下载存档文件') download(model, n);
    else if (n.n === '选择存档文件') choose(input, model, n);
  });
}
