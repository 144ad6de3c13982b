import { invoke, isNativeAvailable } from './hostBridge.js'

// External addresses go to the host's shell opener inside the program and to a
// new browser window in a plain browser.
export async function openExternal(url) {
  if (!isNativeAvailable()) {
    window.open(url, '_blank')
    return
  }
  try {
    await invoke('plugin:shell|open', { path: url })
  } catch (error) {
    console.error('[ExternalLink] 打开外部链接失败:', error)
  }
}
