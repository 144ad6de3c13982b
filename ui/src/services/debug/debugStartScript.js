// The shell script that installs the debug project's packages and runs its
// dev server, in a terminal or detached. It records the process group it
// starts in a PID file and ends only that group: when the editor asks for it
// through the stop-request file, when its terminal closes or on Ctrl+C, when
// the editor that started it is gone, and at the next start when the recorded
// group still runs in the project folder.
//
// The editor passes itself as the script's two arguments: its process id and
// its start time as /proc shows it (a reused id has another). A terminal that
// runs its commands in a server of its own does not end them with the editor,
// so the script watches the editor itself.

export const DEBUG_HOST = '127.0.0.1'
export const DEV_SERVER_PID_FILE = 'dev-server.pid'
export const DEV_SERVER_STOP_FILE = 'dev-server.stop'

// A text as one single-quoted shell word.
export const shellQuoted = (text) => `'${String(text).replace(/'/g, "'\\''")}'`

// The registry mirror is the setting the native build uses too, read where
// the script runs; npm gets it only when it holds an https address.
export const REGISTRY_MIRROR_SETTING = 'ORVANE_NPM_REGISTRY_MIRROR'

// How often the script looks whether the editor still runs, in seconds: a
// sleep between two reads of one small file, nothing in between.
const EDITOR_CHECK_SECONDS = 2

// Watches the editor named by the arguments from a background shell and ends
// the script (and with it its dev server) once that editor is gone. Without
// arguments, or with ones that are not numbers, nothing is watched.
function editorWatchLines() {
  return [
    'editor_pid=$1',
    'editor_start=$2',
    "case \"$editor_pid$editor_start\" in *[!0-9]*) editor_pid='' ;; esac",
    "[ -n \"$editor_start\" ] || editor_pid=''",
    // Sets $field to field $2 (3 on) of the stat line in file $1: the name before field 3 may
    // hold blanks and parentheses, so fields are counted from its last ')'.
    'stat_field() {',
    '  field=',
    '  { read -r stat < "$1"; } 2>/dev/null || return 1',
    '  set -- "$2" ${stat##*) }',
    '  [ $# -ge $(($1 - 1)) ] || return 1',
    '  shift $(($1 - 2))',
    '  field=$1',
    '}',
    // Field 22 is the start time; a reused id has another.
    'editor_runs() { stat_field "/proc/$editor_pid/stat" 22 && [ "$field" = "$editor_start" ]; }',
    // In the watching shell: its parent (field 4) is still this script. A script killed hard
    // leaves no watcher behind to signal whatever later takes its id.
    'script_runs() { stat_field /proc/self/stat 4 && [ "$field" = "$$" ]; }',
    'if [ -n "$editor_pid" ]; then',
    '  (',
    `    while editor_runs; do script_runs || exit 0; sleep ${EDITOR_CHECK_SECONDS}; done`,
    '    script_runs || exit 0',
    '    echo "The editor has closed; stopping the dev server."',
    '    kill -TERM $$',
    '  ) &',
    '  editor_watch=$!',
    'fi'
  ]
}

