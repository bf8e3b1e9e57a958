// Sprite resource paths to pictures, through the table in assets/sprites.json.

export class SpriteTable {
  constructor(table = {}) {
    this.sprites = table.sprites || {};
    this.families = Object.entries(table.families || {}).sort((a, b) => b[0].length - a[0].length);
  }

  static async load(url = '/assets/sprites.json') {
    try {
      const res = await fetch(url, { cache: 'no-cache' });
      if (!res.ok) throw new Error(res.status);
      return new SpriteTable(await res.json());
    } catch (e) {
      console.warn('sprite table not loaded; every picture shows a placeholder', e);
      return new SpriteTable();
    }
  }

  // {icon, color, rotate} or {panel} for a mapped path, null for an unmapped one.
  resolve(path) {
    if (!path) return null;
    const direct = this.sprites[path];
    if (direct) return direct;
    for (const [prefix, fam] of this.families) {
      if (!path.startsWith(prefix)) continue;
      const rest = path.slice(prefix.length);
      if (!/^[1-9][0-9]{0,5}$/.test(rest) || !fam.icons?.length) return null;
      const i = Number(rest) - 1;
      const colors = fam.colors?.length ? fam.colors : ['#FFFFFF'];
      return { icon: fam.icons[i % fam.icons.length], color: colors[i % colors.length] };
    }
    return null;
  }
}

export function iconUrl(name) {
  return '/icons/' + encodeURIComponent(name) + '.svg';
}

// A stable hue for an unmapped path, so the same missing picture always looks the same.
export function placeholderHue(path) {
  let h = 2166136261;
  for (let i = 0; i < path.length; i++) h = Math.imul(h ^ path.charCodeAt(i), 16777619);
  return (h >>> 0) % 360;
}
