// A saved design of one window holding one library button, as the program
// writes it: the file a test or a benchmark opens through the editor.
import buttonConfig from '../../../src/components/library/basic/button/config.js'

export function buttonDesignText({ buttonId, canvasId, buttonText, projectName }) {
  const button = {
    id: buttonId,
    type: buttonConfig.component,
    name: buttonId,
    props: { datas: { ...structuredClone(buttonConfig.setStyle), id: buttonId, buttonText } },
    style: { left: '40px', top: '30px', width: '120px', height: '32px', zIndex: 1 },
    children: []
  }
  const canvas = { id: canvasId, name: '主窗口', fileName: 'main', components: [button], canvasSize: { width: 800, height: 600 } }
  return JSON.stringify({ version: '1.0.0', projectName, canvasList: [canvas], settings: { autoSave: false, autoSaveInterval: 5 } })
}