// `paths`: projectDir, pidFile, stopFile.
export function debugStartScript({ paths, port }) {
  const rule = 'echo ================================'
  return [
    '#!/bin/sh',
    '# Orvane Debug Server',
    `project_dir=${shellQuoted(paths.projectDir)}`,
    `pid_file=${shellQuoted(paths.pidFile)}`,
    `stop_file=${shellQuoted(paths.stopFile)}`,
    `port=${Number(port)}`,
    'cd "$project_dir" || { echo "Cannot enter the project folder: $project_dir"; exit 1; }',
    'here=$(pwd -P)',
    rule,
    'echo Orvane Debug Server',
    rule,
    'echo "Project Path: $project_dir"',
    'echo "Dev Server Port: $port"',
    rule,
    'echo',
    'echo "Checking port $port availability..."',
    // Only a group this script started, still working in this project folder.
    'old=$(cat "$pid_file" 2>/dev/null)',
    'case "$old" in',
    "  ''|*[!0-9]*) old='' ;;",
    'esac',
    'if [ -n "$old" ] && kill -0 "$old" 2>/dev/null && [ "$(readlink "/proc/$old/cwd")" = "$here" ]; then',
    '  echo "Port $port is held by the previous debug server, terminating it..."',
    '  echo "Killing process with PID: $old"',
    '  kill -TERM "-$old" 2>/dev/null',
    '  tries=0',
    '  while kill -0 "$old" 2>/dev/null && [ $tries -lt 50 ]; do sleep 0.1; tries=$((tries + 1)); done',
    '  echo "Port $port processes terminated."',
    'else',
    '  echo "Port $port is not held by an earlier debug server."',
    'fi',
    'rm -f "$pid_file" "$stop_file"',
    'child=',
    'editor_watch=',
    'end_child() { [ -n "$child" ] && kill -TERM "-$child" 2>/dev/null; }',
    'leave() {',
    '  end_child',
    '  [ -n "$editor_watch" ] && kill "$editor_watch" 2>/dev/null',
    '  exit "$1"',
    '}',
    "trap 'leave 129' HUP",
    "trap 'leave 130' INT",
    "trap 'leave 143' TERM",
    ...editorWatchLines(),
    // Runs a command in a process group of its own until it ends or the editor asks to stop.
    'run_stoppable() {',
    '  setsid "$@" &',
    '  child=$!',
    '  echo "$child" > "$pid_file"',
    '  (',
    '    while [ ! -e "$stop_file" ]; do',
    '      kill -0 "$child" 2>/dev/null || exit 0',
    // A script killed hard runs no trap, and its group, the one the editor ends, no longer holds
    // the server: the server goes with it, unless its id went to a process elsewhere meanwhile.
    '      if ! script_runs; then',
    '        [ "$(readlink "/proc/$child/cwd")" = "$here" ] && kill -TERM "-$child" 2>/dev/null',
    '        exit 0',
    '      fi',
    '      sleep 0.5',
    '    done',
    '    echo "Stop requested by the editor."',
    '    kill -TERM "-$child" 2>/dev/null',
    '  ) &',
    '  watcher=$!',
    '  wait "$child"',
    '  status=$?',
    '  kill "$watcher" 2>/dev/null',
    '  child=',
    '  rm -f "$pid_file"',
    '  return $status',
    '}',
    'stopped_by_editor() { [ -e "$stop_file" ] && rm -f "$stop_file" && echo "Dev server has stopped."; }',
    'echo',
    'echo Installing dependencies...',
    `case "$${REGISTRY_MIRROR_SETTING}" in`,
    `  https://*[![:graph:]]*) echo "Ignoring ${REGISTRY_MIRROR_SETTING}: not a plain https address"; mirror= ;;`,
    `  https://?*) mirror="$${REGISTRY_MIRROR_SETTING}"; echo "Registry mirror: $mirror" ;;`,
    '  *) mirror= ;;',
    'esac',
    'if [ -n "$mirror" ]; then',
    '  run_stoppable npm install --registry="$mirror" --no-audit --no-fund',
    'else',
    '  run_stoppable npm install --no-audit --no-fund',
    'fi',
    'echo "Install exit code: $?"',
    'stopped_by_editor && leave 0',
    'echo',
    'echo Dependencies step completed, starting dev server...',
    `echo "Access URL: http://${DEBUG_HOST}:$port"`,
    'echo Press Ctrl+C to stop server',
    'echo',
    `run_stoppable npm run dev -- --port "$port" --strictPort --host ${DEBUG_HOST}`,
    'stopped_by_editor && leave 0',
    'echo',
    'echo Dev server has stopped.',
    // A terminal stays open so that its last lines can be read.
    "[ -t 0 ] && printf '%s' '按Enter键关闭...' && read -r _",
    'leave 0'
  ].join('\n') + '\n'
}
