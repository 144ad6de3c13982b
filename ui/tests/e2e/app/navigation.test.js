// Once the editor's page is shown, the window's top-level page loads nothing else, by any scheme
// or road: the page, with its marker and its unsaved design, is still the same document after
// each attempt, and the refusal is told on the log.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { launchEditor, DESIGN, clickFound as clickFoundIn, shownDialog as shownDialogIn } from '../support/editorWindow.js'
import { waitFor } from '../support/ports.js'

let app
const inPage = (script, args = []) => app.session.execute(script, args)
const shownDialog = (selector) => shownDialogIn(app, selector)
const sameDocument = () => inPage('return window.__sameDocument === true').catch(() => false)

const clickFound = (findScript, args) => clickFoundIn(app, findScript, args)

// Puts markup into the editor's page, above everything, and clicks its `[data-click]` element.
async function clickNew(html) {
  await inPage(`document.getElementById('e2e-holder')?.remove();
    const holder = document.createElement('div');
    holder.id = 'e2e-holder';
    holder.style.cssText = 'position:fixed;left:0;top:0;z-index:2147483647;padding:20px;background:#fff';
    holder.innerHTML = arguments[0];
    document.body.append(holder); return true`, [html])
  await app.session.click(await app.session.find('#e2e-holder [data-click]'))
}

// A script run by a frame of the editor's own origin inside the page (a blank frame shares it).
const fromFrame = (body) => inPage(`let frame = document.getElementById('e2e-frame');
  if (!frame) { frame = document.createElement('iframe'); frame.id = 'e2e-frame'; document.body.append(frame) }
  frame.contentWindow.Function(arguments[0])(); return true`, [body])

const previewLink = (i) => `document.querySelector('.preview-dialog #ov-link-away${i}')`
// The design's links, clicked in the preview.
const LINK_HREFS = ['about:blank', 'about:srcdoc']

// The host refuses the load and says so on the log. A form the page's policy sends nowhere
// before the host is asked: once it is sent, a load the host refuses follows it, so the
// form's own load, had it been let go, would have come first.
const HOST = 'host'
const POLICY = 'policy'

// [what, the address refused, the attempt, who refuses it (the host when not named)]
const ATTEMPTS = [
  ['a link to about:blank in the page', 'about:blank', () => clickNew('<a data-click href="about:blank">away</a>')],
  ['a link to about:srcdoc in the page', 'about:srcdoc', () => clickNew('<a data-click href="about:srcdoc">away</a>')],
  ['a link to about:blank in a frame of the same origin, aimed at the top', 'about:blank',
    () => fromFrame("const a = document.createElement('a'); a.href = 'about:blank'; a.target = '_top'; document.body.append(a); a.click()")],
  ['a form sent to about:blank', 'about:blank', () => clickNew('<form action="about:blank"><button data-click>send</button></form>'), POLICY],
  ['a form sent to the editor\'s own page', 'orvane://localhost/', () => clickNew('<form action="/" method="get"><input name="q" value="1"><button data-click>send</button></form>'), POLICY],
  ['a form in a frame of the same origin sent to the top', 'about:blank',
    () => fromFrame("const f = document.createElement('form'); f.action = 'about:blank'; f.target = '_top'; document.body.append(f); f.requestSubmit()"), POLICY],
  ['location set to about:blank from a frame of the same origin', 'about:blank', () => fromFrame("top.location = 'about:blank'")],
  ['a window opened at the top on about:blank', 'about:blank', () => inPage("window.open('about:blank', '_top'); return true")],
  ['the page sent to about: in capitals and after blanks', 'about:BLANK', () => inPage("location.replace('  ABOUT:BLANK'); return true")],
  ['a refresh in the page\'s markup to about:blank', 'about:blank#refreshed',
    () => inPage("const m = document.createElement('meta'); m.httpEquiv = 'refresh'; m.content = '0;url=about:blank#refreshed'; document.head.append(m); return true")],
  ['location set to about:srcdoc from a frame of the same origin', 'about:srcdoc', () => fromFrame("top.location.href = 'about:srcdoc'")],
  ['location set to a data: address from a frame of the same origin', 'data:text/html,away', () => fromFrame("top.location = 'data:text/html,away'")],
  ['location set to a blob: address from a frame of the same origin', 'blob:', () => fromFrame("top.location = URL.createObjectURL(new Blob(['away'], { type: 'text/html' }))")],
  ['location set to the editor\'s page from a frame of the same origin', 'orvane://localhost/', () => fromFrame("top.location = '/'")],
  ['a reload of the editor\'s page asked by a frame of the same origin', 'orvane://localhost/', () => fromFrame('top.location.reload()')],
  ...LINK_HREFS.map((href, i) => [`the design's link to ${href} clicked in the preview`, href, () => clickFound(previewLink(i))])
]

