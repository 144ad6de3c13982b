// The desktop host's page-side services beside the application commands:
// its folders and path joining, the file plug-in's existence test and the
// shell plug-in. Each rejects with the host's own text.
import { invoke } from '@/services/host/hostBridge'

// The host's numbers for its base folders.
const APP_DATA_DIRECTORY = 14
const APP_CACHE_DIRECTORY = 16
const HOME_DIRECTORY = 21

export function appDataDir() {
  return invoke('plugin:path|resolve_directory', { directory: APP_DATA_DIRECTORY })
}

export function appCacheDir() {
  return invoke('plugin:path|resolve_directory', { directory: APP_CACHE_DIRECTORY })
}

export function homeDir() {
  return invoke('plugin:path|resolve_directory', { directory: HOME_DIRECTORY })
}

export function joinPath(...paths) {
  return invoke('plugin:path|join', { paths })
}

export function pathExists(path) {
  return invoke('plugin:fs|exists', { path })
}

// Runs a program of the shell scope by its entry name; the host builds the
// command line from the entry and checks `args` against it.
export function runShellScope(program, args) {
  return invoke('plugin:shell|execute', { program, args, options: {} })
}

export function openPath(path) {
  return invoke('plugin:shell|open', { path })
}
