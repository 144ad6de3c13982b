import { invoke } from './hostBridge.js'

// The host's number for the user's home folder among its base folders.
const HOME_DIRECTORY = 21

export function homeFolder() {
  return invoke('plugin:path|resolve_directory', { directory: HOME_DIRECTORY })
}
