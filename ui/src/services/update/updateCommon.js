// What the update service's parts share: their console tag, their fixed
// names and times, and how a failure reads.
export const TAG = '[AutoUpdateService]'
export const ARCHIVE_NAME = 'update.zip'
export const RESTART_DELAY_MS = 3000

export const failureText = (error) => (typeof error === 'string' ? error : error?.message ?? String(error))
