// Phone-size pictures of the alchemy, refining and curio pages and of the skill slots' two dialogs as the
// browser shows them: a record with materials, essence, stones and levels, then each page opened from its
// entry button on the main screen.
//
//   node tests/growth/pages_screenshots.mjs [BUILD_DIR]     (default build/growth)
//
// A headless run shapes the record and saves it on quit; the same data directory is then opened in the
// web view and driven from chromium. The pictures go to BUILD_DIR/growth-pages-screenshots/.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { byPath, screenshotScript } from '../screens.mjs';

const screens = screenshotScript('growth', 'growth-pages-screenshots');

const card = '背景/zhandou/角色列表/juese0/升级';
const slots = '背景/shengji/面板/技能';

async function main() {
  screens.begin();
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-pages-shots-'));
  await screens.prepare(data, [
    { op: 'set', field: '通关最大关卡数', value: 110 },  // the menu opens alchemy from 25, curios from 110
    { op: 'set', field: '清源之气', value: 987654 },
    { op: 'set', field: '钻石', value: 88 },
    { op: 'set', field: '炼丹等级', value: 12 },
    { op: 'set', field: '炼丹经验值', value: 640 },
    { op: 'set', field: '中级疾风丹制作材料', value: 7 },
    { op: 'set', field: '中级疾风丹', value: 3 },
    { op: 'set', field: '精魄', value: 2345 },
    { op: 'set', field: '灵魂加成数组', value: [150, 40, 12, 35, 2, 60, 18] },
    { op: 'set', field: '奇物石', value: 42 },
    { op: 'set', field: '奇物', value: [25, 10, 8, 30, 12, 6] },
    { op: 'set', field: '技能丹', value: 15 },
    { op: 'set', field: '技能自选书', value: 2 },
    { op: 'step', n: 2 },
  ]);

  await screens.browse(data, async (page, shot, settle) => {
    await settle();
    await shot('main-entries.png');

    await byPath(page, '背景/载入炼丹副本').click();
    await settle();
    await byPath(page, '背景/炼丹/丹方/右边').click();
    await byPath(page, '背景/炼丹/持续炼制').click();
    await page.waitForTimeout(150);  // part of the way through the first brew
    await shot('alchemy.png');
    await byPath(page, '背景/炼丹/关闭页面').click();
    await settle();

    await byPath(page, '背景/载入炼妖面板').click();
    await settle();
    await byPath(page, '背景/LianYao/炼妖0/伤害加成升十级').click();
    await settle();
    await shot('refining.png');
    await byPath(page, '背景/LianYao/退出炼妖').click();
    await settle();

    await byPath(page, '背景/载入奇物界面').click();
    await settle();
    await byPath(page, '背景/QiWu/奇物0/升级').click();
    await settle();
    await shot('curios.png');
    await byPath(page, '背景/QiWu/退出').click();
    await settle();

    await byPath(page, card).click({ position: { x: 3, y: 3 } });  // its texts take taps of their own
    await settle();
    await shot('skill-slots.png');
    // The tip line lies over the top of the second slot: tap the slot's lower edge.
    const slot2 = byPath(page, `${slots}/技能二/更换技能二`);
    const box = await slot2.boundingBox();
    await slot2.click({ position: { x: 20, y: box.height - 3 } });
    await settle();
    await shot('skill-change.png');
    await byPath(page, '背景/shengji/更换技能/面板/选择自选技能').click();
    await settle();
    await byPath(page, '背景/shengji/自选界面/面板/自选下一个技能').click();
    await settle();
    await shot('skill-choice.png');
    console.log(`pictures in ${screens.outDir}`);
  });
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
