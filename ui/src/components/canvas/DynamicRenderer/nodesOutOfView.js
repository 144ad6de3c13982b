// What the canvas gives its top-level node wrappers to learn whether they lie
// outside the view: { observe(element, id), unobserve(element), isOutOfView(id) }.
// Nested wrappers get null: they are hidden with their parent.
export const NODES_OUT_OF_VIEW = Symbol('nodes out of view')
