// Phone-size pictures of the online screens as the browser shows them: the launch scene with its login
// panel, the offline reward after eight hours away, the cloud-save panel, the diamond shop, the ad
// dialog and the video overlay, the gift-code and gift-pack pages.
//
//   node tests/online/screenshots.mjs [BUILD_DIR]     (default build/online)
//
// idle-services runs on free ports for the time and login answers; the pictures go to
// BUILD_DIR/online-screenshots/.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { byPath, pointAt, screenshotScript, startServices } from '../screens.mjs';

const screens = screenshotScript('online', 'online-screenshots');
const servicesBin = path.join(screens.buildDir, 'services', 'idle-services');

// "MM/dd/yyyy HH:mm:ss" in UTC+8, the record's date-time text.
function recordTime(ms) {
  const d = new Date(ms + 8 * 3600 * 1000);
  const p = (n) => String(n).padStart(2, '0');
  return `${p(d.getUTCMonth() + 1)}/${p(d.getUTCDate())}/${d.getUTCFullYear()} ${p(d.getUTCHours())}:${p(
    d.getUTCMinutes(),
  )}:${p(d.getUTCSeconds())}`;
}

// A headless run on the real clock against the services (the offline reward needs both).
function prepare(data, online, requests) {
  return screens.prepare(data, requests, { args: ['--seed', '7', '--scene', 'SampleScene', ...online] });
}

// The web view without the start panel closed: these pictures want it, and the login panel, as they come.
function browse(data, args, script) {
  return screens.browse(data, script, { args, closePanel: false, settleMs: 700 });
}

async function main() {
  screens.begin(servicesBin);
  const servicesDir = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-online-services-'));
  const services = await startServices(servicesBin, servicesDir);
  const online = pointAt(services.ports);
  try {
    const first = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-online-shots-'));
    await browse(first, online, async (page, shot, settle) => {
      await settle();
      await shot('launch-login.png');
      await byPath(page, '载入游戏/login/卡片/登录').click();
      await settle(1000);
      await shot('launch.png');
    });

    const data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-online-shots-'));
    await prepare(data, online, [
      { op: 'set', field: '凡品聚灵阵等级', value: 12 },
      { op: 'set', field: '灵品聚灵阵等级', value: 5 },
      { op: 'set', field: '钻石', value: 268 },
      { op: 'set', field: '通关最大关卡数', value: 35 },
      // A boss that outlasts the absence, so no stage-clear dialog comes up with the panel.
      { op: 'set', field: 'BOSS最大血量', value: 1e15 },
      { op: 'set', field: 'BOSS当前血量', value: 1e15 },
    ]);
    // Away for eight hours and a quarter by the time the web view starts.
    await prepare(data, online, [{ op: 'set', field: '存档时间', value: recordTime(Date.now() - (8 * 3600 + 900) * 1000) }]);
    await browse(data, [...online, '--scene', 'SampleScene'], async (page, shot, settle) => {
      await settle();
      await settle(1200);
      await shot('offline-reward.png');
      await byPath(page, '背景/离线奖励/面板/关闭按钮').click();
      await byPath(page, '背景/显示云存档').click();
      await settle();
      await shot('cloud-save.png');
      await byPath(page, '背景/cundang/面板/卡片/关闭').click();
      await byPath(page, '背景/显示商城').click();
      await settle();
      await shot('shop.png');
      await byPath(page, '背景/广告/卡片/广告区/播放广告').click();
      await settle();
      await shot('ad-confirm.png');
      await byPath(page, '背景/广告播放器/广告确定界面/对话框/确定观看').click();
      await settle(1500);
      await shot('ad-video.png');
      await settle(4500);
      await shot('shop-after-ad.png');
      await byPath(page, '背景/广告/卡片/关闭按钮').click();
      await byPath(page, '背景/显示礼包码').click();
      await settle();
      await shot('gift-code.png');
      await byPath(page, '背景/CDKudp/卡片/退出').click();
      await byPath(page, '背景/显示礼包').click();
      await settle();
      await byPath(page, '背景/libao/卡片/礼包1/礼包领取1').click();
      await settle();
      await shot('gift-packs.png');
    });
  } finally {
    await services.stop();
    fs.rmSync(servicesDir, { recursive: true, force: true });
  }
  console.log(`pictures in ${screens.outDir}`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
