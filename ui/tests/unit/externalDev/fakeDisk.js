// A host with an in-memory disk behind the native commands the development
// folder service uses. Files hold text, or bytes given as base64.
export const HOME_FOLDER = '/home/dev'
export const DATA_FOLDER = `${HOME_FOLDER}/.local/share/com.orvane.app`

const parentOf = (path) => path.slice(0, path.lastIndexOf('/'))
const nameOf = (path) => path.slice(path.lastIndexOf('/') + 1)

// `outside` lists files that are links out of their folder: read within a
// folder, the host refuses them as it does. `unchosen` lists folders never
// picked in the folder dialog: the host refuses to write beneath them until
// the dialog answers `folderDialogAnswer` for one.
export function fakeDisk({ files = {}, folders = [], outside = [], unchosen = [] } = {}) {
  const refusedOutside = (filePath, withinFolder) => {
    if (withinFolder && outside.includes(filePath)) throw `读取文件失败: 文件的实际位置在所给文件夹之外: ${filePath}`
  }
  const disk = {
    files: new Map(Object.entries(files)),
    folders: new Set(folders),
    calls: [],
    // Paths whose writes fail, as a full disk or a read-only file would.
    failingWrites: new Set(),
    // Commands held until the test releases them: name -> list of resolvers.
    held: new Map(),
    unchosen: new Set(unchosen),
    folderDialogAnswer: null
  }
  const refusedUnchosen = (path, words) => {
    for (const folder of disk.unchosen) if (path === folder || path.startsWith(`${folder}/`)) throw `${words}: 拒绝写入未在文件夹对话框中选择的位置: ${path}`
  }
  const addFolders = (path) => {
    for (let p = path; p && p !== '/'; p = parentOf(p)) disk.folders.add(p)
  }
  for (const path of disk.files.keys()) addFolders(parentOf(path))
  for (const path of folders) addFolders(path)

  const commands = {
    'plugin:path|resolve_directory': ({ directory }) => {
      if (directory === 21) return HOME_FOLDER
      if (directory !== 14) throw new Error('unknown path')
      return DATA_FOLDER
    },
    check_file_exists: ({ filePath }) => disk.files.has(filePath) || disk.folders.has(filePath),
    read_directory: ({ dirPath }) => {
      if (disk.files.has(dirPath)) throw '读取目录失败: Not a directory (os error 20)'
      const names = new Set()
      for (const path of [...disk.files.keys(), ...disk.folders]) if (parentOf(path) === dirPath) names.add(nameOf(path))
      return [...names]
    },
    read_project_file: ({ filePath, withinFolder }) => {
      refusedOutside(filePath, withinFolder)
      const file = disk.files.get(filePath)
      if (file === undefined) throw '读取文件失败: No such file or directory (os error 2)'
      if (typeof file !== 'string') throw '读取文件失败: stream did not contain valid UTF-8'
      return { content: file }
    },
    read_binary_file: ({ filePath, withinFolder }) => {
      refusedOutside(filePath, withinFolder)
      const file = disk.files.get(filePath)
      if (file === undefined) throw '读取文件失败: No such file or directory (os error 2)'
      return typeof file === 'string' ? btoa(unescape(encodeURIComponent(file))) : file.base64
    },
    create_directory: ({ dirPath }) => {
      refusedUnchosen(dirPath, '创建目录失败')
      addFolders(dirPath)
    },
    select_folder_dialog: () => {
      disk.unchosen.delete(disk.folderDialogAnswer)
      return disk.folderDialogAnswer
    },
    write_text_file: ({ filePath, content }) => {
      refusedUnchosen(filePath, '写入文件失败')
      if (disk.failingWrites.has(filePath)) throw '写入文件失败: Permission denied (os error 13)'
      addFolders(parentOf(filePath))
      disk.files.set(filePath, content)
    },
    open_directory_in_explorer: ({ dirPath }) => addFolders(dirPath)
  }

  disk.hold = (name) => disk.held.set(name, [])
  disk.release = (name) => {
    const waiting = disk.held.get(name) ?? []
    disk.held.delete(name)
    for (const resume of waiting) resume()
  }
  disk.commandsCalled = (name) => disk.calls.filter(([cmd]) => cmd === name).map(([, args]) => args)

  window.__ORVANE_INTERNALS__ = {
    invoke: async (cmd, args) => {
      disk.calls.push([cmd, args])
      if (disk.held.has(cmd)) await new Promise((resume) => disk.held.get(cmd).push(resume))
      const run = commands[cmd]
      if (!run) throw `unknown command ${cmd}`
      return run(args)
    },
    transformCallback: () => 1,
    unregisterCallback: () => {}
  }
  return disk
}

export const binary = (bytes) => ({ base64: btoa(String.fromCharCode(...bytes)) })
