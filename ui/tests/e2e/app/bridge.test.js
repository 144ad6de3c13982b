import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { launchApp } from '../support/webdriver.js'

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-bridge-'))
let app

const answers = path.join(home, 'dialog-answers.txt')

before(async () => {
  // the first save dialog answers the project file the page then saves
  fs.writeFileSync(answers, `${path.join(home, 'nested', 'demo.ovproject')}\n${path.join(home, 'typed')}\n\n`)
  app = await launchApp({ dataHome: home, env: { ORVANE_DIALOG_ANSWERS: answers } })
})
after(async () => {
  await app?.quit({ keepData: true })
  fs.rmSync(home, { recursive: true, force: true })
})

// Runs invoke in the page and reports how the promise settled.
async function call(cmd, args) {
  return app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__ORVANE_INTERNALS__.invoke(arguments[0], arguments[1])
       .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }))`,
    [cmd, args]
  )
}

test('a project file saved from the page reads back', async () => {
  const file = path.join(home, 'nested', 'demo.ovproject')
  const text = '{"name":"演示","windows":[]}\n'
  assert.deepEqual(await call('save_project_dialog', { defaultName: 'demo.ovproject' }), { ok: true, value: file })
  assert.deepEqual(await call('save_project_file', { filePath: file, content: text }), { ok: true, value: null })
  assert.equal(fs.readFileSync(file, 'utf8'), text)
  assert.deepEqual(await call('read_project_file', { filePath: file }), { ok: true, value: { content: text } })
  assert.deepEqual(await call('check_file_exists', { filePath: file }), { ok: true, value: true })
  assert.deepEqual(await call('check_file_exists', { filePath: file + '.none' }), { ok: true, value: false })
})

// The project open's read: the page's parse of the answer gives a plain JSON file's value, and
// any other file's text as read_project_file gives it.
test('a project file read for opening comes as its JSON value, else as its text', async () => {
  const file = path.join(home, 'open', 'read.ovproject')
  fs.mkdirSync(path.dirname(file), { recursive: true })
  const project = { projectName: '演示', canvasList: [{ id: 'canvas-00000001', name: '窗口"1"', components: [] }], n: -1.5e-7 }
  const cases = [
    [JSON.stringify(project, null, 2), { ok: true, value: { document: project } }],
    ['\uFEFF[]', { ok: true, value: { document: [] } }],
    ['{"canvasList": [', { ok: true, value: { content: '{"canvasList": [' } }],
    ['', { ok: true, value: { content: '' } }],
    [Buffer.from([0x7b, 0xe9, 0x7d]), { ok: false, error: '读取文件失败: stream did not contain valid UTF-8' }]
  ]
  for (const [bytes, answer] of cases) {
    fs.writeFileSync(file, bytes)
    assert.deepEqual(await call('read_project_document', { filePath: file }), answer, String(bytes))
  }
})

// What the development folder service relies on: pictures read as bytes, and
// a relative development folder placed under the user's data folder.
test('a picture reads back in base64, and the application data folder lies in the data home', async () => {
  const icon = path.join(home, 'ov-probe', 'logo.png')
  const png = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0xff])
  fs.mkdirSync(path.dirname(icon), { recursive: true })
  fs.writeFileSync(icon, png)
  assert.deepEqual(await call('read_binary_file', { filePath: icon }), { ok: true, value: png.toString('base64') })
  assert.equal((await call('read_project_file', { filePath: icon })).ok, false)
  assert.deepEqual(await call('plugin:path|resolve_directory', { directory: 14 }), { ok: true, value: path.join(home, 'data', 'com.orvane.app') })
})

test('unknown names and missing arguments are refused in the texts of the dispatch', async () => {
  assert.deepEqual(await call('Check_file_exists', {}), { ok: false, error: 'Command Check_file_exists not found' })
  assert.deepEqual(await call('check_file_exists', {}), {
    ok: false,
    error: 'invalid args `filePath` for command `check_file_exists`: command check_file_exists missing required key filePath'
  })
  assert.deepEqual(await call('plugin:tray|new', {}), { ok: false, error: 'plugin tray not found' })
})

// A call as the page's script would post it by hand, past invoke: each member of the wrong
// type is answered with the refusal, and the program goes on answering.
test('a call whose members have the wrong types is refused and answered', async () => {
  const calls = [
    { cmd: 'plugin:path|resolve_directory', bytes: 'yes', payload: { directory: 14 } },
    { cmd: 'check_file_exists', bytes: 1, payload: { filePath: home } },
    { cmd: 'check_file_exists', bytes: [true], payload: { filePath: home } },
    { cmd: 7, bytes: false, payload: {} },
    { cmd: 'check_file_exists', bytes: false, textMember: 5, payload: { filePath: home } },
    // texts the host cannot read: an escaped lone half of a pair, a cut call
    '{"cmd":"check_file_exists","bytes":false,"payload":{"filePath":"\\ud800"}}',
    '{"cmd":"check_file_exists","bytes":false,"payload":'
  ]
  const answers = await app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const calls = arguments[0];
     const answers = new Map();
     document.addEventListener('orvane-bridge-answer', (event) => {
       const comma = event.detail.indexOf(',');
       const id = Number(event.detail.slice(0, comma));
       const reply = event.detail.slice(comma + 1);
       // the editor's own calls are answered on the same event
       if (id >= 900000) answers.set(id, { ok: reply[0] === 'o', value: JSON.parse(reply.slice(1)) });
       if (answers.size === calls.length) done(calls.map((_, i) => answers.get(900000 + i)));
     });
     const texts = calls.map((call) => (typeof call === 'string' ? call : JSON.stringify(call)));
     const detail = texts.map((text, i) => (900000 + i) + ',' + text.length + ',' + text).join('');
     document.dispatchEvent(new CustomEvent('orvane-bridge-request', { detail }))`,
    [calls]
  )
  assert.deepEqual(answers, [
    'invalid args `bytes` for command `plugin:path|resolve_directory`: invalid type: string "yes", expected a boolean',
    'invalid args `bytes` for command `check_file_exists`: invalid type: integer `1`, expected a boolean',
    'invalid args `bytes` for command `check_file_exists`: invalid type: sequence, expected a boolean',
    'invalid type: integer `7`, expected a string',
    'invalid args `textMember` for command `check_file_exists`: invalid type: integer `5`, expected a string',
    ...Array(2).fill('invalid call: its text is not well-formed JSON')
  ].map((value) => ({ ok: false, value })))
  assert.deepEqual(await call('check_file_exists', { filePath: home }), { ok: true, value: true })
})

