// Markup from data in the real window: the host's page policy refuses inline
// script of every kind even where markup skipped the sanitizer, and a design
// whose image lists draw hostile templates runs nothing and reaches nothing
// of the host when it is opened.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { launchApp } from '../support/webdriver.js'
import { waitFor } from '../support/ports.js'
import { HOSTILE_MARKUP, hostileImageListDesign, runnableParts } from '../support/hostileMarkup.js'

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-markup-'))
const designFile = path.join(home, 'hostile.ovproject')
// in the program's own cache folder, where the page may write
const trace = path.join(home, 'cache', 'com.orvane.app', 'reached-the-host.txt')
let app

// Every call of __ran is written down in the page and, as a page script that
// owned the page would, handed to the host as a file write.
const RECORDER = `window.ranCalls = []; window.violations = [];
  document.addEventListener('securitypolicyviolation', (event) => window.violations.push(event.effectiveDirective || event.violatedDirective));
  window.__ran = (index) => { window.ranCalls.push(index);
    window.__ORVANE_INTERNALS__.invoke('write_text_file', { filePath: arguments[0], content: String(index) }) }; return true`

before(async () => {
  fs.writeFileSync(designFile, hostileImageListDesign())
  const answers = path.join(home, 'dialog-answers.txt')
  fs.writeFileSync(answers, `${designFile}\n`)
  app = await launchApp({ dataHome: home, env: { ORVANE_DIALOG_ANSWERS: answers } })
  await waitFor(() => app.session.execute('return document.querySelector("#app").children.length > 0'), { what: 'the UI to mount' })
  await app.session.execute(RECORDER, [trace])
})
after(async () => {
  await app?.quit()
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 })
})

const inPage = (body, args = []) => app.session.execute(body, args)
const violationCount = () => inPage('return window.violations.length')

test('the page response carries the policy', async () => {
  const policy = await app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     fetch(location.href).then((r) => done(r.headers.get('content-security-policy')), (e) => done(String(e)))`
  )
  const directives = Object.fromEntries(policy.split(';').map((part) => part.trim().split(/\s+/)).map(([name, ...list]) => [name, list]))
  assert.ok(!directives['script-src'].includes("'unsafe-inline'"), policy)
  assert.deepEqual(directives['object-src'], ["'none'"])
  assert.deepEqual(directives['base-uri'], ["'self'"])
})

// Markup put into the page past the sanitizer: the policy still refuses it.
const PAST_THE_SANITIZER = [
  ['a handler attribute', `const box = document.createElement('div'); box.innerHTML = '<img src="x" onerror="__ran(100)">'; document.body.append(box)`],
  ['a script address', `const a = document.createElement('a'); a.href = 'javascript:__ran(101)'; document.body.append(a); a.click()`],
  ['an inline script', `const s = document.createElement('script'); s.textContent = '__ran(102)'; document.body.append(s)`],
  ['a foreign base', `const b = document.createElement('base'); b.href = 'https://example.invalid/'; document.head.append(b)`]
]

for (const [name, insert] of PAST_THE_SANITIZER) {
  test(`the policy refuses ${name}`, async () => {
    const before = await violationCount()
    await inPage(insert)
    await waitFor(async () => (await violationCount()) > before, { what: `the refusal of ${name}` })
    assert.deepEqual(await inPage('return window.ranCalls'), [])
    assert.match(await inPage('return document.baseURI'), /^orvane:\/\/localhost\//)
  })
}

test('a design whose image lists draw hostile templates opens and runs nothing', async () => {
  await inPage(`const button = [...document.querySelectorAll('.project-commands button')].find((b) => b.textContent.trim() === '打开');
    button.click(); return true`)
  await waitFor(async () => (await inPage('return document.querySelectorAll(".custom-content .case").length')) === HOSTILE_MARKUP.length, {
    what: 'every image list drawn'
  })
  await waitFor(() => inPage('return [...document.querySelectorAll(".custom-content img")].every((img) => img.complete)'), {
    what: 'the templates\' images loaded or failed'
  })
  const left = await inPage(`const runnableParts = ${runnableParts.toString()};
    return [...document.querySelectorAll('.custom-content')].flatMap((area) => runnableParts(area))`)
  assert.deepEqual(left, [])
  assert.deepEqual(await inPage('return window.ranCalls'), [])
  assert.equal(fs.existsSync(trace), false)
})
