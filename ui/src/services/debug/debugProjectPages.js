// The pages of the live-debug project are named by their window's position,
// so that an edit never has to rename a file the dev server already serves.
// The window's own name only titles its route.

export function generatePageNaming(canvas, index, count) {
  const pageName = count === 1 ? 'Page' : `Page_${index + 1}`
  return {
    pageName,
    fileName: `${pageName}.vue`,
    routePath: index === 0 ? '/' : `/${pageName.toLowerCase()}`,
    displayName: canvas?.name || canvas?.id || `画布${index + 1}`
  }
}

// Import lines and routes of the router. Page names are unique by
// construction, so they name the routes; vue-router refuses a repeated name.
export function debugRoutes(canvasList) {
  const namings = canvasList.map((canvas, index) => generatePageNaming(canvas, index, canvasList.length))
  return {
    importLines: namings.map(({ pageName, fileName }) => `import ${pageName} from '@/views/${fileName}';`),
    routes: namings.map(({ pageName, routePath, displayName }) => ({
      path: routePath,
      name: pageName,
      component: pageName,
      title: displayName
    }))
  }
}
