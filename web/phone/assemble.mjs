// Puts the phone build's folder together: the page (the web view's client fed by the module), the
// module, the sprite table and the pictures it names, the manifest with icons drawn from the game's
// art, and a service worker that caches every file, so that after the first visit the game starts with
// no network. Each file also gets a gzip copy for servers that send precompressed files.
//   node assemble.mjs MODULE-DIR OUT-DIR
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const root = path.resolve(web, '..');
const [moduleDir, out] = process.argv.slice(2).map((p) => path.resolve(p));
if (!moduleDir || !out) {
  console.error('usage: node assemble.mjs MODULE-DIR OUT-DIR');
  process.exit(2);
}
fs.rmSync(out, { recursive: true, force: true });
const files = new Map(); // name below the folder -> bytes
const put = (name, bytes) => files.set(name, Buffer.from(bytes));
const copy = (from, name) => put(name, fs.readFileSync(from));

// The page: the same client, told to take its tree from the module, with the manifest.
const index = fs
  .readFileSync(path.join(web, 'index.html'), 'utf8')
  .replace(
    '<link rel="stylesheet" href="/style.css">',
    '<link rel="stylesheet" href="/style.css">\n<link rel="manifest" href="/manifest.webmanifest">\n' +
      '<meta name="idle-transport" content="module">',
  )
  .replace('href="/icons/crossed-swords.svg"', 'href="/app-icon.svg"');
put('index.html', index);
copy(path.join(web, 'about.html'), 'about.html');
copy(path.join(web, 'style.css'), 'style.css');
copy(path.join(web, 'a11y.css'), 'a11y.css');
for (const dir of ['js', 'js/phone'])
  for (const f of fs.readdirSync(path.join(web, dir)))
    if (f.endsWith('.js')) copy(path.join(web, dir, f), `${dir}/${f}`);
copy(path.join(moduleDir, 'idle-game.js'), 'idle-game.js');
copy(path.join(moduleDir, 'idle-game.wasm'), 'idle-game.wasm');

// The sprite table and only the pictures it names.
const table = JSON.parse(fs.readFileSync(path.join(root, 'assets/sprites.json'), 'utf8'));
put('assets/sprites.json', JSON.stringify(table));
const set = JSON.parse(fs.readFileSync(path.join(web, 'node_modules/@iconify-json/game-icons/icons.json'), 'utf8'));
const names = new Set(['crossed-swords']);
for (const s of Object.values(table.sprites || {})) if (s.icon) names.add(s.icon);
for (const f of Object.values(table.families || {})) for (const i of f.icons || []) names.add(i);
const svgOf = (name) => {
  let key = name;
  for (let hop = 0; hop < 4 && !set.icons[key]; hop++) key = set.aliases?.[key]?.parent;
  const icon = set.icons[key];
  if (!icon) throw new Error(`icon ${name} is not in the icon set`);
  const w = set.width ?? 512;
  const h = set.height ?? 512;
  return { w, h, body: icon.body };
};
for (const name of names) {
  const { w, h, body } = svgOf(name);
  put(`icons/${name}.svg`, `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${w} ${h}" width="${w}" height="${h}">${body}</svg>`);
}

// The app icon: the game's crossed swords in gold on the page's dark ground, square and maskable.
const swords = svgOf('crossed-swords');
const appIcon =
  `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${swords.w} ${swords.h}" width="512" height="512">` +
  `<rect width="${swords.w}" height="${swords.h}" fill="#0e1018"/>` +
  `<g transform="translate(${swords.w * 0.18} ${swords.h * 0.18}) scale(0.64)" fill="#f0c060" color="#f0c060">` +
  `${swords.body.replaceAll('currentColor', '#f0c060')}</g></svg>`;
put('app-icon.svg', appIcon);
put(
  'manifest.webmanifest',
  JSON.stringify(
    {
      name: '放置修仙',
      short_name: '放置修仙',
      lang: 'zh-CN',
      start_url: '/',
      scope: '/',
      display: 'standalone',
      orientation: 'portrait',
      background_color: '#0e1018',
      theme_color: '#0e1018',
      icons: [
        { src: '/app-icon.svg', sizes: 'any', type: 'image/svg+xml', purpose: 'any' },
        { src: '/app-icon.svg', sizes: 'any', type: 'image/svg+xml', purpose: 'maskable' },
      ],
    },
    null,
    1,
  ),
);

// The service worker: the version is the hash of everything it caches, so a new build replaces the
// cache whole and an old page never mixes with new files.
const hash = crypto.createHash('sha256');
for (const [name, bytes] of [...files].sort()) hash.update(name).update(bytes);
const version = hash.digest('hex').slice(0, 16);
const list = ['/', ...[...files.keys()].filter((n) => n !== 'index.html').map((n) => '/' + n)];
put(
  'sw.js',
  fs
    .readFileSync(path.join(web, 'phone/sw.template.js'), 'utf8')
    .replace('__VERSION__', version)
    .replace('__FILES__', JSON.stringify(list)),
);

for (const [name, bytes] of files) {
  const to = path.join(out, name);
  fs.mkdirSync(path.dirname(to), { recursive: true });
  fs.writeFileSync(to, bytes);
  if (bytes.length > 256) fs.writeFileSync(to + '.gz', zlib.gzipSync(bytes, { level: 9 }));
}
console.log(`phone build: ${files.size} files in ${out} (cache ${version})`);
