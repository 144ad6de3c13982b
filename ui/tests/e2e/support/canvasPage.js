// What the canvas tests do on an editor page: find the content, place nodes
// through the store, read a node's style, drag with the mouse.
export const contentBox = (page) => page.locator('.canvas-content').boundingBox()

export async function place(page, nodes) {
  await page.evaluate((list) => {
    for (const node of list) window.store().addComponent(node)
  }, nodes)
  await page.waitForTimeout(50)
}

export const styleOf = (page, id) => page.evaluate((i) => ({ ...window.store().findComponentById(window.store().canvasComponents, i).style }), id)

export async function drag(page, from, to, steps = 5) {
  await page.mouse.move(from.x, from.y)
  await page.mouse.down()
  await page.mouse.move(to.x, to.y, { steps })
  await page.mouse.up()
  await page.waitForTimeout(100)
}
