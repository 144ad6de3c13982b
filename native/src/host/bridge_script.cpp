#include "host/bridge_script.h"

#include <nlohmann/json.hpp>

namespace orvane::host {
namespace {

constexpr std::string_view kScript = R"JS((() => {
  if (window.__ORVANE_INTERNALS__) return;
  const key = __INVOKE_KEY__;
  const channel = window.webkit.messageHandlers[__CHANNEL__];
  const callbacks = new Map();
  const pending = new Map();
  let nextId = 1;
  const isBytes = (v) => v instanceof ArrayBuffer || ArrayBuffer.isView(v);
  const asBytes = (v) => Array.from(v instanceof ArrayBuffer ? new Uint8Array(v)
    : new Uint8Array(v.buffer, v.byteOffset, v.byteLength));
  const internals = {
    invoke(cmd, args = {}) {
      return new Promise((resolve, reject) => {
        const id = nextId++;
        pending.set(id, { resolve, reject });
        const bytes = isBytes(args);
        try {
          channel.postMessage(JSON.stringify({ key, id, cmd, bytes, payload: bytes ? asBytes(args) : args }));
        } catch (e) {
          pending.delete(id);
          reject(e);
        }
      });
    },
    transformCallback(fn, once = false) {
      const id = nextId++;
      callbacks.set(id, { fn, once });
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
    __settle(id, ok, value) {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      (ok ? call.resolve : call.reject)(value);
    },
    __emit(id, event) {
      const entry = callbacks.get(id);
      if (!entry) return;
      if (entry.once) callbacks.delete(id);
      entry.fn(event);
    }
  };
  Object.defineProperty(window, '__ORVANE_INTERNALS__', { value: Object.freeze(internals) });
})();)JS";

void replace(std::string& text, std::string_view marker, const std::string& value) {
    text.replace(text.find(marker), marker.size(), value);
}

}  // namespace

std::string bridge_script(std::string_view invoke_key) {
    std::string script(kScript);
    replace(script, "__INVOKE_KEY__", nlohmann::json(std::string(invoke_key)).dump());
    replace(script, "__CHANNEL__", nlohmann::json(std::string(kBridgeChannel)).dump());
    return script;
}

std::string settle_script(long long call_id, bool ok, std::string_view value_json) {
    return "window.__ORVANE_INTERNALS__&&window.__ORVANE_INTERNALS__.__settle(" + std::to_string(call_id) + "," +
           (ok ? "true" : "false") + "," + std::string(value_json) + ")";
}

std::string event_script(unsigned handler_id, std::string_view event_json) {
    return "window.__ORVANE_INTERNALS__&&window.__ORVANE_INTERNALS__.__emit(" + std::to_string(handler_id) + "," +
           std::string(event_json) + ")";
}

}  // namespace orvane::host
