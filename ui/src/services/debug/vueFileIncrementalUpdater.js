// Writes a newly generated page over the one on disk touching as little as
// possible: only the template, script or style section that differs is
// replaced, and the whole text is written when the page's structure changed.
// A page is written at most once per update.
// It reads and writes through the functions it is given and keeps no state
// that decides anything.
const TAG = '[VueFileIncrementalUpdater]'

const SECTIONS = Object.freeze(['template', 'script', 'style'])
const END_TAGS = Object.freeze({ template: '</template>', script: '</script>', style: '</style>' })
const COMPONENT_MARK = 'exported-component'
const EMPTY_MARK = 'empty-canvas-notice'
const REQUIRED_SCRIPT_NAMES = Object.freeze(['componentStyles', 'componentProps', 'canvasStyle'])
// More components than this appearing or vanishing at once rewrites the page whole.
const MAX_COMPONENT_COUNT_CHANGE = 3
const MAX_TEMPLATE_SIZE_CHANGE = 0.5

const allChanged = () => ({ hasChanges: true, templateChanged: true, scriptChanged: true, styleChanged: true })

const countOf = (text, part) => text.split(part).length - 1

const capitalized = (name) => name.charAt(0).toUpperCase() + name.slice(1)

function startTagPattern(tagName, flags) {
  return new RegExp(`<${tagName}(?:\\s[^>]*)?\\s*\\/?>`, flags)
}

function endTagPattern(tagName) {
  return new RegExp(`<\\/${tagName}\\s*>`, 'gi')
}

// The first match of `pattern` (global) at or after `from`.
function searchFrom(pattern, text, from) {
  pattern.lastIndex = from
  return pattern.exec(text)
}

export class VueFileIncrementalUpdater {
  constructor() {
    this.fileCache = new Map()
    this.sectionCache = new Map()
  }

  findTagBounds(text, tagName, from = 0) {
    const none = { start: -1, end: -1, startTagEnd: -1, isSelfClosing: false }
    const opening = searchFrom(startTagPattern(tagName, 'gi'), text, from)
    if (!opening) return none
    const start = opening.index
    const startTagEnd = start + opening[0].length
    if (opening[0].trim().endsWith('/>')) return { start, end: startTagEnd, startTagEnd, isSelfClosing: true }

    const nestedStart = startTagPattern(tagName, 'gi')
    const closing = endTagPattern(tagName)
    let depth = 1
    let cursor = startTagEnd
    while (depth > 0 && cursor < text.length) {
      const nextStart = searchFrom(nestedStart, text, cursor)
      const nextEnd = searchFrom(closing, text, cursor)
      if (nextEnd && (!nextStart || nextEnd.index < nextStart.index)) {
        depth -= 1
        cursor = nextEnd.index + nextEnd[0].length
        if (depth === 0) return { start, end: cursor, startTagEnd, isSelfClosing: false }
      } else if (nextStart) {
        depth += 1
        cursor = nextStart.index + nextStart[0].length
      } else {
        break
      }
    }
    return { ...none, start, startTagEnd }
  }

  parseVueFile(text) {
    const sections = {}
    for (const name of SECTIONS) {
      sections[name] = ''
      sections[`${name}Start`] = -1
      sections[`${name}End`] = -1
      sections[`${name}Full`] = ''
    }
    const take = (name, from) => {
      const bounds = this.findTagBounds(text, name, from)
      if (bounds.start < 0 || bounds.end < 0) return
      sections[`${name}Start`] = bounds.start
      sections[`${name}End`] = bounds.end
      sections[`${name}Full`] = text.slice(bounds.start, bounds.end)
      sections[name] = bounds.isSelfClosing ? '' : text.slice(bounds.startTagEnd, bounds.end - END_TAGS[name].length)
    }
    take('template', 0)
    take('script', sections.templateEnd > 0 ? sections.templateEnd : 0)
    take('style', sections.scriptEnd > 0 ? sections.scriptEnd : sections.templateEnd > 0 ? sections.templateEnd : 0)
    return sections
  }

