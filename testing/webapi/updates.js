import crypto from 'node:crypto'
import { requireText } from './errors.js'

function compareVersions(a, b) {
  const parts = (v) => String(v).split('.').map((p) => Number.parseInt(p, 10) || 0)
  const [x, y] = [parts(a), parts(b)]
  for (let i = 0; i < Math.max(x.length, y.length); i++) {
    const d = (x[i] || 0) - (y[i] || 0)
    if (d) return d
  }
  return 0
}

const UPDATER_PATH = '/update/linux/orvane-updater'

const archivePath = (release) => new URL(release.download_url).pathname

const matches = (offered, asked) => !offered || offered === 'all' || offered === asked

// Releases are published by the test that needs them; the archive's bytes are
// served by the stand-in itself, with the digest the download is checked against.
export class Releases {
  constructor(files, origin, now = Date.now) {
    this.files = files
    this.origin = origin
    this.now = now
    this.releases = []
  }

  publish({ file, fileName = 'update.zip', ...release }) {
    const bytes = Buffer.isBuffer(file) ? file : Buffer.from(file ?? '')
    const record = {
      version_name: '', description: '', release_notes: '', is_forced: false,
      platform: 'all', architecture: 'all', published_at: new Date(this.now()).toISOString(),
      ...release,
      file_size: bytes.length,
      file_hash: crypto.createHash('sha256').update(bytes).digest('hex'),
      download_url: this.origin() + this.files.put('downloads', fileName, 'application/zip', bytes)
    }
    this.releases.push(record)
    return record
  }

  // The updater program and its detached signature, where the program's
  // restart fetches them from the update-file server.
  publishUpdater({ program, signature }) {
    this.files.putAt(UPDATER_PATH, 'application/octet-stream', Buffer.from(program))
    this.files.putAt(`${UPDATER_PATH}.sig`, 'application/octet-stream', Buffer.from(signature))
  }

  hold(release, at) {
    return this.files.hold(archivePath(release), at)
  }

  // The release's address serves other bytes than its digest describes.
  replaceArchive(release, bytes) {
    this.files.get(archivePath(release)).bytes = Buffer.from(bytes)
  }

  check(query) {
    const current = requireText(query.get('current_version'), '缺少当前版本号')
    const offer = this.releases
      .filter((r) => matches(r.platform, query.get('platform')) && matches(r.architecture, query.get('architecture')))
      .filter((r) => compareVersions(r.version_number, current) > 0)
      .sort((a, b) => compareVersions(b.version_number, a.version_number))[0]
    return { has_update: Boolean(offer), current_version: current, latest_version: offer || null }
  }
}
