// The name field of the dialog and loading editors: an empty name falls back to the node id.
export const NAME_PLACEHOLDER = '用于外部交互识别，留空则使用组件ID'
export const NAME_HINT = '设置组件名称后，外部系统可通过此名称访问组件'
