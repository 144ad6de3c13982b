// Apart from both loaders (the library loader imports the run-time one) so
// that each can ask it without an import cycle.
const LIBRARY_CONFIGS = import.meta.glob('../components/library/*/*/config.js', { eager: true })

// The folder is the second-to-last segment of a library path.
const folderOf = (path) => path.split('/').at(-2)

// Every tag a library component answers to: its folder, its component name,
// the aliases the registry resolves to it and its editor's name. Registering
// another component under one of them would replace the library's own.
const LIBRARY_TAGS = new Set(
  Object.entries(LIBRARY_CONFIGS).flatMap(([path, module]) => {
    const folder = folderOf(path)
    return [folder, `ov-${folder}`, `el-${folder}`, `${folder}-component`, module.default?.component, module.default?.style].filter(Boolean)
  })
)

export const isLibraryComponentTag = (tag) => LIBRARY_TAGS.has(String(tag ?? '').trim())
