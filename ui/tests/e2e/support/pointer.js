// Clicks through the display with the X pointer, as a user's mouse does: whatever lies over the
// element at that point (a notice, a dialog's mask) takes the click instead, as it would for a
// user. `element` is a page expression for the element, pressed at its middle.
import { execFileSync } from 'node:child_process'

export const xdotoolOn = (display) => (...args) =>
  execFileSync('xdotool', args.map(String), { env: { ...process.env, DISPLAY: display }, stdio: 'pipe' }).toString().trim()

export async function pointerClick(app, element) {
  const xdotool = xdotoolOn(app.display)
  const point = await app.session.execute(`const el = ${element};
    if (!el) return null;
    const r = el.getBoundingClientRect();
    return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) }`)
  if (!point) throw new Error(`nothing to click: ${element}`)
  const windowId = xdotool('search', '--onlyvisible', '--name', 'Orvane').split('\n')[0]
  xdotool('mousemove', '--window', windowId, point.x, point.y, 'click', 1)
}
