// One row per canvas of the design, with the page file name proposed for it:
// "home" for a single canvas, else "page_1", "page_2" ... in list order.
export function canvasRows(canvasList) {
  const single = canvasList.length === 1
  return canvasList.map((canvas, index) => ({
    id: canvas.id,
    name: canvas.name,
    fileName: single ? 'home' : `page_${index + 1}`,
    componentCount: canvas.components?.length ?? 0,
    components: canvas.components,
    canvasSize: canvas.canvasSize
  }))
}
