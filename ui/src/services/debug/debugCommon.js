// What the parts of live debug mode share: their console tag, the project's
// name, and how a failure reads.
export const TAG = '[VueProjectDebugService]'
export const PROJECT_NAME = 'debug-project'

export const messageOf = (error) => (error instanceof Error ? error.message : String(error ?? ''))