  compareVueFiles(currentText, newText) {
    const current = this.parseVueFile(currentText)
    const next = this.parseVueFile(newText)
    const comparison = {
      hasChanges: false,
      templateChanged: false,
      scriptChanged: false,
      styleChanged: false,
      needsFullReplacement: false,
      sections: { template: next.template, script: next.script, style: next.style }
    }
    if (current.template !== next.template) {
      comparison.templateChanged = comparison.hasChanges = true
      const before = current.template
      const after = next.template
      const swapsEmptyState =
        (before.includes(EMPTY_MARK) && after.includes(COMPONENT_MARK)) ||
        (before.includes(COMPONENT_MARK) && after.includes(EMPTY_MARK))
      const countChange = Math.abs(countOf(before, COMPONENT_MARK) - countOf(after, COMPONENT_MARK))
      const longer = Math.max(before.length, after.length)
      if (swapsEmptyState || countChange > MAX_COMPONENT_COUNT_CHANGE) {
        console.log(`${TAG} 检测到重大模板变化，需要完整文件替换`)
        comparison.needsFullReplacement = true
      } else if (longer > 0 && Math.abs(before.length - after.length) / longer > MAX_TEMPLATE_SIZE_CHANGE) {
        console.log(`${TAG} 检测到模板尺寸变化过大，需要完整文件替换`)
        comparison.needsFullReplacement = true
      }
    }
    if (current.script !== next.script) {
      comparison.scriptChanged = comparison.hasChanges = true
      if (!REQUIRED_SCRIPT_NAMES.every((name) => next.script.includes(name))) {
        console.log(`${TAG} 检测到重要脚本结构缺失，需要完整文件替换`)
        comparison.needsFullReplacement = true
      }
    }
    if (current.style !== next.style) comparison.styleChanged = comparison.hasChanges = true
    // A changed section the page lacks could only be dropped by a section-wise
    // update, so the page is written whole instead.
    const missing = SECTIONS.find((name) => comparison[`${name}Changed`] && current[`${name}Start`] < 0)
    if (missing && !comparison.needsFullReplacement) {
      console.log(`${TAG} 当前文件缺少${missing}部分，需要完整文件替换`)
      comparison.needsFullReplacement = true
    }
    return comparison
  }

  buildSection(name, oldFull, newInner) {
    const ownStartTag = (oldFull ?? '').match(startTagPattern(name, 'i'))
    const startTag = ownStartTag && ownStartTag.index === 0 ? ownStartTag[0] : `<${name}>`
    return `${startTag}${newInner}${END_TAGS[name]}`
  }

  buildTemplateSection(oldFull, newInner) {
    return this.buildSection('template', oldFull, newInner)
  }

  buildScriptSection(oldFull, newInner) {
    return this.buildSection('script', oldFull, newInner)
  }

  buildStyleSection(oldFull, newInner) {
    return this.buildSection('style', oldFull, newInner)
  }

  applyIncrementalUpdate(fileName, currentText, comparison) {
    if (!comparison.hasChanges) {
      console.log(`${TAG} 文件 ${fileName} 无变化`)
      return currentText
    }
    const current = this.parseVueFile(currentText)
    const replacements = []
    for (const name of SECTIONS) {
      if (!comparison[`${name}Changed`] || current[`${name}Start`] < 0) continue
      const build = this[`build${capitalized(name)}Section`]
      replacements.push({
        name,
        start: current[`${name}Start`],
        end: current[`${name}End`],
        text: build.call(this, current[`${name}Full`], comparison.sections[name])
      })
    }
    let result = currentText
    for (const { name, start, end, text } of replacements.sort((a, b) => b.start - a.start)) {
      result = result.slice(0, start) + text + result.slice(end)
      console.log(`${TAG} 更新了 ${fileName} 的 ${name} 部分`)
    }
    return result
  }

  validateVueFile(text) {
    const validation = { isValid: true, errors: [], warnings: [] }
    const sections = this.parseVueFile(text)
    if (sections.templateStart < 0) validation.warnings.push('未找到template标签')
    if (sections.scriptStart < 0) validation.warnings.push('未找到script标签')
    const counts = {}
    for (const name of SECTIONS) {
      const opening = (text.match(new RegExp(`<${name}[^>]*>`, 'g')) ?? []).length
      const closing = countOf(text, END_TAGS[name])
      counts[name] = { opening, closing }
      if (opening !== closing) {
        validation.isValid = false
        validation.errors.push(`${capitalized(name)}标签不匹配: 开始标签${opening}个，结束标签${closing}个`)
      }
    }
    if (counts.template.opening > 1) {
      if (sections.templateStart < 0 || sections.templateEnd < 0) {
        validation.isValid = false
        validation.errors.push('无法正确解析template结构，可能存在格式问题')
      } else if (/<template[^>]*>/.test(text.slice(sections.templateEnd))) {
        validation.isValid = false
        validation.errors.push('检测到多个顶级template标签，这会导致Vue文件结构错误')
      } else {
        validation.warnings.push('template内部包含嵌套的template标签（这是正常的）')
      }
    }
    if (sections.templateStart > 0 && sections.scriptStart > 0 && sections.templateStart > sections.scriptStart) {
      validation.warnings.push('不标准的Vue文件结构：script标签出现在template之前')
    }
    return validation
  }

