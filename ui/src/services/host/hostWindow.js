import { invoke, isNativeAvailable, listen } from './hostBridge.js'

// The host's interface of the editor's own window: every call names the window
// "main", the only window the host grants these commands to.
const WINDOW_LABEL = 'main'
export const WINDOW_RESIZED_EVENT = 'window-resized'

const windowCommand = (name) => () => invoke(`plugin:window|${name}`, { label: WINDOW_LABEL })

// null in a plain browser, where the page has no host.
export function getCurrentHostWindow() {
  if (!isNativeAvailable()) return null
  return {
    minimize: windowCommand('minimize'),
    toggleMaximize: windowCommand('toggle_maximize'),
    close: windowCommand('close'),
    isMaximized: windowCommand('is_maximized'),
    startDragging: windowCommand('start_dragging'),
    onResized: (handler) => listen(WINDOW_RESIZED_EVENT, handler)
  }
}
