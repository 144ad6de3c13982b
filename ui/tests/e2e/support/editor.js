// The editor page without its welcome dialog, with the design store at hand
// in the page as `store()`, once the palette has its tiles. `setUp` runs in
// the page before its own scripts (a stand-in for the host, for example), with
// `setUpArg` as its argument.
export async function openEditor(browser, url, { setUp, setUpArg } = {}) {
  const page = await browser.newPage()
  if (setUp) await page.addInitScript(setUp, setUpArg)
  await page.addInitScript(() => {
    localStorage.setItem('orvane_dontShowWelcome', 'true')
    window.store = () => document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('design')
  })
  await page.goto(url + '/')
  await page.waitForSelector('.canvas-content[data-canvas-id^="canvas-"]')
  await page.waitForSelector('.palette-item')
  return page
}

// Presses the mouse at the middle of the element a selector names, as a
// user's pointer does: whatever lies over it there takes the press.
export async function clickMiddle(page, selector, options) {
  const box = await page.locator(selector).boundingBox()
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, options)
}
