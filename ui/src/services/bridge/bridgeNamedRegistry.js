// Entries by id and by name, where several ids may hold one name (two windows
// with the preset title bar name, pages that share names): a name answers the
// last live holder registered under it; when that one goes the name passes
// back to the one before it, and when none is left the name leads nowhere.
// Each id holds one name at a time.
import { hasText } from './bridgeComponentAccess.js'

export class NamedRegistry {
  constructor() {
    this.byId = new Map()
    this.byName = new Map()
    this._nameById = new Map()
    // the ids holding each name, in registration order
    this._holders = new Map()
  }

  // Enters `entry` under the id, and under the name when it has one; the
  // id's earlier name is let go of. Answers a name nobody holds any more.
  set(id, name, entry) {
    const freed = this.releaseName(id)
    this.byId.set(id, entry)
    if (!hasText(name)) return freed
    const holders = this._holders.get(name) ?? new Set()
    holders.add(id)
    this._holders.set(name, holders)
    this.byName.set(name, entry)
    this._nameById.set(id, name)
    return freed === name ? undefined : freed
  }

  // The id no longer leads anyone to its name; the entry under the id stays.
  // Answers the name when nobody holds it any more.
  releaseName(id) {
    const name = this._nameById.get(id)
    if (name === undefined) return undefined
    this._nameById.delete(id)
    const holders = this._holders.get(name)
    holders.delete(id)
    const heir = [...holders].at(-1)
    if (heir !== undefined) {
      this.byName.set(name, this.byId.get(heir))
      return undefined
    }
    this._holders.delete(name)
    this.byName.delete(name)
    return name
  }

  delete(id) {
    const freed = this.releaseName(id)
    this.byId.delete(id)
    return freed
  }

  nameOf(id) {
    return this._nameById.get(id)
  }
}
