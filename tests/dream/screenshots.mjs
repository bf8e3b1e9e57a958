// Phone-size pictures of the dream dungeon as the browser shows it: the entry panel, a fight, the victory
// page with cards taken, the map after the first rest and fight, and the shop.
//
//   node tests/dream/screenshots.mjs [BUILD_DIR]     (default build/dream)
//
// A headless run unlocks the dungeon and saves on quit; the same data directory is then opened in the
// web view and a run is played from chromium in real time, walking the map towards a shop. The pictures
// go to BUILD_DIR/dream-screenshots/.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { byPath, nodeSelector, screenshotScript } from '../screens.mjs';

const screens = screenshotScript('dream', 'dream-screenshots');

const run = '背景/FuBen';
const nodes = `${run}/地图/Yuan/视图/内容/预制体父组件`;
const page_ = `${run}/战斗成功页面/ZhanDouChengGong`;

// Names and kinds of the map nodes the player may enter now.
async function openNodes(page) {
  return page.evaluate((sel) => {
    const parent = document.querySelector(sel);
    if (!parent) return [];
    const out = [];
    for (const el of parent.children) {
      if (!el.dataset.name || !el.dataset.name.startsWith('anniu')) continue;
      if (!el.classList.contains('btn') || el.classList.contains('off')) continue;
      const kind = el.querySelector('[data-name="名称"]');
      out.push({ name: el.dataset.name, kind: kind ? kind.textContent : '' });
    }
    return out;
  }, nodeSelector(nodes));
}

async function visible(page, p) {
  return byPath(page, p).isVisible();
}

async function main() {
  screens.begin();
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-dream-shots-'));
  await screens.prepare(data, [{ op: 'set', field: '通关最大关卡数', value: 60 }, { op: 'step', n: 2 }]);

  await screens.browse(data, async (page, shot, settle) => {
    await byPath(page, '背景/载入梦境副本').click();
    await byPath(page, '背景/FuBenZaiRu/面板/进入副本').waitFor({ state: 'visible', timeout: 10000 });
    await settle();
    await shot('dream-entry.png');
    await byPath(page, '背景/FuBenZaiRu/面板/进入副本').click();
    const gift = `${run}/送宝物/面板/宝物选择先发制人卡片/宝物选择先发制人`;
    await byPath(page, gift).waitFor({ state: 'visible', timeout: 10000 });
    await byPath(page, gift).click();
    await settle(1800); // the map builds over about a second
    await byPath(page, `${nodes}/anniu0_0`).click();
    await byPath(page, `${run}/休息事件/XiuXI/增加攻击力按钮`).click();
    await byPath(page, `${run}/休息事件/XiuXI/退出事件`).click();
    await settle(600);

    // Walk on: fights first until the victory page has been seen, then towards a shop.
    let fought = false;
    let shopped = false;
    for (let i = 0; i < 60 && !shopped; i++) {
      if (await visible(page, `${run}/战斗事件/ZhanDou`)) {
        if (!fought) {
          await settle(2500);
          await shot('dream-battle.png');
        }
        await byPath(page, page_).waitFor({ state: 'visible', timeout: 60000 });
        await settle(900);
        for (const c of [0, 1, 2]) {
          await byPath(page, `${page_}/技能列表/内容/ZhandouJiNeng${c}/选择技能`).click();
          if (!fought && c === 1) {
            await settle();
            await shot('dream-victory.png');
          }
        }
        await byPath(page, `${page_}/底栏/战斗成功退出事件`).click();
        await settle(1200);
        // The map after the first rest and the first fight: the path taken, the nodes open next.
        if (!fought) await shot('dream-map.png');
        fought = true;
        continue;
      }
      if (await visible(page, `${run}/商店事件/ShanDian`)) {
        await byPath(page, `${run}/商店事件/ShanDian/出售技能二`).click();
        await byPath(page, `${run}/商店事件/ShanDian/确定购买`).click();
        await settle();
        await shot('dream-shop.png');
        shopped = true;
        break;
      }
      if (await visible(page, `${run}/随机事件/SuiJi`)) {
        await byPath(page, `${run}/随机事件/SuiJi/随机事件一按钮`).click();
        if (await visible(page, `${run}/随机事件/SuiJi/退出事件`))
          await byPath(page, `${run}/随机事件/SuiJi/退出事件`).click();
        await settle();
        continue;
      }
      if (await visible(page, `${run}/休息事件/XiuXI`)) {
        await byPath(page, `${run}/休息事件/XiuXI/增加攻击力按钮`).click();
        await byPath(page, `${run}/休息事件/XiuXI/退出事件`).click();
        await settle();
        continue;
      }
      const open = await openNodes(page);
      if (!open.length) {
        await settle(500);
        continue;
      }
      const prefer = fought ? ['商店', '奇遇', '休息', '战斗', '首领'] : ['战斗', '商店', '奇遇', '休息', '首领'];
      open.sort((a, b) => prefer.indexOf(a.kind) - prefer.indexOf(b.kind));
      await byPath(page, `${nodes}/${open[0].name}`).click();
      await settle();
    }
    if (!shopped) console.warn('no shop reached on this walk: dream-shop.png was not taken');
    console.log(`pictures in ${screens.outDir}`);
  });
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
