// Phone-size pictures of the equipment screen as the browser shows it: the chest page, the bag, an item's
// detail with the comparison against the equipped one, the equipped item's own detail (enhanced, with a
// skill line), and the item-obtained popup.
//
//   node tests/equipment/screenshots.mjs [BUILD_DIR]     (default build/equipment)
//
// A headless run prepares a bag (chests bought through the screen, one weapon equipped and enhanced) and
// saves it on quit; the same data directory is then opened in the web view and driven from chromium.
// The pictures go to BUILD_DIR/equipment-screenshots/.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { byPath, screenshotScript } from '../screens.mjs';

const screens = screenshotScript('equipment', 'equipment-screenshots');

const screen = '背景/zhuangbei';
const chest = (t) => `${screen}/宝箱阴影/装备获取界面/宝箱${t}/选择得宝箱${t}`;
const cell = (i) => `${screen}/装备阴影/格子/内容/zhuangbei${i}`;
const popup = '背景/zhuangbeixianshi/点击任意出';
const detail = '背景/zhuangbeishuxingxianshi/面板';

async function main() {
  screens.begin();
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-equip-shots-'));
  const steps = [
    { op: 'set', field: '魂晶', value: 300000 },
    { op: 'set', field: '通关最大关卡数', value: 40 },
    { op: 'set', field: '宝箱等级', value: 40 },
    { op: 'set', field: '装备强化石', value: 20 },
    { op: 'set', field: '装备点化石', value: 6 },
    { op: 'step', n: 2 },
    { op: 'toggle', path: '背景/底部按钮/装备按钮', on: true },
    { op: 'step', n: 1 },
  ];
  for (let i = 0; i < 24; i++) {
    steps.push({ op: 'click', path: chest(i % 4) }, { op: 'step', n: 1 });
    steps.push({ op: 'click', path: popup }, { op: 'step', n: 1 });
  }
  steps.push({ op: 'toggle', path: `${screen}/标签/武器是否选中`, on: true }, { op: 'step', n: 1 });
  steps.push({ op: 'click', path: `${cell(0)}/装备按钮` }, { op: 'step', n: 1 });
  steps.push({ op: 'click', path: `${cell(0)}/查看装备属性` }, { op: 'step', n: 1 });
  for (let i = 0; i < 3; i++) steps.push({ op: 'click', path: `${detail}/强化装备` }, { op: 'step', n: 1 });
  steps.push({ op: 'click', path: `${detail}/点化装备` }, { op: 'step', n: 1 });
  steps.push({ op: 'click', path: `${detail}/隐藏` }, { op: 'step', n: 1 });
  await screens.prepare(data, steps, { closePanel: true });

  await screens.browse(data, async (page, shot, settle) => {
    await byPath(page, '背景/底部按钮/装备按钮').click();
    await settle();
    await shot('equipment-chests.png');
    await byPath(page, `${screen}/标签/武器是否选中`).click();
    await settle();
    await shot('equipment-bag.png');
    await byPath(page, `${cell(1)}/查看装备属性`).click();
    await settle();
    await shot('equipment-detail-comparison.png');
    await byPath(page, `${detail}/隐藏`).click();
    await byPath(page, `${cell(0)}/查看装备属性`).click();
    await settle();
    await shot('equipment-detail-equipped.png');
    await byPath(page, `${detail}/隐藏`).click();
    await byPath(page, `${screen}/标签/宝箱是否选中`).click();
    await settle();
    await byPath(page, chest(3)).click();
    await settle();
    await shot('equipment-obtained.png');
    console.log(`pictures in ${screens.outDir}`);
  });
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
