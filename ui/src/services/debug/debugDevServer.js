// The dev server of the debug project: its start script run through the
// host's "debug-console" entry, and its end asked for through the stop file.
import { pause } from '@/utils/pause.js'
import {
  DEBUG_HOST,
  DEV_SERVER_PID_FILE,
  DEV_SERVER_STOP_FILE,
  debugStartScript
} from '@/services/debug/debugStartScript'
import { TAG, messageOf } from '@/services/debug/debugCommon'

const START_SCRIPT = 'debug_start.sh'
const CONSOLE_ENTRY = 'debug-console'
const CONSOLE_SETTLE_DELAY = 500
// The script looks for the stop file twice a second; npm and Vite end at once.
const SERVER_END_POLL = 250
const SERVER_END_WAIT = 30000

export const devServerMethods = {
  serverFiles() {
    return {
      projectDir: this.debugProjectPath,
      pidFile: `${this.workspacePath}/${DEV_SERVER_PID_FILE}`,
      stopFile: `${this.workspacePath}/${DEV_SERVER_STOP_FILE}`
    }
  },

  async startDevServerWithCmd() {
    this.debugUrl = `http://${DEBUG_HOST}:${this.devServerPort}`
    try {
      const script = debugStartScript({ paths: this.serverFiles(), port: this.devServerPort })
      const scriptPath = await this.api.saveBlobToTemp(new TextEncoder().encode(script), START_SCRIPT)
      // The host answers once the script runs, in a terminal ({terminal}) or
      // detached into its log ({log}); a script that cannot start is told here.
      const reply = await this.host.runShellScope(CONSOLE_ENTRY, [scriptPath])
      console.log(`${TAG} 开发服务器控制台已启动:`, reply)
      await pause(CONSOLE_SETTLE_DELAY)
      this.consoleLog = reply?.log ?? null
      return { success: true, terminal: reply?.terminal ?? null, log: this.consoleLog }
    } catch (error) {
      const message = messageOf(error)
      this.message.error({ message: `启动开发服务器失败: ${message}`, duration: 5000 })
      return { success: false, message }
    }
  },

  // The start script keeps a PID file while it runs a command, watches for
  // the stop file, and removes it once the server it ran has ended: the
  // server counts as closed only then. 'none' when no server runs, 'ended',
  // or 'running' when the request could not be made or was not followed.
  async endDevServer() {
    const { pidFile, stopFile } = this.serverFiles()
    if (!(await this.host.pathExists(pidFile))) return 'none'
    try {
      // the project is the program's own: the file is written whoever changed it
      await this.api.saveProjectFile(stopFile, 'stop\n', { overwrite: true })
    } catch (error) {
      console.warn(`${TAG} 无法请求关闭开发服务器:`, error)
      return 'running'
    }
    const deadline = Date.now() + SERVER_END_WAIT
    while (await this.host.pathExists(stopFile)) {
      if (Date.now() >= deadline) return 'running'
      await pause(SERVER_END_POLL)
    }
    return 'ended'
  }
}
