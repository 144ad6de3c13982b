// What a desktop host meets in an exported, built application: names that
// stay with live components across route changes, one connection while it is
// away, and the same answer to a malformed message on either channel.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { startExportEditor } from '../support/exportEditor.js'
import { buildExportedApp, startHost } from '../support/exportedApp.js'
import { packagesRoot } from '../support/projectPackages.js'
import { uiRoot } from '../support/paths.js'
import { freePort, waitFor } from '../support/ports.js'

const TITLE = '标题栏'
const WINDOWS = [
  { name: '主窗口', fileName: 'home', nodes: [{ folder: 'basic/title-bar', id: 'ov-title-bar-main0001' }, { folder: 'basic/button', id: 'ov-button-main0001' }] },
  { name: '第二窗口', fileName: 'second', nodes: [{ folder: 'basic/title-bar', id: 'ov-title-bar-second01' }] },
  { name: '第三窗口', fileName: 'third', nodes: [{ folder: 'basic/text', id: 'ov-text-third001' }] },
  {
    name: '第四窗口',
    fileName: 'fourth',
    nodes: [
      { folder: 'basic/title-bar', id: 'ov-title-bar-outer01' },
      { folder: 'basic/tabs', id: 'ov-tabs-fourth01', children: [{ folder: 'basic/title-bar', id: 'ov-title-bar-inner01', section: 'ov-tabs-fourth01-2' }] }
    ]
  },
  {
    name: '嵌入窗口',
    fileName: 'embedding',
    nodes: [{ folder: 'basic/row', id: 'ov-row-embed0001', datas: { containerMode: 'page', targetPageName: 'second', width: '600px', height: '300px' } }]
  }
]

fs.mkdirSync(packagesRoot, { recursive: true })
const work = fs.mkdtempSync(path.join(packagesRoot, 'run-'))
let editorSite
let site

before(async () => {
  editorSite = await startExportEditor()
  const editor = await editorSite.openEditor()
  site = await buildExportedApp(editor, work, { projectName: 'host-bridge', windows: WINDOWS })
  await editor.close()
})

after(async () => {
  await site?.close()
  await editorSite?.close()
  fs.rmSync(work, { recursive: true, force: true })
})

async function openApp(route = '/') {
  const page = await editorSite.browser.newPage()
  const lines = []
  page.on('console', (message) => lines.push(message.text()))
  await page.goto(`${site.url}/#${route}`)
  return { page, lines }
}

const registered = (page, id) => page.waitForFunction((id) => window.OrvaneAPI?.hasComponent(id), id, { timeout: 60000 })

test('a name shared by two windows leads to the live title bar after a route change, and to nothing where none is', { timeout: 600000 }, async () => {
  const { page } = await openApp()
  await registered(page, 'ov-title-bar-main0001')
  const holder = () => page.evaluate((name) => window.OrvaneAPI.getComponentInfo(name), TITLE)
  assert.equal((await holder()).id, 'ov-title-bar-main0001')

  await page.evaluate(() => { location.hash = '#/second' })
  await registered(page, 'ov-title-bar-second01')
  await waitFor(async () => (await holder())?.id === 'ov-title-bar-second01', { what: 'the name to lead to the second window\'s title bar' })
  assert.ok((await holder()).availableMethods.includes('getValue'))

  await page.evaluate(() => { location.hash = '#/third' })
  await registered(page, 'ov-text-third001')
  assert.deepEqual(await page.evaluate((name) => [window.OrvaneAPI.getComponent(name), window.OrvaneAPI.hasComponent(name)], TITLE), [null, false])
  // the record of a title bar taken down stays under its id, and does not
  // pass for a component that is there
  assert.deepEqual(await page.evaluate(() => window.OrvaneAPI.getComponent('ov-title-bar-second01')),
    { id: 'ov-title-bar-second01', name: TITLE, unmounted: true })
  assert.equal(await page.evaluate(() => window.OrvaneAPI.hasComponent('ov-title-bar-second01')), false)
  await page.close()
})

