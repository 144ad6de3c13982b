// A modal is shown while its mask is drawn on the page: a closed dialog keeps
// its mask in the page, hidden, until it is torn down.
export const modalShown = () => [...document.querySelectorAll('.el-overlay')].some((mask) => mask.checkVisibility())
