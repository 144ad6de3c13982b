// The one road of a file the page hands to the user without asking where.
// In the program it lands in the user's download folder under a name nothing
// holds yet, and the caller learns the path to tell. A plain browser keeps
// its own downloads, whose place the page never learns: there the path is null.
import { saveAs } from 'file-saver'
import ApiAdapter from '@/services/host/apiAdapter'
import { isNativeAvailable } from '@/services/host/hostBridge'

const TAG = '[Downloads]'

const FALLBACK_NAME = 'download'

// A name from a record or a server stays one name: separators, NULs and
// other control characters become "_", and a name of dots alone is none.
export function plainFileName(name) {
  // eslint-disable-next-line no-control-regex
  const plain = String(name ?? '').replace(/[/\\\u0000-\u001f\u007f]/g, '_').trim()
  return /^\.*$/.test(plain) ? FALLBACK_NAME : plain
}

// `data`: a Blob, or what a Blob is made of. Resolves to { path }; a failed
// save rejects with the host's text.
export async function saveDownload(data, fileName, { api = ApiAdapter, native = isNativeAvailable, browserDownload = saveAs } = {}) {
  const blob = data instanceof Blob ? data : new Blob([data])
  const name = plainFileName(fileName)
  if (native()) return { path: await api.saveBlobToDownloads(blob, name) }
  console.warn(`${TAG} 没有本地端，由浏览器下载: ${name}`)
  browserDownload(blob, name)
  return { path: null }
}
