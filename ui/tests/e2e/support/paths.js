import path from 'node:path'
import { fileURLToPath } from 'node:url'

const here = path.dirname(fileURLToPath(import.meta.url))
export const uiRoot = path.resolve(here, '../../..')
export const repoRoot = path.resolve(uiRoot, '..')
export const buildDir = process.env.ORVANE_BUILD_DIR || path.join(repoRoot, 'build')
export const distDir = path.join(buildDir, 'ui-dist')
export const executable = path.join(buildDir, 'orvane')
