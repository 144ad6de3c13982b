import { afterAll } from 'vitest'

// The design store announces history steps 10 ms late; a file that ends
// sooner would have them fire after its document is gone.
afterAll(() => new Promise((resolve) => setTimeout(resolve, 20)))
