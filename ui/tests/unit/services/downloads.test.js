import { describe, it, expect, afterEach, vi } from 'vitest'
import { plainFileName, saveDownload } from '@/services/host/downloads'

afterEach(() => {
  delete window.__ORVANE_INTERNALS__
})

describe('saveDownload', () => {
  it('in the program hands the bytes to the download folder command and gives its path', async () => {
    const sent = []
    window.__ORVANE_INTERNALS__ = {
      invoke: async (cmd, args) => {
        sent.push([cmd, args])
        return '/home/u/Downloads/demo (1).zip'
      }
    }
    const browserDownload = vi.fn()
    expect(await saveDownload(new Blob(['PK']), 'demo.zip', { browserDownload })).toEqual({ path: '/home/u/Downloads/demo (1).zip' })
    expect(sent).toEqual([['save_blob_to_downloads', { blobData: 'UEs=', filename: 'demo.zip' }]])
    expect(browserDownload).not.toHaveBeenCalled()
  })

  it('a save the program refuses rejects with its text, and nothing goes by the browser', async () => {
    window.__ORVANE_INTERNALS__ = { invoke: async () => { throw '保存到下载文件夹失败: No space left on device (os error 28)' } }
    const browserDownload = vi.fn()
    await expect(saveDownload('x', 'a.json', { browserDownload })).rejects.toBe('保存到下载文件夹失败: No space left on device (os error 28)')
    expect(browserDownload).not.toHaveBeenCalled()
  })

  it('in a plain browser the browser downloads it and the place stays unknown', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const browserDownload = vi.fn()
    expect(await saveDownload('{}', 'a.json', { browserDownload })).toEqual({ path: null })
    const [blob, name] = browserDownload.mock.calls[0]
    expect(name).toBe('a.json')
    expect(await blob.text()).toBe('{}')
    warn.mockRestore()
  })

  it.each([
    ['demo.zip', 'demo.zip'],
    ['../../.bashrc', '.._.._.bashrc'],
    ['a\\b/c.json', 'a_b_c.json'],
    ['bad\u0000name\n.json', 'bad_name_.json'],
    ['..', 'download'],
    ['  ', 'download'],
    [undefined, 'download'],
    ['按钮-1.ovcomp.json', '按钮-1.ovcomp.json']
  ])('the name %j is saved as %j', (given, plain) => {
    expect(plainFileName(given)).toBe(plain)
  })
})
