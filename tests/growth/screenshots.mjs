// Phone-size pictures of the upgrade panel as the browser shows it: opened from the main hero's card on
// the battle screen, with gold for a few levels and the attack currency switched to a chaos-qi grade.
//
//   node tests/growth/screenshots.mjs [BUILD_DIR]     (default build/skills)
//
// A headless run shapes the record and saves it on quit; the same data directory is then opened in the
// web view and driven from chromium. The pictures go to BUILD_DIR/growth-screenshots/.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { byPath, screenshotScript } from '../screens.mjs';

const screens = screenshotScript('skills', 'growth-screenshots');

const card = '背景/zhandou/角色列表/juese0/升级';
const panel = '背景/shengji/面板';

async function main() {
  screens.begin();
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-growth-shots-'));
  await screens.prepare(data, [
    { op: 'set', field: '金币', value: 123456789 },
    { op: 'set', field: '凡品混沌之气', value: 5000 },
    { op: 'set', field: '疾风丹', value: 3 },
    { op: 'set', field: '灵魂加成数组', value: [0, 0, 0, 0, 2, 0, 0] },
    { op: 'step', n: 2 },
    { op: 'click', path: card },
    { op: 'step', n: 1 },
    { op: 'click', path: `${panel}/攻击力升级/攻击力升级按钮` },
    { op: 'step', n: 1 },
    { op: 'click', path: `${panel}/dianji` },
    { op: 'step', n: 1 },
  ], { closePanel: true });

  await screens.browse(data, async (page, shot, settle) => {
    await settle();
    await shot('battle.png');
    await byPath(page, card).click({ position: { x: 3, y: 3 } });  // its texts take taps of their own
    await settle();
    await shot('upgrade-gold.png');
    await byPath(page, `${panel}/攻击力升级/右边`).click();
    await settle();
    await shot('upgrade-chaos-qi.png');
    console.log(`pictures in ${screens.outDir}`);
  });
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
