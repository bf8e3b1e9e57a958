// The export panel's two steps that only the page can take, and only inside the player's tap: the
// export text saved as a file, and a chosen file's text put into the import field. The game names the
// two buttons and the two fields; checking the text stays with the game.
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
    if (n.n === '下载存档文件') download(model, n);
    else if (n.n === '选择存档文件') choose(input, model, n);
  });
}
