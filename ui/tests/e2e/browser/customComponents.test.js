import { test } from 'node:test'
import assert from 'node:assert/strict'
import { WebSocketServer } from 'ws'
import { browserSuite, fixturePage } from '../support/browserSuite.js'
import { freePort, waitFor } from '../support/ports.js'

// A user-made component as the custom-component pages store it: it answers
// host commands through the bridge and keeps a web address in a text.
const BRIDGED_SOURCE = `<template>
  <div ref="root" class="fancy">
    <span class="value">{{ datas.value }}</span>
    <a class="home" :href="home">{{ home }}</a>
  </div>
</template>
<script>
import { ref } from 'vue'
import { useComponentBridge } from '@/composables/useComponentBridge'
export default {
  name: 'FancyProbe',
  props: ['datas'],
  setup(props) {
    const root = ref(null)
    const home = 'http://example.invalid/home' // shown as is
    useComponentBridge({
      datas: props.datas,
      componentRef: root,
      config: {
        callbacks: {
          getValue: () => props.datas.value,
          setValue: (value) => { props.datas.value = value }
        },
        messageCallbacks: {
          slowEcho: (message) => new Promise((resolve) => setTimeout(() => resolve(\`echo:\${message.data}\`), 20))
        }
      }
    })
    return { root, home }
  }
}
</script>
<style>
.fancy .value { color: rgb(1, 2, 3); }
</style>`

const record = (id, tag) => ({
  id,
  name: tag,
  index_vue: BRIDGED_SOURCE,
  editor_vue: '<template><div class="fancy-editor"></div></template>',
  config_js: `export default {\n  component: '${tag}', // registered under this tag\n  text: '探针'\n}`
})

const suite = browserSuite({ page: fixturePage('custom-components') })

async function openPage() {
  const page = await suite.browser.newPage()
  await page.goto(suite.urls.page + '/')
  await page.waitForFunction(() => window.harness && window.OrvaneAPI)
  return page
}

test('a stored user-made component compiles, registers under its tag and renders with its style element', async () => {
  const page = await openPage()
  await page.evaluate(() => window.harness.place(
    { id: 'rec-empty', name: 'e', index_vue: '', editor_vue: '', config_js: "export default { component: 'ov-empty-probe' }" },
    { id: 'node-0' }
  ))
  await page.evaluate((r) => window.harness.place(r, { id: 'node-1', componentName: 'probe', value: '初始值' }), record('rec-1', 'ov-fancy-probe'))
  await page.waitForSelector('.fancy .value')
  assert.equal(await page.textContent('.fancy .value'), '初始值')
  assert.equal(await page.textContent('.fancy .home'), 'http://example.invalid/home')
  assert.equal(await page.$eval('.fancy .value', (el) => getComputedStyle(el).color), 'rgb(1, 2, 3)')
  assert.equal(await page.$$eval('#custom-style-rec-1-main', (els) => els.length), 1)
  // a record without a source shows the error part in its place
  await page.waitForSelector('.component-error-fallback .error-message')
  assert.equal(await page.textContent('.component-error-fallback .error-message'), '组件代码为空 (rec-empty, main)')
  await page.close()
})

test('a host WebSocket server on the loopback address drives a mounted component and gets replies with their messageId', async () => {
  const port = await freePort()
  const wss = new WebSocketServer({ host: '127.0.0.1', port })
  const received = []
  const connected = new Promise((resolve) => wss.on('connection', (socket) => {
    socket.on('message', (frame) => received.push(JSON.parse(String(frame))))
    resolve(socket)
  }))
  const page = await openPage()
  try {
    await page.evaluate((r) => window.harness.place(r, { id: 'node-ws', componentName: 'probe', value: 'a' }), record('rec-ws', 'ov-ws-probe'))
    await page.waitForSelector('.fancy .value')
    const enabled = await page.evaluate((p) => window.OrvaneAPI.enableWebSocket(p), port)
    assert.deepEqual(enabled, {
      success: true,
      message: `WebSocket传输已成功启用，端口: ${port}`,
      alreadyRunning: false,
      port,
      connected: true,
      connectionUrl: `ws://127.0.0.1:${port}`
    })
    const socket = await connected
    const reply = (messageId) => waitFor(() => received.find((m) => m.data?.messageId === messageId), { what: `reply ${messageId}` })

    socket.send('not json')
    socket.send('[1, 2]')
    socket.send(JSON.stringify({ type: 'Orvane_Command', action: 'setValue', targetName: 'probe', data: '你好', messageId: 'm1' }))
    await waitFor(async () => (await page.textContent('.fancy .value')) === '你好', { what: 'the new value' })
    socket.send(JSON.stringify({ action: 'getValue', targetId: 'node-ws', messageId: 'm2' }))
    socket.send(JSON.stringify({ action: 'slowEcho', targetName: 'probe', data: 'x', messageId: 'm3' }))
    socket.send(JSON.stringify({ action: 'getValue', targetName: 'nobody', messageId: 'm4' }))

    const value = await reply('m2')
    assert.equal(value.type, 'Orvane_Event')
    assert.equal(value.eventType, 'response')
    assert.equal(value.componentId, 'node-ws')
    assert.equal(value.componentName, 'probe')
    assert.deepEqual(value.data, { action: 'getValue', result: '你好', messageId: 'm2' })
    assert.deepEqual((await reply('m3')).data, { action: 'slowEcho', result: 'echo:x', messageId: 'm3' })
    const missing = await waitFor(() => received.find((m) => m.eventType === 'componentNotFound'), { what: 'componentNotFound' })
    assert.equal(missing.data.message, '没有找到标识符为 nobody 的组件处理程序')
    assert.equal('componentId' in missing, false)
    assert.equal(received.some((m) => m.data?.messageId === 'm1'), false)

    assert.deepEqual(await page.evaluate(() => window.OrvaneAPI.disableWebSocket()), {
      success: true, message: 'WebSocket传输已成功禁用', wasRunning: true
    })
  } finally {
    await page.close()
    await new Promise((resolve) => wss.close(resolve))
  }
})
