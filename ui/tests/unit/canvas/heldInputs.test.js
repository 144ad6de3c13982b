import { describe, expect, it } from 'vitest'
import { defineComponent, h } from 'vue'
import { mount } from '@vue/test-utils'
import { useHeldInputs } from '@/composables/useHeldInputs.js'

function mountHeld() {
  let held
  const wrapper = mount(defineComponent({ setup() { held = useHeldInputs(); return () => h('div') } }))
  return { held, wrapper }
}

const key = (type, ctrlKey) => window.dispatchEvent(new KeyboardEvent(type, { key: 'Control', ctrlKey }))

describe('held Ctrl and mouse button', () => {
  it('follow presses and releases, and a window left with them held lets both go', () => {
    const { held, wrapper } = mountHeld()
    key('keydown', true)
    window.dispatchEvent(new MouseEvent('mousedown'))
    expect([held.selectionMode.value, held.mouseDown.value]).toEqual([true, true])
    key('keyup', false)
    window.dispatchEvent(new MouseEvent('mouseup'))
    expect([held.selectionMode.value, held.mouseDown.value]).toEqual([false, false])

    key('keydown', true)
    window.dispatchEvent(new MouseEvent('mousedown'))
    window.dispatchEvent(new FocusEvent('blur'))
    expect([held.selectionMode.value, held.mouseDown.value]).toEqual([false, false])
    wrapper.unmount()
  })

  it('stop listening once unmounted', () => {
    const { held, wrapper } = mountHeld()
    wrapper.unmount()
    key('keydown', true)
    expect(held.selectionMode.value).toBe(false)
  })
})
