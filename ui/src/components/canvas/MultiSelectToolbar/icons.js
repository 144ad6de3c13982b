import { defineComponent, h } from 'vue'

// Each drawing is a list of filled rectangles [x, y, width, height] and paths on a 1024 grid.
const DOUBLE_ARROW_H = 'M224 512l160-144v96h256v-96l160 144-160 144v-96H384v96z'
const DOUBLE_ARROW_V = 'M512 224l144 160h-96v256h96L512 800 368 640h96V384h-96z'

const DRAWINGS = {
  AlignLeftIcon: { rects: [[96, 96, 64, 832], [160, 224, 640, 192], [160, 608, 416, 192]] },
  AlignCenterHIcon: { rects: [[480, 96, 64, 832], [192, 224, 640, 192], [320, 608, 384, 192]] },
  AlignRightIcon: { rects: [[864, 96, 64, 832], [224, 224, 640, 192], [448, 608, 416, 192]] },
  AlignTopIcon: { rects: [[96, 96, 832, 64], [224, 160, 192, 640], [608, 160, 192, 416]] },
  AlignCenterVIcon: { rects: [[96, 480, 832, 64], [224, 192, 192, 640], [608, 320, 192, 384]] },
  AlignBottomIcon: { rects: [[96, 864, 832, 64], [224, 224, 192, 640], [608, 448, 192, 416]] },
  EqualWidthIcon: { rects: [[96, 96, 832, 64], [96, 864, 832, 64]], paths: [DOUBLE_ARROW_H] },
  EqualHeightIcon: { rects: [[96, 96, 64, 832], [864, 96, 64, 832]], paths: [DOUBLE_ARROW_V] },
  DistributeHorizontalIcon: { rects: [[96, 96, 64, 832], [864, 96, 64, 832], [256, 320, 192, 384], [576, 320, 192, 384]] },
  DistributeVerticalIcon: { rects: [[96, 96, 832, 64], [96, 864, 832, 64], [320, 256, 384, 192], [320, 576, 384, 192]] }
}

function drawing(name, { rects, paths = [] }) {
  return defineComponent({
    name,
    render: () => h('svg', { viewBox: '0 0 1024 1024', width: '1em', height: '1em', fill: 'currentColor', xmlns: 'http://www.w3.org/2000/svg' }, [
      ...rects.map(([x, y, width, height]) => h('rect', { x, y, width, height })),
      ...paths.map((d) => h('path', { d }))
    ])
  })
}

export const icons = Object.fromEntries(Object.entries(DRAWINGS).map(([name, spec]) => [name, drawing(name, spec)]))
