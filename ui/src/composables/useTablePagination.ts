// The virtualized table's pagination. Its page-size select is built when it is
// first used: Element Plus builds a select's dropdown, its options and their
// popper when the select mounts and places them, which cost a third of a
// table's mount. Until then a trigger of the select's own markup shows the
// size; a click or an opening key puts the real select in its place, open.
import { defineComponent, h, nextTick, ref, shallowRef, type FunctionalComponent, type PropType } from 'vue'
import { ElIcon, ElOption, ElPagination, ElSelect, useFormSize, useLocale, type ComponentSize } from 'element-plus'
import { ArrowDown } from '@element-plus/icons-vue'
import { listOr } from './useTableRows'

const DEFAULT_PAGE_SIZES = [5, 10, 20, 50, 100]
const DEFAULT_LAYOUT = 'total, sizes, prev, pager, next, jumper'
// The keys the select opens on.
const OPENING_KEYS = new Set(['ArrowDown', 'ArrowUp', 'Enter', 'NumpadEnter'])

interface SelectInstance { focus: () => void, toggleMenu: () => void }

// The layout with the sizes part in the pagination's slot (a slot named in the
// layout drew nothing, no slot being given), and the classes the pagination
// gives the first and the last part of the side the sizes stand on.
export function slottedLayout(layout: string) {
  const parts = layout.split(',').map((part) => part.trim()).filter((part) => part !== 'slot')
  const at = parts.indexOf('sizes')
  if (at < 0) return { layout: parts.join(', '), sizes: false, position: [] }
  const arrow = parts.indexOf('->')
  const side = arrow < 0 ? parts : at > arrow ? parts.slice(arrow + 1) : parts.slice(0, arrow)
  const place = side.indexOf('sizes')
  const position = [place === 0 && 'is-first', place === side.length - 1 && 'is-last'].filter((name): name is string => Boolean(name))
  return { layout: parts.map((part) => (part === 'sizes' ? 'slot' : part)).join(', '), sizes: true, position }
}

const PageSizes = defineComponent({
  name: 'TablePageSizes',
  props: {
    pageSize: { type: Number, required: true },
    pageSizes: { type: Array as PropType<number[]>, required: true },
    size: { type: String as PropType<ComponentSize>, default: undefined },
    position: { type: Array as PropType<string[]>, default: () => [] }
  },
  emits: ['change'],
  setup(props, { emit }) {
    const { t } = useLocale()
    const labelOf = (size: number) => `${size}${t('el.pagination.pagesize')}`
    const built = ref(false)
    const hovering = ref(false)
    const focused = ref(false)
    const select = shallowRef<SelectInstance | null>(null)

    async function open() {
      built.value = true
      await nextTick()
      select.value?.focus()
      select.value?.toggleMenu()
    }
    function onKeydown(event: KeyboardEvent) {
      if (!OPENING_KEYS.has(event.code)) return
      event.preventDefault()
      event.stopPropagation()
      open()
    }
    function onChange(value: number) {
      if (Number(value) !== props.pageSize) emit('change', Number(value))
    }

    // the size the select takes, from the same sources
    const selectSize = useFormSize()
    const trigger = () =>
      h('div', { class: ['el-select', selectSize.value && `el-select--${selectSize.value}`], onMouseenter: () => { hovering.value = true }, onMouseleave: () => { hovering.value = false } }, [
        h('div', {
          class: ['el-select__wrapper', { 'is-focused': focused.value, 'is-hovering': hovering.value }],
          tabindex: -1,
          onClick: (event: MouseEvent) => { event.preventDefault(); open() }
        }, [
          h('div', { class: 'el-select__selection' }, [
            h('div', { class: 'el-select__selected-item el-select__input-wrapper is-hidden' }, [
              h('input', {
                type: 'text', class: ['el-select__input', selectSize.value && `is-${selectSize.value}`], autocomplete: 'off', tabindex: 0, role: 'combobox',
                readonly: true, spellcheck: 'false', 'aria-expanded': 'false', 'aria-autocomplete': 'none', 'aria-haspopup': 'listbox',
                style: 'min-width: 11px;',
                onKeydown, onFocus: () => { focused.value = true }, onBlur: () => { focused.value = false }
              })
            ]),
            h('div', { class: 'el-select__selected-item el-select__placeholder' }, [h('span', labelOf(props.pageSize))])
          ]),
          h('div', { class: 'el-select__suffix' }, [h(ElIcon, { class: 'el-select__caret el-select__icon' }, () => h(ArrowDown))])
        ])
      ])
    const real = () =>
      h(ElSelect, { ref: select, modelValue: props.pageSize, size: props.size, validateEvent: false, onChange }, () =>
        props.pageSizes.map((item) => h(ElOption, { key: item, value: item, label: labelOf(item) })))

    return () => h('span', { class: ['el-pagination__sizes', ...props.position] }, [built.value ? real() : trigger()])
  }
})

interface PaginationDatas {
  pageSizes?: number[]
  paginationLayout?: string
  small?: boolean
  background?: boolean
  hideOnSinglePage?: boolean
}

interface PaginationProps {
  datas: PaginationDatas
  currentPage: number
  pageSize: number
  total: number
}

// Holds no state of its own: the table owns the page and the page size.
export const TablePagination: FunctionalComponent<PaginationProps, ['size-change', 'current-change']> = (props, { emit }) => {
  const { datas } = props
  const size: ComponentSize | undefined = datas.small ? 'small' : undefined
  const { layout, sizes, position } = slottedLayout(datas.paginationLayout || DEFAULT_LAYOUT)
  return h(ElPagination, {
    currentPage: props.currentPage,
    pageSize: props.pageSize,
    layout,
    total: props.total,
    size,
    background: datas.background,
    hideOnSinglePage: datas.hideOnSinglePage,
    onCurrentChange: (page: number) => emit('current-change', page)
  }, () => sizes ? [h(PageSizes, {
    pageSize: props.pageSize,
    pageSizes: listOr(datas.pageSizes, DEFAULT_PAGE_SIZES),
    size,
    position,
    onChange: (value: number) => emit('size-change', value)
  })] : [])
}
TablePagination.props = ['datas', 'currentPage', 'pageSize', 'total']
TablePagination.emits = ['size-change', 'current-change']

export default TablePagination
