import { describe, expect, it, vi } from 'vitest'
import { effectScope, shallowRef } from 'vue'
import { useNodesInTurns } from '@/composables/useNodesInTurns.js'

// A window of `count` nodes; those whose index `inView` takes lie in the view.
const windowOf = (count) => Array.from({ length: count }, (_, i) => ({ id: `n${i}`, at: i }))

function drawWindow(nodes, viewTest) {
  const scope = effectScope()
  const layers = scope.run(() => useNodesInTurns(() => 'main', shallowRef(nodes), { viewTest }))
  return { layers, drawn: () => layers.value[0].nodes.map((node) => node.at), stop: () => scope.stop() }
}

describe('nodes drawn in turns', () => {
  it.each([
    ['the view unknown: the window order', () => null, [0, 1, 2, 3, 4, 5, 6, 7]],
    ['the nodes the view shows first, in the window order', () => (node) => node.at >= 30, [30, 31, 32, 33, 34, 35, 36, 37]],
    ['fewer in view than a share: they and the first of the rest', () => (node) => node.at === 20 || node.at === 39, [0, 1, 2, 3, 4, 5, 20, 39]]
  ])('%s', async (_, viewTest, firstShare) => {
    const window = drawWindow(windowOf(40), viewTest)
    try {
      // A window shown anew draws half a first share with the editor's own change.
      expect(window.drawn()).toEqual(firstShare)
      await vi.waitFor(() => expect(window.drawn()).toHaveLength(40))
      expect(window.drawn()).toEqual(windowOf(40).map((node) => node.at))
    } finally {
      window.stop()
    }
  })

  it('asks nothing of the view when the share holds every node left', () => {
    const viewTest = vi.fn(() => () => false)
    const window = drawWindow(windowOf(5), viewTest)
    try {
      expect(window.drawn()).toEqual([0, 1, 2, 3, 4])
      expect(viewTest).not.toHaveBeenCalled()
    } finally {
      window.stop()
    }
  })
})
