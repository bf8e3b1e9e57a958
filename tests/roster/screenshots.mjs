// Phone-size pictures of the roster and growth screens as the browser shows them: the recruit panel, its
// prompt and result card, the dismissal and rename dialogs, the upgrade panel's growth sheet and
// sacrifice panel, the pill inventory and the spirit-array page.
//
//   node tests/roster/screenshots.mjs [BUILD_DIR]     (default build/roster)
//
// A headless run shapes the record and saves it on quit; the same data directory is then opened in the
// web view and driven from chromium. The pictures go to BUILD_DIR/roster-screenshots/.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { byPath, screenshotScript } from '../screens.mjs';

const screens = screenshotScript('roster', 'roster-screenshots');

async function main() {
  screens.begin();
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-roster-shots-'));
  const set = (field, value) => ({ op: 'set', field, value });
  await screens.prepare(data, [
    set('兽肉', 123456),
    set('金币', 98765432),
    set('通关最大关卡数', 30),
    set('招募等级', 12),
    set('潜力丹', 12),
    set('中级潜力丹', 3),
    set('高级潜力丹', 1),
    set('攻击丹', 8),
    set('超级潜力丹', 2),
    set('顶级潜力丹', 1),
    set('中级疾风丹', 25),
    set('高级疾风丹', 4),
    set('技能丹', 17),
    set('疾风丹', 9),
    set('凡品混沌之气', 12345),
    set('灵品混沌之气', 678),
    set('凡品聚灵阵等级', 12),
    set('灵品聚灵阵等级', 3),
    set('奇物', [0, 0, 20, 0, 0, 0]),
    { op: 'step', n: 2 },
    { op: 'toggle', path: '背景/底部按钮/英雄按钮', on: true },
    { op: 'click', path: '背景/yongbing/面板/英雄' },
    { op: 'click', path: '背景/yongbing/购买提示/面板/确定购买' },
    { op: 'click', path: '背景/yongbingxianshi/面板/退出' },
    { op: 'click', path: '背景/yongbing/面板/英雄' },
    { op: 'click', path: '背景/yongbing/购买提示/面板/确定购买' },
    { op: 'click', path: '背景/yongbingxianshi/面板/退出' },
    { op: 'click', path: '背景/yongbing/面板/关闭' },
    { op: 'step', n: 1 },
    { op: 'click', path: '背景/zhandou/角色列表/juese1/上下阵按钮' },
    { op: 'step', n: 2 },
  ], { closePanel: true });

  await screens.browse(data, async (page, shot, settle) => {
    const tap = async (p) => {
      await byPath(page, p).click({ position: { x: 3, y: 3 } });
      await settle();
    };

    await settle();
    await shot('main.png');
    await tap('背景/底部按钮/英雄按钮');
    await shot('recruit.png');
    await tap('背景/yongbing/面板/英雄');
    await shot('recruit-prompt.png');
    await tap('背景/yongbing/购买提示/面板/确定购买');
    await shot('recruit-card.png');
    await tap('背景/yongbingxianshi/面板/退出');
    await tap('背景/yongbing/面板/关闭');
    await tap('背景/zhandou/角色列表/juese1/出售按钮');
    await shot('dismiss.png');
    await tap('背景/chushouyongbing/面板/取消出售');
    await tap('背景/zhandou/角色列表/juese1/升级');
    await tap('背景/shengji/面板/改名');
    await shot('rename.png');
    await tap('背景/改名/面板/取消改名');
    await tap('背景/shengji/打开成长道具');
    await shot('growth-items.png');
    await tap('背景/shengji/成长道具/面板/关闭');
    await tap('背景/shengji/打开祭献经验');
    await shot('sacrifice.png');
    await tap('背景/shengji/祭献经验/面板/退出');
    await tap('背景/shengji/面板/dianji');
    await tap('背景/载入丹药界面');
    await shot('pills.png');
    await tap('背景/danyao/面板/退出按钮');
    await tap('背景/底部按钮/灵气按钮');
    await tap('背景/混沌之气/页面/面板/品阶1');
    await shot('spirit-arrays.png');
    console.log(`pictures in ${screens.outDir}`);
  });
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
