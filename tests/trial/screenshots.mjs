// Phone-size pictures of the trial dungeon as the browser shows it: the entry panel with a party of five
// chosen and a message on its line, the battle with floating numbers, the reward choice after the first
// kill, and the party panel.
//
//   node tests/trial/screenshots.mjs [BUILD_DIR]     (default build/trial)
//
// A headless run sets up a game past stage 35 with a roster of eight and full chaos-qi pools, and saves
// it on quit; the same data directory is then opened in the web view and driven from chromium. The
// pictures go to BUILD_DIR/trial-screenshots/.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { byPath, screenshotScript } from '../screens.mjs';

const screens = screenshotScript('trial', 'trial-screenshots');

const entry = '背景/ZaiRu';
const run = '背景/LiZhan';
const row = (i) => `${entry}/列表/内容/坐标标识/ZaiRuJueSe${i}/选中角色`;

function hero(name, attack, interval, growth, level, skills) {
  return {
    名字: name, ID: 0, 当前升级: 0, 升级次数: [0, 0, 0, 0, 0, 0, 0], 等级: level, 攻击力: attack,
    基础攻击速度: 4, 攻击速度: interval, 攻击速度成长: 0.1, 攻击速度经验: 10, 攻击力等级: level,
    攻击速度等级: 2, 成长值: growth, 技能一: skills[0], 技能二: skills[1], 技能三: skills[2],
    技能一等级: 3, 技能二等级: 1, 技能三等级: 0, 技能一更换次数: 0, 技能二更换次数: 0,
    技能三更换次数: 0, 是否上阵: false, 是否锁定: false,
  };
}

async function main() {
  screens.begin();
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-trial-shots-'));
  const main = hero('主角', 40, 4, 3, 18, [0, -1, -1]);
  main.是否上阵 = true;
  // One quick hero wears the boss down; the others strike every few seconds, so the first kill comes
  // a few seconds into the run.
  const roster = [
    main,
    hero('青云剑客', 9e8, 0.5, 2.5, 24, [3, 20, -1]),
    hero('赤焰道人', 1.6e9, 2.5, 1.8, 20, [11, 21, 28]),
    hero('白衣书生', 1.4e9, 2.6, 1.2, 15, [19, -1, -1]),
    hero('玄甲力士', 2.1e9, 2.8, 3.1, 30, [1, 4, 26]),
    hero('紫霞仙子', 1.2e9, 2.4, 2.2, 22, [13, 30, -1]),
    hero('山野樵夫', 300, 4, 1.0, 3, [-1, -1, -1]),
    hero('流云游侠', 5e8, 3.2, 1.6, 12, [2, -1, -1]),
  ];
  await screens.prepare(data, [
    { op: 'set', field: '通关最大关卡数', value: 48 },
    { op: 'set', field: '关卡', value: 48 },
    { op: 'set', field: '角色', value: roster },
    { op: 'set', field: '凡品混沌之气', value: 125000 },
    { op: 'set', field: '灵品混沌之气', value: 48200 },
    { op: 'set', field: '圣品混沌之气', value: 9600 },
    { op: 'set', field: '仙品混沌之气', value: 2400 },
    { op: 'set', field: '神品混沌之气', value: 310 },
    { op: 'set', field: '混沌之气', value: 42 },
    { op: 'set', field: '历战副本进入次数', value: 4 },
    { op: 'step', n: 2 },
  ]);

  await screens.browse(data, async (page, shot, settle) => {
    await byPath(page, '背景/载入历战副本').click();
    await byPath(page, `${entry}/列表/内容/坐标标识/ZaiRuJueSe7`).waitFor({ state: 'visible', timeout: 10000 });
    for (const i of [1, 2, 3, 4, 5]) await byPath(page, row(i)).click();
    await byPath(page, row(6)).click(); // a sixth: refused on the panel's message line
    await settle();
    await shot('trial-entry.png');

    await byPath(page, `${entry}/进入副本`).click();
    await byPath(page, run).waitFor({ state: 'visible', timeout: 10000 });
    await page.waitForTimeout(1700);
    await shot('trial-battle.png');

    await byPath(page, `${run}/奖励组件`).waitFor({ state: 'visible', timeout: 20000 });
    await settle();
    await shot('trial-reward.png');
    // The quick hero may fell the next boss at once, and its reward choice then covers the party
    // button: take each reward that opens until the button takes the tap.
    for (let tries = 0; ; tries++) {
      if (await byPath(page, `${run}/奖励组件`).isVisible())
        await byPath(page, `${run}/奖励组件/奖励面板/奖励获得1`).click({ timeout: 2000 }).catch(() => {});
      try {
        await byPath(page, `${run}/显示角色属性`).click({ timeout: 2000 });
        break;
      } catch (e) {
        if (tries >= 10) throw e;
      }
    }
    await settle();
    await shot('trial-party.png');
    console.log(`pictures in ${screens.outDir}`);
  });
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