// A title bar in a tab and one beside the tabs share the preset name; the
// host closes that tab, and its commands by the name still find a title bar.
test('a host command by a shared name reaches the live holder after the other is taken down, and nobody once both are', { timeout: 600000 }, async () => {
  const { page } = await openApp('/fourth')
  await registered(page, 'ov-title-bar-inner01')
  await registered(page, 'ov-title-bar-outer01')
  const host = await startHost()
  try {
    const enabled = await page.evaluate((port) => window.OrvaneAPI.enableWebSocket(port), host.port)
    assert.equal(enabled.connected, true, enabled.message)
    let next = 1
    const askByName = async () => {
      const messageId = `by-name-${next++}`
      host.sendFrame(JSON.stringify({ type: 'Orvane_Command', targetName: TITLE, action: 'getValue', messageId }))
      return waitFor(() => host.repliesTo(messageId)[0], { what: `the reply to ${messageId}` })
    }

    host.send('ov-tabs-fourth01', 'removeTab', { hasData: true, data: '2' })
    await waitFor(() => page.evaluate(() => window.OrvaneAPI.getComponent('ov-title-bar-inner01')?.unmounted === true),
      { what: 'the title bar in the closed tab to be taken down' })
    const reply = await askByName()
    assert.equal(reply.eventType, 'response', JSON.stringify(reply))
    assert.equal(reply.componentId, 'ov-title-bar-outer01')

    await page.evaluate(() => { location.hash = '#/third' })
    await registered(page, 'ov-text-third001')
    const notFound = await askByName()
    assert.equal(notFound.eventType, 'componentNotFound')
    assert.equal(notFound.data.searchedName, TITLE)
  } finally {
    await host.close()
    await page.close()
  }
})

// The second window shown first in the page, then embedded in another: what
// it left under its ids in the page must not hide it where it lives now.
test('a component taken down in the page leaves its id to the live one of an embedded page', { timeout: 600000 }, async () => {
  const { page } = await openApp('/second')
  const id = 'ov-title-bar-second01'
  await registered(page, id)
  await page.evaluate(() => { location.hash = '#/embedding' })
  await waitFor(() => page.evaluate((id) => document.querySelector('.page-iframe')?.contentWindow?.OrvaneAPI?.hasComponent(id) === true, id),
    { timeout: 60000, what: 'the embedded second window to register its title bar' })
  assert.equal(await page.evaluate((id) => window.OrvaneAPI.getComponent(id)?.unmounted, id), undefined)
  assert.equal(await page.evaluate((id) => window.OrvaneAPI.getComponentProperty(id, 'id'), id), id)
  await page.close()
})

test('clicks while the host is away open no connection; the schedule finds the host when it starts', { timeout: 600000 }, async () => {
  const { page, lines } = await openApp()
  await registered(page, 'ov-button-main0001')
  const port = await freePort()
  await page.evaluate(() => window.OrvaneAPI.setDebugLogging(true))
  const enabled = await page.evaluate((port) => window.OrvaneAPI.enableWebSocket(port), port)
  assert.equal(enabled.waitingForHost, true, enabled.message)

  const broadcasts = () => lines.filter((line) => line.startsWith('[ComponentBridge] 准备广播消息')).length
  const before = broadcasts()
  const button = page.locator('.ov-button-control')
  for (let i = 0; i < 20; i++) await button.click()
  await waitFor(() => broadcasts() >= before + 20, { what: 'the clicks to be broadcast' })
  // every attempt is one the schedule made: the first, then one per scheduled retry
  const attempts = lines.filter((line) => line.startsWith('[WebSocketTransport] 尝试连接到')).length
  const scheduled = lines.filter((line) => /^\[WebSocketTransport\] 尝试第 \d+ 次重连/.test(line)).length
  assert.ok(attempts <= 1 + scheduled, `${attempts} attempts for ${scheduled} scheduled retries`)

  const host = await startHost(port)
  try {
    await waitFor(host.connected, { timeout: 60000, what: 'the schedule to find the host' })
    await waitFor(() => page.evaluate(() => window.OrvaneAPI.getTransportStatus().websocket), { what: 'the page to count the host connected' })
    await button.click()
    await waitFor(() => host.events.some((event) => event.eventType === 'click' && event.componentId === 'ov-button-main0001'), { what: 'the click to reach the host' })
  } finally {
    await host.close()
    await page.close()
  }
})

