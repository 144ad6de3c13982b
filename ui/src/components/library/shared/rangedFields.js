// Element Plus's number field and slider write their own correction into
// their model as soon as they are drawn with a value outside their range (the
// number field also with a number's text, or an empty text): an editor shown
// for a node holding such a value (an older file, a host call) would change
// the node by itself, with no edit of the user's behind it. These fields show
// the value held to their range and write only what the user enters.
import { computed, defineComponent, h } from 'vue'
import { ElInputNumber, ElSlider } from 'element-plus'

// A number, or a number's text, held to [min, max]; anything else is shown empty.
export function heldToRange(value, min, max) {
  if (value == null || value === '') return null
  const number = Number(value)
  return Number.isNaN(number) ? null : Math.min(Math.max(number, min), max)
}

// `range` is the control's own default range, taken where the field names none.
function rangedField(name, Control, range) {
  return defineComponent({
    name,
    inheritAttrs: false,
    props: {
      modelValue: { type: null, default: null },
      min: { type: Number, default: range.min },
      max: { type: Number, default: range.max }
    },
    emits: ['update:modelValue'],
    setup(props, { attrs, emit, slots }) {
      const shown = computed(() => heldToRange(props.modelValue, props.min, props.max))
      return () => h(Control, {
        ...attrs,
        modelValue: shown.value,
        min: props.min,
        max: props.max,
        'onUpdate:modelValue': (value) => emit('update:modelValue', value)
      }, slots)
    }
  })
}

export const NumberField = rangedField('NumberField', ElInputNumber, { min: -Infinity, max: Infinity })
export const SliderField = rangedField('SliderField', ElSlider, { min: 0, max: 100 })