  autoFixVueFile(text) {
    const validation = this.validateVueFile(text)
    const sections = this.parseVueFile(text)
    const appliedFixes = []
    let fixed = text
    const templateFound = sections.templateStart >= 0 && sections.templateEnd > 0
    const opening = (text.match(/<template[^>]*>/g) ?? []).length
    const closing = countOf(text, END_TAGS.template)

    if (closing > opening && templateFound) {
      const head = fixed.slice(0, sections.templateEnd)
      fixed = head + fixed.slice(sections.templateEnd).split(END_TAGS.template).join('')
      appliedFixes.push('移除了多余的</template>标签')
    }
    const unbalanced = validation.errors.some((error) => error.startsWith('Template标签不匹配'))
    if (unbalanced) {
      const now = this.parseVueFile(fixed)
      if (now.templateEnd > 0 && now.scriptEnd > 0 && now.scriptStart > now.templateEnd) {
        const between = fixed.slice(now.templateEnd, now.scriptStart)
        const cleaned = between.replace(/[^<>]*<\/template>[^<>]*/g, '').trim()
        if (cleaned !== between) {
          fixed = `${fixed.slice(0, now.templateEnd)}\n\n${fixed.slice(now.scriptStart)}`
          appliedFixes.push('清理了template和script之间的多余内容')
        }
      }
    }
    if (appliedFixes.length === 0) return { fixed: false, fixedContent: text, appliedFixes, remainingIssues: [] }
    const after = this.validateVueFile(fixed)
    return { fixed: true, fixedContent: fixed, appliedFixes, remainingIssues: after.isValid ? [] : after.errors }
  }

  remember(path, text) {
    this.fileCache.set(path, text)
  }

  async smartUpdateVueFile(path, newText, read, write) {
    let currentText
    let repair
    try {
      const reply = await read(path)
      currentText = typeof reply === 'string' ? reply : reply?.content
      if (typeof currentText !== 'string' || currentText === '') throw new Error('文件为空')
      repair = this.autoFixVueFile(currentText)
    } catch {
      console.log(`${TAG} 文件 ${path} 不存在，创建新文件`)
      await write(path, newText)
      this.remember(path, newText)
      return { updated: true, isNewFile: true, changes: allChanged() }
    }
    // The repair goes out with the update in one write: the dev server's
    // watcher can miss a second write that follows the first closely.
    if (repair.fixed) {
      console.log(`${TAG} 自动修复了 ${path} 中的问题: ${repair.appliedFixes.join(', ')}`)
      currentText = repair.fixedContent
    }
    const repaired = (outcome) =>
      repair.fixed ? { ...outcome, autoFixed: true, autoFixDetails: repair.appliedFixes } : outcome

    try {
      const changes = this.compareVueFiles(currentText, newText)
      if (!changes.hasChanges) {
        if (!repair.fixed) {
          console.log(`${TAG} 文件 ${path} 内容无变化，跳过更新`)
          return { updated: false, isNewFile: false, changes }
        }
        await write(path, currentText)
        this.remember(path, currentText)
        return repaired({ updated: true, isNewFile: false, changes, fullReplacement: false })
      }
      let result
      let fullReplacement = changes.needsFullReplacement
      if (fullReplacement) {
        console.log(`${TAG} 使用完整文件替换模式更新 ${path}`)
        result = newText
      } else {
        console.log(`${TAG} 使用增量更新模式更新 ${path}`)
        result = this.applyIncrementalUpdate(path, currentText, changes)
        const validation = this.validateVueFile(result)
        if (validation.warnings.length > 0) console.log(`${TAG} 更新后检测到警告:`, validation.warnings)
        if (!validation.isValid) {
          console.warn(`${TAG} 增量更新后文件格式异常，降级到完整替换:`, validation.errors)
          result = newText
          fullReplacement = true
        }
      }
      await write(path, result)
      this.remember(path, result)
      console.log(`${TAG} 文件 ${path} 更新完成`)
      return repaired({ updated: true, isNewFile: false, changes, fullReplacement })
    } catch (error) {
      console.error(`${TAG} 更新文件 ${path} 失败:`, error)
      console.log(`${TAG} 降级到完整文件替换模式`)
      await write(path, newText)
      this.remember(path, newText)
      return { updated: true, isNewFile: false, changes: allChanged(), fallbackMode: true }
    }
  }

  clearCache(path) {
    if (path === undefined) {
      this.fileCache.clear()
      this.sectionCache.clear()
      console.log(`${TAG} 已清理所有缓存`)
      return
    }
    this.fileCache.delete(path)
    this.sectionCache.delete(path)
    console.log(`${TAG} 已清理文件 ${path} 的缓存`)
  }

  getCacheStats() {
    return {
      fileCacheSize: this.fileCache.size,
      sectionCacheSize: this.sectionCache.size,
      cachedFiles: [...this.fileCache.keys()]
    }
  }
}

export const vueFileIncrementalUpdater = new VueFileIncrementalUpdater()
export default vueFileIncrementalUpdater