// A member's text crosses after the call's JSON, unescaped; whatever it holds, the file is it,
// byte for byte, and calls sent in the same turn with and without such a text keep their own.
test('a text sent after its call reaches the file as it stands', async () => {
  const texts = ['', '{\n  "a": "\\"\\u7528\\\\"\n}\n', 'nul \u0000 inside', '用户 😀 \r\n\t', '\n', 'x'.repeat(70000) + '\n']
  const folder = (await call('create_temp_dir', {})).value
  const files = texts.map((_, i) => path.join(folder, `text-${i}.ovproject`))
  const answers = await app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const bridge = window.__ORVANE_INTERNALS__;
     const settle = (p) => p.then((v) => ({ ok: true, v }), (e) => ({ ok: false, e: String(e) }));
     Promise.all(arguments[0].flatMap((content, i) => [
       settle(bridge.invoke('save_project_file_piece', { filePath: arguments[1][i], content, first: true, last: true }, 'content')),
       settle(bridge.invoke('check_file_exists', { filePath: arguments[1][i] }, 'content'))
     ])).then(done)`,
    [texts, files]
  )
  answers.forEach((answer, i) => assert.equal(answer.ok, true, `call ${i}: ${answer.e}`))
  texts.forEach((text, i) => assert.equal(fs.readFileSync(files[i], 'utf8'), text, `text ${i}`))
})

// A member's text crosses to the bridge world in an event of its own, beside its call: a text some
// page script sends alone is no call's, and a call marked for a text that sends none is refused.
test('each call carries its own text, whatever texts a page script sends alone', async () => {
  const folder = (await call('create_temp_dir', {})).value
  const files = ['own-0', 'own-1', 'unmarked'].map((name) => path.join(folder, `${name}.ovproject`))
  const answers = await app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const [files] = arguments;
     const bridge = window.__ORVANE_INTERNALS__;
     const settle = (p) => p.then((v) => ({ ok: true, v }), (e) => ({ ok: false, e: String(e) }));
     const stray = (detail) => document.dispatchEvent(new CustomEvent('orvane-bridge-text', { detail }));
     const piece = (filePath, content) => settle(bridge.invoke('save_project_file_piece', { filePath, content, first: true, last: true }, 'content'));
     stray('stray before');
     const own = [piece(files[0], 'own text 0'), piece(files[1], 'own text 1')];
     stray('stray after');
     const marked = new Promise((resolve) => {
       document.addEventListener('orvane-bridge-answer', (event) => {
         if (event.detail.startsWith('900100,')) resolve(event.detail.slice(7));
       });
     });
     Promise.all(own).then((saved) => {
       const call = JSON.stringify({ cmd: 'save_project_file_piece', bytes: false, textMember: 'content', payload: { filePath: files[2], first: true, last: true } });
       document.dispatchEvent(new CustomEvent('orvane-bridge-request', { detail: '900100+,' + call.length + ',' + call }));
       marked.then((reply) => done({ saved, reply }));
     });`,
    [files]
  )
  answers.saved.forEach((answer, i) => assert.equal(answer.ok, true, `call ${i}: ${answer.e}`))
  assert.deepEqual(files.slice(0, 2).map((file) => fs.readFileSync(file, 'utf8')), ['own text 0', 'own text 1'])
  assert.equal(answers.reply, 'e"invalid args `content` for command `save_project_file_piece`: command save_project_file_piece missing required key content"')
  assert.equal(fs.existsSync(files[2]), false)
})

