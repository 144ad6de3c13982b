// Clicks through the display with the X pointer, as a user's mouse does: whatever lies over the
// element at that point (a notice, a dialog's mask) takes the click instead, as it would for a
// user. `element` is a page expression for the element, pressed at its middle.
import { execFileSync } from 'node:child_process'
import { waitFor } from './ports.js'

export const xdotoolOn = (display) => (...args) =>
  execFileSync('xdotool', args.map(String), { env: { ...process.env, DISPLAY: display }, stdio: 'pipe' }).toString().trim()

// The element's middle, or null while an animation of it or of a box around it still moves it
// (a question sliding in): a point read then is not where the element comes to rest.
const middleAtRest = (element) => `const el = ${element};
  if (!el) return { missing: true };
  for (let node = el; node; node = node.parentElement) {
    const moving = node.getAnimations().some((a) => a.playState === 'running' && a.effect?.getComputedTiming().iterations !== Infinity);
    if (moving) return null;
  }
  const r = el.getBoundingClientRect();
  return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) }`

export async function pointerClick(app, element) {
  const xdotool = xdotoolOn(app.display)
  // the same point twice running: nothing else (a layout still settling) moves it either
  let last = null
  const point = await waitFor(async () => {
    const seen = await app.session.execute(middleAtRest(element))
    if (seen?.missing) return seen
    const same = seen && last && seen.x === last.x && seen.y === last.y
    last = seen
    return same && seen
  }, { what: `${element} to come to rest` })
  if (point.missing) throw new Error(`nothing to click: ${element}`)
  const windowId = xdotool('search', '--onlyvisible', '--name', 'Orvane').split('\n')[0]
  xdotool('mousemove', '--window', windowId, point.x, point.y, 'click', 1)
}
