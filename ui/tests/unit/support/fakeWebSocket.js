// A WebSocket stand-in driven by the test: it never touches the network.
export class FakeWebSocket {
  static CONNECTING = 0
  static OPEN = 1
  static CLOSING = 2
  static CLOSED = 3
  static instances = []

  constructor(url) {
    this.url = url
    this.readyState = FakeWebSocket.CONNECTING
    this.sent = []
    FakeWebSocket.instances.push(this)
  }

  static get last() {
    return FakeWebSocket.instances.at(-1)
  }

  static reset() {
    FakeWebSocket.instances = []
  }

  // server side
  accept() {
    this.readyState = FakeWebSocket.OPEN
    this.onopen?.({})
  }

  refuse() {
    this.onerror?.({ type: 'error' })
    this.finish(1006, '')
  }

  push(text) {
    this.onmessage?.({ data: text })
  }

  finish(code = 1000, reason = '') {
    if (this.readyState === FakeWebSocket.CLOSED) return
    this.readyState = FakeWebSocket.CLOSED
    this.onclose?.({ code, reason })
  }

  // client side
  send(text) {
    this.sent.push(text)
  }

  close() {
    this.finish(1000, '')
  }
}
