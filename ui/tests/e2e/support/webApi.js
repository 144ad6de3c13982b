// Pages of the editor against the loopback web API stand-in.

// The page's web API requests go to the stand-in instead of the configured address.
export async function routeToWebApi(page, editorUrl, api) {
  const own = new URL(editorUrl).host
  await page.route((url) => url.host !== own && url.pathname.startsWith('/api/v1/'), async (route) => {
    const url = new URL(route.request().url())
    const response = await route.fetch({ url: api.apiBase + url.pathname.slice('/api/v1'.length) + url.search })
    await route.fulfill({ response })
  })
}

// A request of the test itself to the stand-in, answered with the parsed body.
export const callWebApi = (api, method, path, body, token) =>
  fetch(api.apiBase + path, {
    method,
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body)
  }).then((r) => r.json())

// A sign-in stored as the program keeps it.
export async function storeSignIn(page, login) {
  await page.evaluate(async (entries) => {
    const db = await new Promise((resolve, reject) => {
      const request = indexedDB.open('OrvaneDB', 1)
      request.onupgradeneeded = () => request.result.createObjectStore('storage', { keyPath: 'key' })
      request.onsuccess = () => resolve(request.result)
      request.onerror = () => reject(request.error)
    })
    const tx = db.transaction('storage', 'readwrite')
    for (const [key, value] of entries) tx.objectStore('storage').put({ key, value, timestamp: Date.now(), version: '1.0.0' })
    await new Promise((resolve) => { tx.oncomplete = resolve })
  }, [['access_token', login.access_token], ['refresh_token', login.refresh_token], ['user_info', login.user]])
}

export const CUSTOM_COMPONENT_EVENTS = ['custom-component-added', 'custom-component-updated', 'custom-component-removed']

// The document events of the custom components, written down in the page as
// `window.componentEvents`.
export function recordComponentEvents(page) {
  return page.evaluate((names) => {
    window.componentEvents = []
    for (const name of names) document.addEventListener(name, (event) => window.componentEvents.push({ name, detail: event.detail }))
  }, CUSTOM_COMPONENT_EVENTS)
}

export const componentEventsOf = (page) => page.evaluate(() => window.componentEvents)
