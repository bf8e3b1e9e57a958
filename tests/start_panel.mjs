// The panel the main scene opens at start once the time query has answered: the offline reward, or the
// message that the network time could not be had. It lies over every screen, so the screenshot scripts
// close it before they click anything.
//
// The scripts point the time query at a closed port (`noTimeService`), so the query always fails and the
// panel shows the same message on every run, whatever else listens on this machine.

export const noTimeService = ['--set', 'online.time_url=http://127.0.0.1:9/time'];

const panel = '背景/离线奖励';
const closeButton = `${panel}/面板/关闭按钮`;

// Headless: steps simulated time until the panel is up (the answer comes from the network worker in
// real time), then closes it. `lines` iterates over the lines of the driver's replies.
export async function closeStartPanelHeadless(proc, lines, timeoutMs = 15000) {
  const send = async (req) => {
    proc.stdin.write(JSON.stringify(req) + '\n');
    return JSON.parse((await lines.next()).value);
  };
  const until = Date.now() + timeoutMs;
  for (;;) {
    const found = await send({ op: 'find', name: '关闭按钮' });
    if (found.ok && found.paths.includes(closeButton)) break;
    if (Date.now() > until) throw new Error(`the start-up panel ${panel} did not show`);
    await send({ op: 'step', n: 1 });
    await new Promise((r) => setTimeout(r, 20));
  }
  const reply = await send({ op: 'click', path: closeButton });
  if (!reply.ok) throw new Error(`closing ${panel}: ${JSON.stringify(reply)}`);
}

// Browser: waits for the panel and taps its 确定 button, then waits for it to be gone.
export async function closeStartPanel(page, timeoutMs = 15000) {
  const sel = closeButton
    .split('/')
    .map((n) => `[data-name="${n}"]`)
    .join(' ');
  const button = page.locator(sel).first();
  await button.waitFor({ state: 'visible', timeout: timeoutMs });
  await button.click();
  await button.waitFor({ state: 'hidden', timeout: timeoutMs });
}
