// What the canvas tests do on an editor page: find the content, place nodes
// through the store, read a node's style, drag with the mouse, wait for the
// page to draw.
export const contentBox = (page) => page.locator('.canvas-content').boundingBox()

export async function place(page, nodes) {
  await page.evaluate((list) => {
    for (const node of list) window.store().addComponent(node)
  }, nodes)
  await nextFrames(page)
}

// The page has drawn what the last step changed.
export const nextFrames = (page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))))

// A drag's end selects its node again from two chained timers (10 ms, then
// 50 ms); a page runs its timers of one delay in order, so these run after.
const dragSettled = (page) => page.evaluate(() => new Promise((resolve) => setTimeout(() => setTimeout(resolve, 50), 10)))

export const styleOf = (page, id) => page.evaluate((i) => ({ ...window.store().findComponentById(window.store().canvasComponents, i).style }), id)

export async function drag(page, from, to, steps = 5) {
  await page.mouse.move(from.x, from.y)
  await page.mouse.down()
  await page.mouse.move(to.x, to.y, { steps })
  await page.mouse.up()
  await dragSettled(page)
  await nextFrames(page)
}
