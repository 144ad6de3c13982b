import { describe, it, expect } from 'vitest'
import { textOfBase64 } from '@/utils/textOfBase64'

const base64 = (bytes) => Buffer.from(bytes).toString('base64')
// Long enough for several slices, with characters of two to four bytes
// falling across the slice boundaries.
const long = Array.from({ length: 120000 }, (_, i) => `{"名称": "窗口${i}", "图标": "🪟"}`).join('\n')

describe('the text of base64 bytes', () => {
  it.each([
    ['no bytes', ''],
    ['plain text', '{"a": 1}'],
    ['text of several slices, characters cut between them', long]
  ])('decodes %s', async (_, text) => {
    expect(await textOfBase64(base64(Buffer.from(text, 'utf8')))).toBe(text)
  })

  it('leaves out a byte order mark at the start', async () => {
    expect(await textOfBase64(base64(Buffer.from('\uFEFF{"a": 1}', 'utf8')))).toBe('{"a": 1}')
  })

  it.each([
    ['a byte that is no UTF-8', Buffer.concat([Buffer.from(long, 'utf8'), Buffer.from([0xff]), Buffer.from('}')])],
    ['a character cut off at the end', Buffer.from('{"a": "窗', 'utf8').subarray(0, -1)]
  ])('rejects %s', async (_, bytes) => {
    await expect(textOfBase64(base64(bytes))).rejects.toBeInstanceOf(TypeError)
  })
})
