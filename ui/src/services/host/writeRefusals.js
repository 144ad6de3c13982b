// The host's words when it writes nothing: the page named a place to write
// that the user did not choose in one of the program's dialogs, or a save
// would replace a file that another program window or another program
// changed since this window last read or wrote it.
const UNCHOSEN_FILE = '拒绝写入未在文件对话框中选择的位置'
const UNCHOSEN_FOLDER = '拒绝写入未在文件夹对话框中选择的位置'
const CHANGED_ON_DISK = '已被其他窗口或程序改动，这次保存没有写入'

const textOf = (error) => (typeof error === 'string' ? error : error?.message ?? String(error))

export const isUnchosenFile = (error) => textOf(error).includes(UNCHOSEN_FILE)
export const isUnchosenFolder = (error) => textOf(error).includes(UNCHOSEN_FOLDER)
export const isChangedOnDisk = (error) => textOf(error).includes(CHANGED_ON_DISK)
