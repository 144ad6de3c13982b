// Every command that a library component's README lists is sent over a real
// WebSocket to an exported, built application holding every library
// component, and each reply is checked against the README's table: a getter
// answers with the promised type and the command's messageId, a setter
// answers nothing and nothing fails.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { startExportEditor } from '../support/exportEditor.js'
import { buildExportedApp, startHost } from '../support/exportedApp.js'
import { packagesRoot } from '../support/projectPackages.js'
import { waitFor } from '../support/ports.js'
import { libraryFolders, readmeCommands, matchesType } from '../support/readmeCommands.js'

const PROJECT = 'every-component'
const FOLDERS = libraryFolders()
const idOf = (folder) => `ov-${folder.split('/')[1]}-c0ffee${String(FOLDERS.indexOf(folder)).padStart(2, '0')}`
// The fence: a getter whose reply shows that everything sent before it has been handled.
const FENCE = { folder: 'basic/text', action: 'getText' }

fs.mkdirSync(packagesRoot, { recursive: true })
const work = fs.mkdtempSync(path.join(packagesRoot, 'run-'))
let editorSite

before(async () => {
  editorSite = await startExportEditor()
})

after(async () => {
  await editorSite?.close()
  fs.rmSync(work, { recursive: true, force: true })
})

// A reply that waits for the user: the message box is answered as a user would.
async function answerMessageBox(page) {
  const button = page.locator('.el-message-box .el-message-box__btns .el-button--primary')
  await button.waitFor({ state: 'visible', timeout: 15000 })
  await button.click()
  await page.locator('.el-message-box').waitFor({ state: 'detached', timeout: 15000 })
}

function checkReply(folder, row, reply) {
  const where = `${folder} ${row.action}`
  assert.equal(reply.eventType, row.reply.eventType, `${where}: event type`)
  assert.equal(reply.componentId, idOf(folder), `${where}: sender`)
  const { messageId, ...data } = reply.data
  const value = row.reply.kind === 'event' ? data : data.result
  if (row.reply.kind === 'response') assert.equal(data.action, row.action, `${where}: action`)
  assert.ok(row.reply.types.some((type) => matchesType(type, value)), `${where}: ${JSON.stringify(value)?.slice(0, 200)} is not ${row.reply.types.join(' 或 ')}`)
}

test('every command of every README answers over the WebSocket as the README says', { timeout: 900000 }, async () => {
  const editor = await editorSite.openEditor()
  const nodes = FOLDERS.map((folder) => ({ folder, id: idOf(folder) }))
  const site = await buildExportedApp(editor, work, { projectName: PROJECT, windows: [{ name: '主窗口', fileName: 'home', nodes }] })
  const host = await startHost()
  try {
    const page = await editorSite.browser.newPage()
    await page.goto(`${site.url}/#/`)
    // The tabs take commands without registering an instance, so their element counts.
    const missing = () => page.evaluate((ids) => ids.filter((id) => !window.OrvaneAPI?.hasComponent(id) && !document.getElementById(id)), nodes.map((n) => n.id))
    await waitFor(async () => (await missing()).length === 0, { timeout: 60000, what: 'every component to register' }).catch(async (error) => {
      assert.fail(`${error.message}: ${(await missing()).join(', ')}; ${page.consoleErrors.join('\n')}`)
    })
    const enabled = await page.evaluate((port) => window.OrvaneAPI.enableWebSocket(port), host.port)
    assert.equal(enabled.success, true, enabled.message)
    await waitFor(host.connected, { what: 'the page to connect' })

    for (const folder of FOLDERS) {
      const rows = readmeCommands(folder)
      const silent = []
      for (const row of rows) {
        const messageId = host.send(idOf(folder), row.action, row)
        if (row.reply.kind === 'none') {
          silent.push({ row, messageId })
          continue
        }
        if (row.reply.waitsForUser) await answerMessageBox(page)
        const [reply] = await waitFor(() => host.repliesTo(messageId).length && host.repliesTo(messageId), { timeout: 15000, what: `${folder} ${row.action} to answer` })
        checkReply(folder, row, reply)
      }
      // Replies go out in the order the commands came, so once the fence has
      // answered, a command that was to answer nothing has answered nothing.
      const fence = host.send(idOf(FENCE.folder), FENCE.action, { hasData: false })
      await waitFor(() => host.repliesTo(fence).length, { timeout: 15000, what: `the fence after ${folder}` })
      for (const { row, messageId } of silent) {
        assert.deepEqual(host.repliesTo(messageId), [], `${folder} ${row.action} answers nothing`)
      }
    }
    const failures = host.events.filter((event) => event.eventType === 'error' || event.eventType === 'componentNotFound')
    assert.deepEqual(failures, [])
  } finally {
    await host.close()
    await site.close()
  }
})