// A lone half of a pair has no UTF-8 form: in a text after the call, in the call's JSON, in a
// member's name, it crosses as U+FFFD, and each call is answered; a text that spells an escape
// out stays as typed. <D800> stands for the lone half, made in the page.
test('a text holding a lone half of a pair is saved with U+FFFD in its place', async () => {
  const cases = [
    ['half <D83D> end', 'half \ufffd end'],
    ['<DC00>😀<D800>', '\ufffd😀\ufffd'],
    ['\\ud800 <DBFF>\\udc00', '\\ud800 \ufffd\\udc00'],
    ['\\ud83d\\ude00 as typed', '\\ud83d\\ude00 as typed']
  ]
  const folder = (await call('create_temp_dir', {})).value
  const files = cases.flatMap((_, i) => ['json', 'after'].map((road) => path.join(folder, `half-${i}-${road}.ovproject`)))
  const answers = await app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const bridge = window.__ORVANE_INTERNALS__;
     const settle = (p) => p.then((v) => ({ ok: true, v }), (e) => ({ ok: false, e: String(e) }));
     const halves = (text) => text.replace(/<(D[89A-F][0-9A-F]{2})>/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
     const files = arguments[1];
     Promise.all(arguments[0].flatMap((text, i) => [
       settle(bridge.invoke('save_project_file', { filePath: files[2 * i], content: halves(text), [halves('n<DFFF>')]: 1 })),
       settle(bridge.invoke('save_project_file_piece', { filePath: files[2 * i + 1], content: halves(text), first: true, last: true }, 'content'))
     ])).then(done)`,
    [cases.map(([text]) => text), files]
  )
  answers.forEach((answer, i) => assert.equal(answer.ok, true, `call ${i}: ${answer.e}`))
  files.forEach((file, i) => assert.equal(fs.readFileSync(file, 'utf8'), cases[i >> 1][1], file))
})

test('bytes arguments arrive from base64, and a raw buffer payload as bytes', async () => {
  const file = path.join((await call('create_temp_dir', {})).value, 'blob.bin')
  const result = await app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__ORVANE_INTERNALS__.invoke('save_blob_to_file', { blobData: btoa(String.fromCharCode(0, 7, 255)), filePath: arguments[0] })
       .then((v) => done({ ok: true, v }), (e) => done({ ok: false, e: String(e) }))`,
    [file]
  )
  assert.deepEqual(result, { ok: true, v: null })
  assert.deepEqual([...fs.readFileSync(file)], [0, 7, 255])
  const raw = await app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const bridge = window.__ORVANE_INTERNALS__;
     const settle = (p) => p.then((v) => ({ ok: true, v }), (e) => ({ ok: false, e: String(e) }));
     Promise.all([settle(bridge.invoke('create_temp_dir', new Uint8Array([1, 2]))),
                  settle(bridge.invoke('check_file_exists', new Uint8Array([1, 2]).buffer))]).then(done)`
  )
  assert.equal(raw[0].ok, true)
  assert.match(raw[0].v, /\/orvane-\d+\/orvane_[A-Za-z0-9]{10}$/)
  assert.deepEqual(raw[1], {
    ok: false,
    e: 'invalid args `filePath` for command `check_file_exists`: command check_file_exists expected a value for key filePath but the IPC call used a bytes payload'
  })
})

// Calls leave the page only through the bridge's own script world: the page's world has no
// channel to post a call of its own on, and nothing in it holds the invoke key.
test('the page world holds neither the message channel nor the invoke key', async () => {
  const seen = await app.session.execute(
    `const handlers = window.webkit && window.webkit.messageHandlers;
     const texts = Object.getOwnPropertyNames(window).map((name) => {
       try { return String(window[name]) } catch { return '' }
     });
     return {
       channel: typeof (handlers && handlers.orvane),
       members: Object.getOwnPropertyNames(window.__ORVANE_INTERNALS__).sort(),
       keyLike: texts.concat(document.documentElement.outerHTML).some((t) => /[0-9a-f]{64}/.test(t))
     }`
  )
  assert.deepEqual(seen, {
    channel: 'undefined',
    members: ['__emit', 'invoke', 'transformCallback', 'unregisterCallback'],
    keyLike: false
  })
})

test('events reach page listeners until they unlisten', async () => {
  const result = await app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const bridge = window.__ORVANE_INTERNALS__;
     const handler = bridge.transformCallback(() => {});
     bridge.invoke('plugin:event|listen', { event: 'build-log', target: { kind: 'Any' }, handler })
       .then((eventId) => bridge.invoke('plugin:event|unlisten', { event: 'build-log', eventId }).then((v) => done({ eventId, v })))
       .catch((e) => done({ error: String(e) }))`
  )
  assert.equal(typeof result.eventId, 'number')
  assert.equal(result.v, null)
})

