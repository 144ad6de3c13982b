// One press-move-release gesture followed on the whole document: while it runs
// the document shows the given cursor and selects no text. The gesture that
// still runs when the component goes away is ended with it.
import { onUnmounted } from 'vue'

export function useDocumentDrag() {
  let end = null

  // `onMove` gets the mouse's movement since the press and the move event.
  function start(press, { cursor, onMove, onEnd }) {
    end?.()
    const origin = { x: press.clientX, y: press.clientY }
    const body = document.body.style
    const saved = { cursor: body.cursor, userSelect: body.userSelect }
    body.cursor = cursor
    body.userSelect = 'none'
    const move = (event) => onMove(event.clientX - origin.x, event.clientY - origin.y, event)
    const finish = () => {
      document.removeEventListener('mousemove', move)
      document.removeEventListener('mouseup', finish)
      body.cursor = saved.cursor
      body.userSelect = saved.userSelect
      end = null
      onEnd?.()
    }
    document.addEventListener('mousemove', move)
    document.addEventListener('mouseup', finish)
    end = finish
  }

  onUnmounted(() => end?.())
  return { start }
}
