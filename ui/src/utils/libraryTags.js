// Apart from both loaders (the library loader imports the run-time one) so
// that each can ask it without an import cycle.
const LIBRARY_CONFIGS = import.meta.glob('../components/library/*/*/config.js', { eager: true })

// The folder is the second-to-last segment of a library path.
const folderOf = (path) => path.split('/').at(-2)

// Every tag a library component answers to: its folder, its component name,
// the aliases the registry resolves to it and its editor's name. Registering
// another component under one of them would replace the library's own.
export function libraryTagsOf(configModules) {
  return new Set(
    Object.entries(configModules).flatMap(([path, module]) => {
      const folder = folderOf(path)
      return [folder, `ov-${folder}`, `el-${folder}`, `${folder}-component`, module.default?.component, module.default?.style].filter(Boolean)
    })
  )
}

const LIBRARY_TAGS = libraryTagsOf(LIBRARY_CONFIGS)

export const isLibraryComponentTag = (tag, tags = LIBRARY_TAGS) => tags.has(String(tag ?? '').trim())

// The one naming rule for a user's component, wherever it enters (the
// registry, the compiler, an install, an import): a tag the library answers
// to stays the library's, so that its own components keep working whatever a
// user's component is named. Answers the tag of `config` (its component or
// its editor's name) the library holds, or null.
export function libraryTagClaimedBy(config, tags = LIBRARY_TAGS) {
  return [config?.component, config?.style].find((tag) => isLibraryComponentTag(tag, tags)) ?? null
}

export const libraryTagTakenMessage = (tag) => `组件名称 "${tag}" 已被组件库中的组件使用`
