// An application exported from a design by the real export service in the
// editor page, unpacked, built with its own Vite and served on 127.0.0.1,
// and the host's side of it: a WebSocket server that keeps every event.
import fs from 'node:fs'
import path from 'node:path'
import JSZip from 'jszip'
import { WebSocketServer } from 'ws'
import { serveStatic } from './static-server.js'
import { installDependencies, run } from './projectPackages.js'
import { freePort } from './ports.js'

// Runs in the editor page: each window holds a node per entry of `nodes`
// ({folder, id, datas, children}), with its configuration's defaults under
// `datas` as the design store makes them; a child names the section of its
// container it lies in (`section`).
async function exportInPage({ projectName, windows }) {
  const nodesOf = (entries) => Promise.all(entries.map(async ({ folder, id, datas = {}, children = [], section }, i) => {
    const c = (await import(`/src/components/library/${folder}/config.js`)).default
    return {
      id,
      type: c.component,
      name: id,
      props: { datas: { ...JSON.parse(JSON.stringify(c.setStyle)), ...datas, id } },
      style: { left: `${(i % 6) * 210}px`, top: `${Math.floor(i / 6) * 160}px`, width: `${c.defaultSize?.width ?? 200}px`, height: `${c.defaultSize?.height ?? 40}px`, zIndex: 1 },
      ...(section ? { targetSectionId: section } : {}),
      children: await nodesOf(children)
    }
  }))
  const canvasList = []
  for (const [w, { name, fileName, nodes }] of windows.entries()) {
    canvasList.push({ id: `canvas-c0ffee${String(w).padStart(2, '0')}`, name, fileName, canvasStyle: {}, components: await nodesOf(nodes) })
  }
  const { vueProjectExportService } = await import('/src/services/export/vueProjectExportService.js')
  await vueProjectExportService.initialize()
  const blob = await vueProjectExportService.exportVueProject(canvasList, { projectName, saveFile: false })
  const bytes = new Uint8Array(await blob.arrayBuffer())
  let binary = ''
  for (let i = 0; i < bytes.length; i += 8192) binary += String.fromCharCode(...bytes.subarray(i, i + 8192))
  return btoa(binary)
}

async function unzip(base64, into) {
  const zip = await JSZip.loadAsync(Buffer.from(base64, 'base64'))
  for (const entry of Object.values(zip.files)) {
    const target = path.join(into, entry.name)
    if (entry.dir) fs.mkdirSync(target, { recursive: true })
    else {
      fs.mkdirSync(path.dirname(target), { recursive: true })
      fs.writeFileSync(target, await entry.async('nodebuffer'))
    }
  }
}

// Exports `windows` from the editor page into `work`, lets `edit` change the
// project's sources as a user would, builds it and serves its dist folder:
// {url, close}.
export async function buildExportedApp(editor, work, { projectName, windows, edit }) {
  await unzip(await editor.evaluate(exportInPage, { projectName, windows }), work)
  const projectDir = path.join(work, projectName)
  edit?.(projectDir)
  await installDependencies(projectDir)
  await run(process.execPath, ['node_modules/vite/bin/vite.js', 'build', '--logLevel', 'warn'], projectDir)
  return serveStatic(path.join(projectDir, 'dist'))
}

// The host side: a WebSocket server on `port` (a free one when none is given)
// that keeps every event the page sends.
export async function startHost(port) {
  port ??= await freePort()
  const server = new WebSocketServer({ host: '127.0.0.1', port })
  const events = []
  let socket = null
  server.on('connection', (s) => {
    socket = s
    s.on('message', (frame) => events.push(JSON.parse(String(frame))))
  })
  await new Promise((resolve) => server.on('listening', resolve))
  let next = 1
  return {
    port,
    events,
    connected: () => socket !== null,
    // a raw frame, as a host that makes mistakes sends it
    sendFrame: (frame, options) => socket.send(frame, options),
    send(targetId, action, row) {
      const messageId = `m${next++}`
      socket.send(JSON.stringify({ type: 'Orvane_Command', targetId, action, ...(row.hasData ? { data: row.data } : {}), messageId }))
      return messageId
    },
    repliesTo: (messageId) => events.filter((event) => event.data?.messageId === messageId),
    close: () => new Promise((resolve) => { for (const client of server.clients) client.terminate(); server.close(resolve) })
  }
}