test('a malformed message gets the same "error" reply on the web-view channel as on the socket, and a binary frame is refused by name', { timeout: 600000 }, async () => {
  const { page } = await openApp()
  await registered(page, 'ov-button-main0001')
  // the page object a WebView2 host gives, recording what the page posts
  await page.evaluate(() => {
    window.posted = []
    window.chrome ??= {}
    window.chrome.webview = { postMessage: (message) => window.posted.push(JSON.parse(JSON.stringify(message))) }
  })
  const host = await startHost()
  try {
    const enabled = await page.evaluate((port) => window.OrvaneAPI.enableWebSocket(port), host.port)
    assert.equal(enabled.connected, true, enabled.message)
    const frames = [
      ['not json', /^消息不是有效的JSON: /],
      ['[1,2]', '消息必须是JSON对象，收到的是数组'],
      ['{"action":"getValue","targetId":5,"messageId":"m-5"}', 'targetId 必须是文本，收到的是数字']
    ]
    // both channels' replies go out on both, so each is told apart by the channel it names
    const replyOf = (events, seen, channel) => events.slice(seen).find((event) => event.data?.error?.startsWith(`无效的消息 (${channel}): `))
    const problemOf = (event, channel) => event.data.error.replace(`无效的消息 (${channel}): `, '')
    for (const [frame, problem] of frames) {
      const socketSeen = host.events.length
      host.sendFrame(frame)
      const bySocket = await waitFor(() => replyOf(host.events, socketSeen, 'websocket'), { what: `the socket's reply to ${frame}` })
      const postedSeen = await page.evaluate(() => window.posted.length)
      await page.evaluate((detail) => window.dispatchEvent(new CustomEvent('orvane:component-message', { detail })), frame)
      const byWebView = await waitFor(async () => replyOf(await page.evaluate(() => window.posted), postedSeen, 'webview'),
        { what: `the web view's reply to ${frame}` })
      for (const [event, channel] of [[bySocket, 'websocket'], [byWebView, 'webview']]) {
        assert.equal(event.eventType, 'error', `${channel}: ${frame}`)
        assert.match(problemOf(event, channel), typeof problem === 'string' ? new RegExp(`^${problem}$`) : problem)
      }
      assert.equal(problemOf(byWebView, 'webview'), problemOf(bySocket, 'websocket'))
      assert.equal(byWebView.data.messageId, bySocket.data.messageId)
    }
    const seen = host.events.length
    host.sendFrame(Buffer.from('{"action":"getValue","targetName":"x"}'), { binary: true })
    const refusal = await waitFor(() => replyOf(host.events, seen, 'websocket'), { what: 'the reply to a binary frame' })
    assert.equal(problemOf(refusal, 'websocket'), '不接受二进制帧，消息必须是JSON文本')
  } finally {
    await host.close()
    await page.close()
  }
})

// The guide prints the <script> of App.vue that opens the WebSocket; put in as
// it says, the built page connects to its host with nothing else done.
test('the guide\'s App.vue script, put into the exported App.vue as the guide says, connects the page to the host', { timeout: 600000 }, async () => {
  const guide = fs.readFileSync(path.join(uiRoot, 'src/docs/外部集成文档.md'), 'utf8')
  const printed = /```vue\n(<script>[\s\S]*?<\/script>)\n```/.exec(guide)?.[1]
  assert.ok(printed?.includes('enableWebSocket(8888)'), 'the guide prints the script')
  const host = await startHost()
  const guidedWork = fs.mkdtempSync(path.join(packagesRoot, 'run-'))
  let guided
  try {
    const editor = await editorSite.openEditor()
    guided = await buildExportedApp(editor, guidedWork, {
      projectName: 'host-bridge',
      windows: WINDOWS,
      edit(projectDir) {
        const file = path.join(projectDir, 'src/App.vue')
        const exported = fs.readFileSync(file, 'utf8')
        assert.match(exported, /<script>[\s\S]*defineComponent[\s\S]*<\/script>/)
        // the one change: the host of this test listens on a port of its own
        fs.writeFileSync(file, exported.replace(/<script>[\s\S]*?<\/script>/, printed.replace('8888', String(host.port))))
      }
    })
    await editor.close()
    const page = await editorSite.browser.newPage()
    await page.goto(`${guided.url}/#/`)
    await waitFor(host.connected, { timeout: 60000, what: 'the page to connect on its own' })
    await page.close()
  } finally {
    await host.close()
    await guided?.close()
    fs.rmSync(guidedWork, { recursive: true, force: true })
  }
})
