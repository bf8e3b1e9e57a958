// Phone-size pictures of the battle screen as the browser shows it: the boss with its read-outs and the
// roster rows, floating damage numbers after a few taps, the damage-per-second panel, the second page of
// rows, and the stage-clear dialog.
//
//   node tests/battle/screenshots.mjs [BUILD_DIR]     (default build/battle)
//
// A headless run sets up a game in the middle of a climb (six heroes, stage 16, gold and vulnerability in
// the large units) and saves it on quit; the same data directory is then opened in the web view and
// driven from chromium. The pictures go to BUILD_DIR/battle-screenshots/.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { byPath, screenshotScript } from '../screens.mjs';

const screens = screenshotScript('battle', 'battle-screenshots');
const screen = '背景/zhandou';

function hero(name, attack, interval, growth, onLine, skills) {
  return {
    名字: name, ID: 0, 当前升级: 0, 升级次数: [0, 0, 0, 0, 0, 0, 0], 等级: 12, 攻击力: attack,
    基础攻击速度: 4, 攻击速度: interval, 攻击速度成长: 0.1, 攻击速度经验: 10, 攻击力等级: 10,
    攻击速度等级: 2, 成长值: growth, 技能一: skills[0], 技能二: skills[1], 技能三: skills[2],
    技能一等级: 1, 技能二等级: 1, 技能三等级: 0, 技能一更换次数: 0, 技能二更换次数: 0,
    技能三更换次数: 0, 是否上阵: onLine, 是否锁定: false,
  };
}

async function main() {
  screens.begin();
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-battle-shots-'));
  const roster = [
    hero('主角', 2.5e7, 1.2, 3.25, true, [0, 20, -1]),
    hero('青锋', 8.75e6, 2.4, 2.5, true, [3, -1, -1]),
    hero('白夜', 1.2345e6, 3.1, 1.75, true, [28, 2, -1]),
    hero('云逸', 98765, 0.8, 1.2, true, [21, -1, -1]),
    hero('墨离', 4321, 3.9, 1, false, [-1, -1, -1]),
    hero('星河', 250, 4, 1, false, [-1, -1, -1]),
  ];
  await screens.prepare(data, [
    { op: 'set', field: '角色', value: roster },
    { op: 'set', field: '关卡', value: 16 },
    { op: 'set', field: '通关最大关卡数', value: 16 },
    { op: 'set', field: '金币', value: 3.2e21 },
    { op: 'set', field: '钻石', value: 128 },
    { op: 'set', field: 'BOSS易伤', value: 1.5e8 },
    { op: 'set', field: 'BOSS最大血量', value: 65685275391 },
    { op: 'set', field: 'BOSS当前血量', value: 41234567890 },
    { op: 'set', field: 'BOSS图像', value: 'guaiwu/creature_42' },
    { op: 'step', n: 60 },
  ]);

  await screens.browse(data, async (page, shot, settle) => {
    await settle();
    await shot('battle.png');
    for (let i = 0; i < 4; i++) {
      await byPath(page, `${screen}/dianji`).click();
      await page.waitForTimeout(130);
    }
    await shot('battle-taps.png');
    await byPath(page, `${screen}/载入伤害计算面板`).click();
    await settle(1200);
    await shot('battle-damage-panel.png');
    await byPath(page, '背景/shanghaijisuan/关闭面板').click();
    await byPath(page, `${screen}/角色列表/下一页`).click();
    await settle();
    await shot('battle-rows-page2.png');
  }, { settleMs: 600 });

  // A boss one hit from falling: the first tap clears the stage.
  const data2 = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-battle-shots-'));
  await screens.prepare(data2, [
    { op: 'set', field: '关卡', value: 9 },
    { op: 'set', field: '通关最大关卡数', value: 9 },
    { op: 'set', field: 'BOSS当前血量', value: 1 },
  ]);
  await screens.browse(data2, async (page, shot, settle) => {
    await settle();
    // On a slow machine the line's own hit can fell the boss before the tap, and the dialog then covers
    // the tap button: tap until the dialog is there, whichever brought it.
    const dialog = page.locator('[data-name="功能性提示"]').first();
    for (let i = 0; i < 30 && !(await dialog.isVisible()); i++) {
      await byPath(page, `${screen}/dianji`).click({ timeout: 1000 }).catch(() => {});
    }
    await dialog.waitFor({ state: 'visible' });
    await settle();
    await shot('battle-stage-clear.png');
  }, { settleMs: 600 });
  console.log(`pictures in ${screens.outDir}`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
