// Resolves after `ms` milliseconds; 0 hands the browser one turn.
export const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms))
