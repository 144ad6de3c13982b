// The host's words when the page names a place to write that the user did
// not choose in one of the program's dialogs: nothing was written.
const UNCHOSEN_FILE = '拒绝写入未在文件对话框中选择的位置'
const UNCHOSEN_FOLDER = '拒绝写入未在文件夹对话框中选择的位置'

const textOf = (error) => (typeof error === 'string' ? error : error?.message ?? String(error))

export const isUnchosenFile = (error) => textOf(error).includes(UNCHOSEN_FILE)
export const isUnchosenFolder = (error) => textOf(error).includes(UNCHOSEN_FOLDER)
