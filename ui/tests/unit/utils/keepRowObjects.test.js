import { describe, it, expect } from 'vitest'
import { keepRowObjects } from '@/utils/keepRowObjects'

const row = (id, label, children) => (children ? { id, label, children } : { id, label })

describe('keepRowObjects', () => {
  it('hands back the previous list when no row changed, at any depth', () => {
    const previous = [row('a', 'A', [row('a1', 'A1')]), row('b', 'B')]
    expect(keepRowObjects(previous, [row('a', 'A', [row('a1', 'A1')]), row('b', 'B')], 'children')).toBe(previous)
  })

  it('keeps the rows that stayed and takes the new ones where something changed', () => {
    const previous = [row('a', 'A', [row('a1', 'A1'), row('a2', 'A2')]), row('b', 'B'), row('c', 'C')]
    const next = keepRowObjects(previous, [row('a', 'A', [row('a1', 'A1'), row('a2', 'renamed')]), row('c', 'C'), row('b', 'B'), row('d', 'D')], 'children')
    expect(next).not.toBe(previous)
    expect(next.map((r) => r.id)).toEqual(['a', 'c', 'b', 'd'])
    expect(next[0]).not.toBe(previous[0])
    expect(next[0].children[0]).toBe(previous[0].children[0])
    expect(next[0].children[1].label).toBe('renamed')
    expect(next[1]).toBe(previous[2])
    expect(next[2]).toBe(previous[1])
  })

  it('builds a first list as it is and drops rows that are gone', () => {
    const first = [row('a', 'A')]
    expect(keepRowObjects(undefined, first)).toBe(first)
    expect(keepRowObjects([row('a', 'A'), row('b', 'B')], [row('a', 'A')])).toHaveLength(1)
  })
})
