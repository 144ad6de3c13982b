// The one place through which the page calls native commands. Each method
// packs its parameters into the command's camelCase argument object and
// returns the reply unchanged; failures reject with the host's text as is.
import { invoke, listen } from '@/services/host/hostBridge'
import { base64OfBytes } from '@/utils/base64OfBytes'
import { browserTurns } from '@/utils/browserTurns'

const HOST_PLATFORM = 'linux-webkitgtk'
// Characters of a project file per call when it goes in pieces.
const PROJECT_FILE_PIECE = 1 << 19
// Pieces sent before the oldest of them is answered: the page, the host's
// main thread and its workers each work on one of them at once, where a
// large text in one call passes through each in turn. Between two pieces of
// a text already written the page takes a turn of its own once it has worked
// for a frame.
const PIECES_IN_FLIGHT = 4
// Characters of the first call at most: the later calls wait for its answer.
const FIRST_PIECE = 1 << 12
const isHighSurrogate = (code) => code >= 0xd800 && code <= 0xdbff

// The calls of a pieced save, in order, one at least, each { content } or
// { content, keptText }: a text the host keeps ({ keptText }) is named by
// the call that carries the text before it.
async function* pieceCalls(pieces) {
  let group = []
  let size = 0
  let limit = FIRST_PIECE
  const groupText = () => {
    const text = group.join('')
    group = []
    size = 0
    limit = PROJECT_FILE_PIECE
    return text
  }
  for await (const piece of pieces) {
    if (typeof piece !== 'string') {
      yield { content: groupText(), keptText: piece.keptText }
      continue
    }
    let rest = piece
    while (size + rest.length > limit) {
      let cut = limit - size
      if (isHighSurrogate(rest.charCodeAt(cut - 1))) cut -= 1
      group.push(rest.slice(0, cut))
      rest = rest.slice(cut)
      yield { content: groupText() }
    }
    group.push(rest)
    size += rest.length
  }
  if (size > 0 || limit === FIRST_PIECE) yield { content: groupText() }
}

const TEXT_NOT_KEPT = '要写入的文本已不在内存中'
export const isTextNotKept = (error) => String(error?.message ?? error).includes(TEXT_NOT_KEPT)

export class ApiAdapter {
  static async saveProjectFile(filePath, content) {
    return invoke('save_project_file', { filePath, content })
  }

  // Calls of about PROJECT_FILE_PIECE characters each of the text `pieces`
  // (an iterable, or an async one still being written: each call goes out
  // once its text is there) make together, a text the host keeps
  // (keepProjectText) named among them as { keptText: id }: a single call
  // carrying a large project's whole text holds the page while it is packed
  // for the host, and costs the host more than its pieces do. No call's text
  // ends between the two halves of a character. The first call, of
  // FIRST_PIECE characters at most, answers the save's id, which names the
  // later ones as pieces of this save; the middle ones go PIECES_IN_FLIGHT at
  // a time, each with its index, and the last once all of them are answered.
  // The first failure ends the save, as does a throw of `pieces`, which
  // leaves the save unfinished and the file as it was; either way the save
  // ends once every piece sent is answered, so that a save begun after it
  // never meets a piece of it still on its way (its first piece would
  // overtake the later save). A save that ends early tells the host, which
  // removes the partial file the save was written into.
  static async saveProjectFileInPieces(filePath, pieces) {
    const sent = []
    try {
      await ApiAdapter.#sendPieces(filePath, pieces, sent)
    } catch (error) {
      const [first] = await Promise.allSettled(sent)
      // the save's own failure is the one told; a save the host already ended is no one's to end
      if (first?.status === 'fulfilled') await invoke('abandon_project_file_save', { filePath, saveId: first.value }).catch(() => {})
      throw error
    }
  }

