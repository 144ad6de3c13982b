// What the export dialog tells about one reply of the export and build: the
// log lines, the one toast (none when the export has told its own failure)
// and the state of the build's progress bar. Every folder the reply says was
// left behind is named.

const NOT_SAVED = '构建成功，构建结果未保存: 用户取消了保存操作'

export function buildOutcome(reply) {
  if (!reply?.success) {
    return { lines: [[`导出项目失败: ${reply?.message || '未知错误'}`, 'error']], toast: null, state: 'exception' }
  }
  if (reply.buildError) {
    const reason = [reply.message, reply.buildError].filter(Boolean).join(': ')
    const lines = [[`构建失败: ${reason}`, 'error']]
    if (reply.exportPath) lines.push([`导出的项目保留在: ${reply.exportPath}`, 'info'])
    if (reply.keptFolder) lines.push([`构建临时目录保留在: ${reply.keptFolder}`, 'info'])
    return { lines, toast: ['error', `构建失败: ${reason}`], state: 'exception' }
  }
  if (reply.saveError) {
    return {
      lines: [[`构建成功，但保存构建结果失败: ${reply.saveError}`, 'error'], [`构建结果保留在: ${reply.keptAt}`, 'info']],
      toast: ['error', `保存构建结果失败: ${reply.saveError}，构建结果保留在: ${reply.keptAt}`],
      state: 'warning'
    }
  }
  if (reply.saveCancelled) return { lines: [[NOT_SAVED, 'warning']], toast: ['warning', NOT_SAVED], state: 'warning' }
  if (reply.skipBuild) return { lines: [[reply.message, 'warning']], toast: ['warning', reply.message], state: 'warning' }
  return {
    lines: [[`构建成功: ${reply.finalSavedPath ?? reply.outputPath ?? ''}`, 'success']],
    toast: ['success', '项目导出并构建成功！'],
    state: 'success'
  }
}
