// Gives every code block inside a container a copy button of its own.
import { defineComponent, h, ref, render } from 'vue'
import { ElIcon, ElMessage } from 'element-plus'
import { Check, DocumentCopy } from '@element-plus/icons-vue'

const COPIED_MS = 2000

// The web view may offer no asynchronous clipboard; a selected text area
// copied through the document still works there.
async function writeClipboard(text) {
  if (navigator.clipboard?.writeText) {
    try {
      await navigator.clipboard.writeText(text)
      return
    } catch (error) {
      console.warn('[Documentation] 剪贴板接口不可用:', error)
    }
  }
  const area = document.createElement('textarea')
  area.value = text
  area.setAttribute('readonly', '')
  area.style.position = 'fixed'
  area.style.opacity = '0'
  document.body.appendChild(area)
  area.select()
  const copied = document.execCommand('copy')
  area.remove()
  if (!copied) throw new Error('copy refused')
}

function copyButton(pre) {
  const copied = ref(false)
  let timer = null
  async function copy() {
    try {
      await writeClipboard(pre.querySelector('code')?.textContent ?? '')
    } catch {
      ElMessage.error('复制失败，请手动选择代码')
      return
    }
    copied.value = true
    ElMessage.success('代码已复制到剪贴板')
    clearTimeout(timer)
    timer = setTimeout(() => (copied.value = false), COPIED_MS)
  }
  return () =>
    h('button', { type: 'button', class: ['copy-button', { copied: copied.value }], onClick: copy }, [
      h(ElIcon, null, () => h(copied.value ? Check : DocumentCopy)),
      h('span', copied.value ? '已复制' : '复制')
    ])
}

const mounted = new Set()

// Buttons of blocks that a new document replaced are unmounted.
function releaseDetached() {
  for (const header of mounted) {
    if (header.isConnected) continue
    render(null, header)
    mounted.delete(header)
  }
}

export function addCodeCopyButtons(container) {
  releaseDetached()
  for (const pre of container?.querySelectorAll('pre') ?? []) {
    if (pre.querySelector(':scope > .code-header')) continue
    const header = document.createElement('div')
    header.className = 'code-header'
    pre.insertBefore(header, pre.firstChild)
    render(h(defineComponent({ setup: () => copyButton(pre) })), header)
    mounted.add(header)
  }
}
