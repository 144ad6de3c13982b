// The packages of a generated project, installed once per distinct manifest
// with real npm and shared by later runs; the folder keeps its name so
// packages find each other.
import { spawn } from 'node:child_process'
import crypto from 'node:crypto'
import fs from 'node:fs'
import path from 'node:path'
import { buildDir } from './paths.js'

export const packagesRoot = path.join(buildDir, 'export-e2e')

export function run(command, args, cwd) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { cwd, stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, CI: 'true' } })
    let output = ''
    child.stdout.on('data', (d) => { output += d })
    child.stderr.on('data', (d) => { output += d })
    child.on('error', reject)
    child.on('close', (code) => (code === 0 ? resolve(output) : reject(new Error(`${command} ${args.join(' ')} exited ${code}\n${output}`))))
  })
}

// The installed packages of `manifest` (the text of a package.json): their
// node_modules folder, beside the lock file npm wrote for them.
async function installed(manifest) {
  const key = crypto.createHash('sha256').update(manifest).digest('hex').slice(0, 16)
  const cached = path.join(packagesRoot, `cache-${key}`, 'node_modules')
  if (!fs.existsSync(cached)) {
    fs.mkdirSync(packagesRoot, { recursive: true })
    const staging = fs.mkdtempSync(path.join(packagesRoot, 'install-'))
    fs.writeFileSync(path.join(staging, 'package.json'), manifest)
    await run('npm', ['install', '--no-audit', '--no-fund', '--loglevel=error'], staging)
    fs.mkdirSync(path.dirname(cached), { recursive: true })
    fs.copyFileSync(path.join(staging, 'package-lock.json'), path.join(path.dirname(cached), 'package-lock.json'))
    fs.renameSync(path.join(staging, 'node_modules'), cached)
    fs.rmSync(staging, { recursive: true, force: true })
  }
  return cached
}

const manifestOf = (projectDir) => fs.readFileSync(path.join(projectDir, 'package.json'))

// Links node_modules of `projectDir` to the installed packages of its manifest.
export async function installDependencies(projectDir, manifest = manifestOf(projectDir)) {
  const cached = await installed(manifest)
  fs.mkdirSync(projectDir, { recursive: true })
  fs.symlinkSync(cached, path.join(projectDir, 'node_modules'), 'dir')
}

// Copies them in with their lock file, for a project where npm install runs
// again: npm replaces a linked node_modules folder.
export async function copyDependencies(projectDir, manifest) {
  const cached = await installed(manifest)
  fs.mkdirSync(projectDir, { recursive: true })
  fs.cpSync(cached, path.join(projectDir, 'node_modules'), { recursive: true, verbatimSymlinks: true, preserveTimestamps: true })
  const lock = path.join(path.dirname(cached), 'package-lock.json')
  if (fs.existsSync(lock)) fs.copyFileSync(lock, path.join(projectDir, 'package-lock.json'))
}