before(async () => {
  app = await launchEditor()
})
after(async () => {
  await app?.quit()
})

test('nothing loads in place of the editor\'s page, by any scheme or road, and the design stays', async () => {
  await inPage(`const store = ${DESIGN};
    arguments[0].forEach((href, i) => store.addComponent({ id: 'ov-link-away' + i, type: 'ov-link', style: { left: 10 + i * 130 + 'px', top: '10px' },
      props: { datas: { id: 'ov-link-away' + i, linkText: '离开' + i, href, target: '_self' } } }));
    window.__sameDocument = true;
    window.__sentForms = 0;
    document.addEventListener('submit', () => { window.__sentForms += 1 }, true);
    return true`, [LINK_HREFS])
  const designStays = async (what) => {
    assert.equal(await sameDocument(), true, `the editor's page is still the same document after ${what}`)
    assert.deepEqual(await inPage(`return ${DESIGN}.canvasList[0].components.map((c) => c.id)`), LINK_HREFS.map((_, i) => `ov-link-away${i}`))
  }
  // the frame the same-origin scripts run in, loaded before anything is counted
  await inPage("const f = document.createElement('iframe'); f.id = 'e2e-frame'; document.body.append(f); return true")
  await waitFor(() => inPage("return document.getElementById('e2e-frame').contentDocument?.readyState === 'complete'"), { what: 'the blank frame' })
  await inPage("document.getElementById('e2e-frame').contentDocument.addEventListener('submit', () => { window.__sentForms += 1 }, true); return true")

  for (const [what, address, attempt, refusedBy = HOST] of ATTEMPTS) {
    if (what.includes('preview') && !(await shownDialog('.preview-dialog'))) {
      await inPage("document.getElementById('e2e-holder')?.remove(); return true")
      await clickFound("[...document.querySelectorAll('.project-toolbar-right button')].find((b) => b.textContent.trim() === '预览')")
      await waitFor(() => inPage(`return Boolean(${previewLink(LINK_HREFS.length - 1)})`), { what: 'the preview with the design\'s links' })
    }
    const refusals = (refused) => app.log().split('\n').filter((line) => line.includes('[Navigation] refused ') && line.includes(`: ${refused}`)).length
    const sentForms = () => inPage('return window.__sentForms')
    const before = [refusals(address), await sentForms()]
    await attempt()
    // the refusal told, or the page gone: either ends the wait
    if (refusedBy === HOST) {
      await waitFor(async () => !(await sameDocument()) || refusals(address) > before[0], { what: `the refusal of ${what}` })
    } else {
      await waitFor(async () => !(await sameDocument()) || (await sentForms()) > before[1], { what: `${what} to be sent` })
      const after = refusals('about:blank#after-the-form')
      await fromFrame("top.location = 'about:blank#after-the-form'")
      await waitFor(async () => !(await sameDocument()) || refusals('about:blank#after-the-form') > after, { what: `the load after ${what}` })
    }
    await designStays(what)
  }
})