  static async #sendPieces(filePath, pieces, sent) {
    // each piece's text crosses as it stands: escaped inside the call it would cost the page and
    // the host a pass over it each
    const send = (args) => {
      const call = invoke('save_project_file_piece', args, 'content')
      // a failure is met where the piece is awaited, not as an unhandled rejection before
      call.catch(() => {})
      sent.push(call)
      return call
    }
    const calls = pieceCalls(pieces)
    let call = (await calls.next()).value
    let ahead = await calls.next()
    const firstSent = send({ filePath, ...call, first: true, last: Boolean(ahead.done) })
    const inFlight = []
    // a text still being written takes the page's turns as it is written
    const takeTurn = pieces[Symbol.asyncIterator] ? async () => {} : browserTurns()
    for (let index = 1; !ahead.done; index++) {
      call = ahead.value
      ahead = await calls.next()
      const saveId = await firstSent
      if (ahead.done) {
        await Promise.all(inFlight)
        await send({ filePath, ...call, first: false, last: true, saveId, index })
        return
      }
      if (inFlight.length === PIECES_IN_FLIGHT) await inFlight.shift()
      await takeTurn()
      inFlight.push(send({ filePath, ...call, first: false, last: false, saveId, index }))
    }
    await firstSent
  }

  // Hands `text` to the host to keep for later saves under `textId` (letters,
  // digits, "-" and "_"), in calls of PROJECT_FILE_PIECE characters at most,
  // never between the halves of a character; `beforeEach()` is awaited before
  // each call, and a false answer ends the handing. True once the host holds
  // the text whole. The host holds only so much and lets the texts used
  // longest ago go: a save naming one it let go fails with isTextNotKept true.
  static async keepProjectText(textId, text, beforeEach = async () => true) {
    for (let at = 0; at === 0 || at < text.length; ) {
      let end = Math.min(at + PROJECT_FILE_PIECE, text.length)
      if (end < text.length && isHighSurrogate(text.charCodeAt(end - 1))) end -= 1
      if (!(await beforeEach())) return false
      await invoke('keep_project_text', { textId, content: text.slice(at, end), first: at === 0 }, 'content')
      at = end
    }
    return true
  }

  static async forgetProjectTexts(textIds) {
    return invoke('forget_project_texts', { textIds })
  }

  // With `withinFolder`, the host refuses a file whose real path lies outside that folder.
  static async readProjectFile(filePath, withinFolder) {
    return invoke('read_project_file', withinFolder ? { filePath, withinFolder } : { filePath })
  }

  // A project file to open, as { document }, the file's JSON value, when
  // the host finds it a plain JSON text, else as { content }, its text, as
  // readProjectFile gives it. The bridge's parse of the answer is then the
  // one parse of a large file: its text inside the answer would cost a long
  // parse of its escapes first, and a text of any kind a second parse.
  static async readProjectDocument(filePath) {
    return invoke('read_project_document', { filePath })
  }

  // Resolves with the file's bytes in base64, for files that are not text.
  static async readBinaryFile(filePath, withinFolder) {
    return invoke('read_binary_file', withinFolder ? { filePath, withinFolder } : { filePath })
  }

  // Each dialog opens in `startFolder` when given, else in the home folder.
  static async saveProjectDialog(defaultName, startFolder) {
    return invoke('save_project_dialog', { defaultName, startFolder })
  }

  static async saveFileDialog(defaultName, filterName, filterExtensions, title, startFolder) {
    return invoke('save_file_dialog', { defaultName, filterName, filterExtensions, title, startFolder })
  }

  static async openProjectDialog(startFolder) {
    return invoke('open_project_dialog', { startFolder })
  }

  static async selectFolderDialog(title, startFolder) {
    return invoke('select_folder_dialog', { title, startFolder })
  }

  static async createTempDir() {
    return invoke('create_temp_dir', {})
  }

  static async checkFileExists(filePath) {
    return invoke('check_file_exists', { filePath })
  }

  static async extractZip(zipPath, extractTo) {
    return invoke('extract_zip', { zipPath, extractTo })
  }

  // `data`: a Blob, an ArrayBuffer or a view of one (only the viewed bytes go).
  static async saveBlobToTemp(data, filename) {
    return invoke('save_blob_to_temp', { blobData: await base64OfBytes(data), filename })
  }

  static async saveBlobToFile(data, filePath) {
    return invoke('save_blob_to_file', { blobData: await base64OfBytes(data), filePath })
  }

  static async createDirectory(dirPath) {
    return invoke('create_directory', { dirPath })
  }

  static async writeTextFile(filePath, content) {
    return invoke('write_text_file', { filePath, content })
  }

  static async readDirectory(dirPath) {
    return invoke('read_directory', { dirPath })
  }

  static async openDirectoryInExplorer(dirPath) {
    return invoke('open_directory_in_explorer', { dirPath })
  }

  static async openDirectoryInVscode(dirPath) {
    return invoke('open_directory_in_vscode', { dirPath })
  }

  static async checkBuildEnvironment() {
    return invoke('check_build_environment', {})
  }

  static async npmInstallDependencies(projectPath, useChineseRegistry, extraArgs) {
    return invoke('npm_install_dependencies', { projectPath, useChineseRegistry, extraArgs })
  }

  static async buildVueProject(options = {}) {
    const {
      projectPath, useChineseRegistry, buildMode, enableChunking,
      useNodeModulesCache, keepLogVisible, showDetailedProgress
    } = options
    return invoke('build_vue_project', {
      projectPath, useChineseRegistry, buildMode, enableChunking,
      useNodeModulesCache, keepLogVisible, showDetailedProgress
    })
  }

  static async getNpmCacheStats() {
    return invoke('get_npm_cache_stats')
  }

  static async clearNpmCache() {
    return invoke('clear_npm_cache')
  }

  static async getComponentTemplates(componentTypes) {
    return invoke('get_component_templates', { componentTypes })
  }

  static async getAvailableComponents() {
    return invoke('get_available_components')
  }

  static async saveBuildResult(distPath, projectName) {
    return invoke('save_build_result', { distPath, projectName })
  }

  static async copyBuildResult(distPath, targetPath) {
    return invoke('copy_build_result', { distPath, targetPath })
  }

  static async cleanupBuildTemp(tempPaths) {
    return invoke('cleanup_build_temp', { tempPaths })
  }

  static async downloadUpdateFile(downloadUrl, targetPath, expectedHash) {
    return invoke('download_update_file', { downloadUrl, targetPath, expectedHash: expectedHash ?? null })
  }

  static async extractUpdateFile(zipPath, extractTo) {
    return invoke('extract_update_file', { zipPath, extractTo })
  }

  static async installUpdate(extractedPath, backupPath, restartAfterInstall = false) {
    return invoke('install_update', { extractedPath, backupPath: backupPath ?? null, restartAfterInstall })
  }

  static async cleanupUpdateFiles(tempFiles) {
    return invoke('cleanup_update_files', { tempFiles })
  }

  static async getCurrentAppInfo() {
    return invoke('get_current_app_info')
  }

  static async writeUpdateLog(logData) {
    return invoke('write_update_log', { logData })
  }

  static async restartApplication() {
    return invoke('restart_application')
  }

  // Resolves with the function that ends the subscription.
  static onDownloadProgress(callback) {
    return listen('download-progress', (event) => callback(event.payload))
  }

  // No native command sends "build-progress"; the subscription is kept for
  // callers that listen for it and lasts for the life of the page.
  static onBuildProgress(callback) {
    listen('build-progress', (event) => callback(event.payload)).catch((error) => {
      console.warn('[ApiAdapter] 无法订阅构建进度事件:', error?.message ?? error)
    })
    return () => {}
  }

  static getEnvironmentInfo() {
    const internals = typeof window !== 'undefined' ? window.__ORVANE_INTERNALS__ : undefined
    return { platform: HOST_PLATFORM, version: internals?.version }
  }
}

export default ApiAdapter

const bound = (name) => ApiAdapter[name].bind(ApiAdapter)

export const saveProjectFile = bound('saveProjectFile')
export const readProjectFile = bound('readProjectFile')
export const saveProjectDialog = bound('saveProjectDialog')
export const saveFileDialog = bound('saveFileDialog')
export const openProjectDialog = bound('openProjectDialog')
export const selectFolderDialog = bound('selectFolderDialog')
export const createTempDir = bound('createTempDir')
export const checkFileExists = bound('checkFileExists')
export const extractZip = bound('extractZip')
export const saveBlobToTemp = bound('saveBlobToTemp')
export const saveBlobToFile = bound('saveBlobToFile')
export const checkBuildEnvironment = bound('checkBuildEnvironment')
export const buildVueProject = bound('buildVueProject')
export const getComponentTemplates = bound('getComponentTemplates')
export const onBuildProgress = bound('onBuildProgress')
export const getEnvironmentInfo = bound('getEnvironmentInfo')
