// What the canvas gives its top-level node wrappers to learn whether they lie
// outside the view: { observe(element, id), unobserve(element), isOutOfView(id),
// presumeFar(node), mountSoon(job) }: `presumeFar` marks a node that lies
// outside as it is drawn; `mountSoon` runs a mount, a share of them per turn.
// Nested wrappers get null: they are hidden with their parent.
export const NODES_OUT_OF_VIEW = Symbol('nodes out of view')
// How far outside what the view shows a node still counts as in view.
export const NEAR_VIEW_PX = 300
