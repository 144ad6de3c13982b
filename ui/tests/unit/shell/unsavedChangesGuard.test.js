import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest'
import { askToSave, confirmUnsavedChanges, createWindowCloseGuard } from '@/services/editor/unsavedChangesGuard.js'

// The save box answered: "保存" resolves, the others reject with their action.
const answered = (choice) => ({ confirm: vi.fn(() => (choice === 'save' ? Promise.resolve('confirm') : Promise.reject(choice))) })
const project = (unsaved, saves = true) => ({ getHasUnsavedChanges: () => unsaved, saveProject: vi.fn(async () => saves) })

describe('the unsaved-changes question', () => {
  it.each([
    // unsaved, answer, save result, outcome, saves
    [false, 'save', true, 'saved', false],
    [true, 'save', true, 'saved', true],
    [true, 'save', false, 'cancelled', true],
    [true, 'cancel', true, 'discarded', false],
    [true, 'close', true, 'cancelled', false]
  ])('unsaved %s, answered %s, save gives %s: %s', async (unsaved, choice, saves, outcome, saved) => {
    const projectService = project(unsaved, saves)
    const messageBox = answered(choice)
    expect(await confirmUnsavedChanges({ projectService, messageBox })).toBe(outcome)
    expect(messageBox.confirm).toHaveBeenCalledTimes(unsaved ? 1 : 0)
    expect(projectService.saveProject).toHaveBeenCalledTimes(saved ? 1 : 0)
  })

  it('asks with the save box texts, telling cancel and close apart', async () => {
    const messageBox = answered('close')
    expect(await askToSave(messageBox)).toBe('close')
    expect(messageBox.confirm).toHaveBeenCalledWith('当前项目有未保存的更改，是否保存？', '保存确认',
      expect.objectContaining({ confirmButtonText: '保存', cancelButtonText: '不保存', distinguishCancelAndClose: true }))
  })
})

describe('the window close guard in a plain browser', () => {
  let unsaved
  const guard = createWindowCloseGuard({ hostWindow: () => null, projectService: { getHasUnsavedChanges: () => unsaved } })
  const leave = () => {
    const event = new Event('beforeunload', { cancelable: true })
    window.dispatchEvent(event)
    return event.defaultPrevented
  }
  beforeEach(() => { unsaved = true })

  it('asks before the page is left with unsaved changes, only then, and only while started', async () => {
    await guard.start()
    expect(leave()).toBe(true)
    unsaved = false
    expect(leave()).toBe(false)
    unsaved = true
    await guard.stop()
    expect(leave()).toBe(false)
  })
})

describe('the window close guard under the host', () => {
  let steps, closeFails
  beforeEach(() => {
    steps = []
    closeFails = false
    let next = 1
    window.__ORVANE_INTERNALS__ = {
      invoke: vi.fn(async (cmd, args) => {
        steps.push(`${cmd.replace('plugin:event|', '')} ${args.event}`)
        return next++
      }),
      transformCallback: () => next++,
      unregisterCallback: () => {}
    }
  })
  afterEach(() => { delete window.__ORVANE_INTERNALS__ })

  const guardAnswering = (answer) => createWindowCloseGuard({
    hostWindow: () => ({
      close: async () => {
        steps.push('close')
        if (closeFails) throw new Error('Command plugin:window|close not allowed by ACL')
      }
    }),
    confirm: async () => answer
  })

  it.each([
    ['cancelled', ['listen window-close-requested'], false],
    ['discarded', ['listen window-close-requested', 'unlisten window-close-requested', 'close'], true],
    ['saved', ['listen window-close-requested', 'unlisten window-close-requested', 'close'], true]
  ])('an answer %s gives the steps %j', async (answer, expected, closed) => {
    const guard = guardAnswering(answer)
    await guard.start()
    expect(await guard.requestClose()).toBe(closed)
    expect(steps).toEqual(expected)
  })

  it('listens again when the host refuses the close', async () => {
    closeFails = true
    const guard = guardAnswering('discarded')
    await guard.start()
    await expect(guard.requestClose()).rejects.toThrow('not allowed')
    expect(steps.at(-1)).toBe('listen window-close-requested')
  })
})