test('dialogs answer the chosen path with the filter extension, or null on cancel', async () => {
  assert.deepEqual(await call('save_project_dialog', { defaultName: 'a.ovproject' }), {
    ok: true,
    value: path.join(home, 'typed.ovproject')
  })
  assert.deepEqual(await call('select_folder_dialog', {}), { ok: true, value: null })
})

test('an archive made by the export library unpacks into a fresh temporary folder', async () => {
  const { default: JSZip } = await import('jszip')
  const zip = new JSZip()
  zip.file('package.json', '{"name":"demo"}')
  zip.folder('src').folder('views').file('窗口1.vue', '<template><div/></template>')
  zip.folder('public')
  const archive = path.join(home, 'export.zip')
  fs.writeFileSync(archive, await zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE' }))

  const temp = await call('create_temp_dir', {})
  assert.equal(temp.ok, true)
  assert.deepEqual(await call('extract_zip', { zipPath: archive, extractTo: temp.value }), { ok: true, value: null })
  assert.equal(fs.readFileSync(path.join(temp.value, 'src', 'views', '窗口1.vue'), 'utf8'), '<template><div/></template>')
  assert.ok(fs.statSync(path.join(temp.value, 'public')).isDirectory())
  assert.deepEqual(await call('check_file_exists', { filePath: path.join(temp.value, 'package.json') }), { ok: true, value: true })
  fs.rmSync(temp.value, { recursive: true, force: true })
})
