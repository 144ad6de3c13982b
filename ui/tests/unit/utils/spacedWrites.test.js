import { describe, it, expect, vi, afterEach } from 'vitest'
import { spacedWriter, SAME_FILE_WRITE_GAP } from '@/utils/spacedWrites'

afterEach(() => vi.useRealTimers())

// A disk that notes when each write lands.
function disk() {
  const writes = []
  const write = vi.fn(async (path, text) => {
    writes.push({ path, text, at: Date.now() })
  })
  return { writes, write }
}

describe('spaced writes of one file', () => {
  it('keeps writes of one file apart and in order, and writes of other files at once', async () => {
    vi.useFakeTimers()
    const { writes, write } = disk()
    const spaced = spacedWriter(write)
    const start = Date.now()
    await spaced('/p/Page.vue', 'one')
    const second = spaced('/p/Page.vue', 'two')
    await spaced('/p/router.js', 'routes')
    expect(writes.map((w) => w.text)).toEqual(['one', 'routes'])
    await vi.advanceTimersByTimeAsync(SAME_FILE_WRITE_GAP)
    await second
    expect(writes.map((w) => [w.path, w.text, w.at - start])).toEqual([
      ['/p/Page.vue', 'one', 0],
      ['/p/router.js', 'routes', 0],
      ['/p/Page.vue', 'two', SAME_FILE_WRITE_GAP]
    ])
    // a write long after the last one waits for nothing
    await vi.advanceTimersByTimeAsync(SAME_FILE_WRITE_GAP * 4)
    await spaced('/p/Page.vue', 'three')
    expect(writes.at(-1).at - start).toBe(SAME_FILE_WRITE_GAP * 5)
  })

  // live debug writes a page again 200 ms after an update, when edits came meanwhile
  it('a write that follows the last of its file after the watcher\'s window goes out at once', async () => {
    vi.useFakeTimers()
    const { writes, write } = disk()
    const spaced = spacedWriter(write)
    const start = Date.now()
    await spaced('/p/Page.vue', 'update')
    await vi.advanceTimersByTimeAsync(200)
    const trailing = spaced('/p/Page.vue', 'trailing update')
    await vi.advanceTimersByTimeAsync(0)
    expect(writes.map((w) => [w.text, w.at - start])).toEqual([['update', 0], ['trailing update', 200]])
    await trailing
  })

  it('merges writes that wait into the newest, and every caller learns when it is on disk', async () => {
    vi.useFakeTimers()
    const { writes, write } = disk()
    const spaced = spacedWriter(write)
    await spaced('/p/Page.vue', 'first')
    const waiting = ['a', 'b', 'c'].map((text) => spaced('/p/Page.vue', text))
    await vi.advanceTimersByTimeAsync(SAME_FILE_WRITE_GAP)
    await Promise.all(waiting)
    expect(writes.map((w) => w.text)).toEqual(['first', 'c'])
  })

  it('a failed write is passed to its caller and the next write of the file still goes out', async () => {
    vi.useFakeTimers()
    const { writes, write } = disk()
    write.mockRejectedValueOnce(new Error('磁盘已满'))
    const spaced = spacedWriter(write)
    await expect(spaced('/p/Page.vue', 'lost')).rejects.toThrow('磁盘已满')
    const next = spaced('/p/Page.vue', 'kept')
    await vi.advanceTimersByTimeAsync(SAME_FILE_WRITE_GAP)
    await next
    expect(writes.map((w) => w.text)).toEqual(['kept'])
  })
})
