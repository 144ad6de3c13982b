import { describe, it, expect } from 'vitest'
import { ExportArchive, KEPT_ROOM_UNITS } from '@/utils/exportArchive'

const encoder = new TextEncoder()

describe('ExportArchive', () => {
  // Texts in turn, each longer or shorter than the one before, so that room
  // kept from an earlier text is neither too small nor copied too far.
  const texts = [
    ['plain text', 'export default {}\n'],
    ['Chinese in three bytes a unit', '导出项目 '.repeat(5000)],
    ['a text shorter than the one before', '按钮'],
    ['a text longer than the room kept between texts', `${'页'.repeat(KEPT_ROOM_UNITS)}end`],
    ['a text after it, in the room kept', '组件 '.repeat(100)],
    ['a pair for one character of four bytes', 'ok 😀 '.repeat(3000)],
    ['lone halves of pairs, as the encoder mends them', 'a\uD800b\uDC00c'],
    ['a NUL', 'x\u0000y'],
    ['nothing', '']
  ]

  it('packs each text as the bytes the platform encoder makes of it', async () => {
    const archive = new ExportArchive()
    texts.forEach(([, text], i) => archive.file(`p/${i}.txt`, text))
    for (const [i, [what, text]] of texts.entries()) {
      expect(await archive.file(`p/${i}.txt`).async('uint8array'), what).toEqual(encoder.encode(text))
    }
  })

  it('keeps bytes handed to it as they are', async () => {
    const bytes = new Uint8Array([0, 255, 7])
    const archive = new ExportArchive()
    archive.file('b.bin', bytes)
    expect(await archive.file('b.bin').async('uint8array')).toEqual(bytes)
  })
})
