import { it, expect, vi, afterEach } from 'vitest'
import { browserTurns } from '@/utils/browserTurns'

afterEach(() => vi.restoreAllMocks())

// Whether a timer that was due before the call ran before the call returned.
async function letTimersRun(takeTurn) {
  let ran = false
  setTimeout(() => {
    ran = true
  }, 0)
  await takeTurn()
  return ran
}

it('hands the browser a turn once the budget is spent, and not before', async () => {
  const clock = vi.spyOn(performance, 'now').mockReturnValue(1000)
  const takeTurn = browserTurns(16)
  expect(await letTimersRun(takeTurn)).toBe(false)
  clock.mockReturnValue(1015)
  expect(await letTimersRun(takeTurn)).toBe(false)
  clock.mockReturnValue(1016)
  expect(await letTimersRun(takeTurn)).toBe(true)
  // the budget counts again from the end of that turn
  expect(await letTimersRun(takeTurn)).toBe(false)
  clock.mockReturnValue(1032)
  expect(await letTimersRun(takeTurn)).toBe(true)
})
