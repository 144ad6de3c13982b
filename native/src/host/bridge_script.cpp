#include "host/bridge_script.h"

#include <nlohmann/json.hpp>

namespace orvane::host {
namespace {

// Both scripts name the document events they talk through.
constexpr std::string_view kRequestEvent = "orvane-bridge-request";
constexpr std::string_view kAnswerEvent = "orvane-bridge-answer";
constexpr std::string_view kTextEvent = "orvane-bridge-text";

// A request's detail is "<id>,<length>,<call JSON>" for each call, one after another; an answer's
// "<id>,<reply text>": plain texts cross between script worlds unchanged. A call that names a
// member of its arguments in `textMember` leaves that member out of its JSON and marks its id with
// "+"; the member's text crosses before the request, in an event of its own, as it stands, and
// the bridge world posts the two texts side by side. The host reads the call as its JSON, a line
// break and the text: a large text is neither escaped by the page nor parsed by the host, and no
// script copies it into one joined text (a copy of a large text costs the page more than posting
// it does).
constexpr std::string_view kPageScript = R"JS((() => {
  if (window.__ORVANE_INTERNALS__) return;
  const callbacks = new Map();
  const pending = new Map();
  let nextId = 1;
  // Calls made in one turn of the page's script cross to the bridge world in one event.
  let queued = null;
  // the texts of the queued calls that carry one, in the calls' order
  let texts = [];
  const send = () => {
    const calls = queued.join('');
    const sent = texts;
    queued = null;
    texts = [];
    for (const text of sent) document.dispatchEvent(new CustomEvent(__TEXT__, { detail: text }));
    document.dispatchEvent(new CustomEvent(__REQUEST__, { detail: calls }));
  };
  // UTF-8 holds no lone half of a pair, and the host refuses the escape JSON.stringify writes for
  // one: each such half crosses as U+FFFD, as any UTF-8 encoder writes it. Only a lone half, or a
  // backslash before "ud" in a text, puts a "\ud" in the JSON, so the common call is written once.
  const wellFormed = (key, value) => {
    if (typeof value === 'string') return value.toWellFormed();
    if (value === null || typeof value !== 'object' || Array.isArray(value)) return value;
    const keys = Object.keys(value);
    return keys.every((k) => k.isWellFormed()) ? value
      : Object.fromEntries(keys.map((k) => [k.toWellFormed(), value[k]]));
  };
  const json = (value) => {
    const text = JSON.stringify(value);
    return text.includes('\\ud') ? JSON.stringify(value, wellFormed) : text;
  };
  const isBytes = (v) => v instanceof ArrayBuffer || ArrayBuffer.isView(v);
  const asBytes = (v) => Array.from(v instanceof ArrayBuffer ? new Uint8Array(v)
    : new Uint8Array(v.buffer, v.byteOffset, v.byteLength));
  document.addEventListener(__ANSWER__, (event) => {
    const text = event.detail;
    if (typeof text !== 'string') return;
    const comma = text.indexOf(',');
    const id = Number(text.slice(0, comma));
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    const value = JSON.parse(text.slice(comma + 2));
    (text[comma + 1] === 'o' ? call.resolve : call.reject)(value);
  });
  const internals = {
    // `textMember` names a member of `args` whose text crosses beside the call's JSON, unescaped.
    invoke(cmd, args = {}, textMember) {
      return new Promise((resolve, reject) => {
        const id = nextId++;
        const bytes = isBytes(args);
        let call;
        const text = bytes || textMember === undefined ? undefined : args[textMember];
        const withText = typeof text === 'string';
        try {
          if (withText) {
            const { [textMember]: _, ...rest } = args;
            call = json({ cmd, bytes, textMember, payload: rest });
          } else {
            call = json({ cmd, bytes, payload: bytes ? asBytes(args) : args });
          }
        } catch (e) {
          reject(e);
          return;
        }
        pending.set(id, { resolve, reject });
        if (queued === null) {
          queued = [];
          queueMicrotask(send);
        }
        if (withText) texts.push(text.toWellFormed());
        queued.push(id + (withText ? '+' : '') + ',' + call.length + ',' + call);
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
    __emit(id, event) {
      const entry = callbacks.get(id);
      if (!entry) return;
      if (entry.once) callbacks.delete(id);
      entry.fn(event);
    }
  };
  Object.defineProperty(window, '__ORVANE_INTERNALS__', { value: Object.freeze(internals) });
})();)JS";

// A call the host dropped gets no reply text; it stays unsettled, as a dropped call does.
constexpr std::string_view kBridgeWorldScript = R"JS((() => {
  const channel = window.webkit.messageHandlers[__CHANNEL__];
  const head = '{"key":' + JSON.stringify(__INVOKE_KEY__) + ',';
  const answer = (id, reply) => {
    if (typeof reply === 'string') document.dispatchEvent(new CustomEvent(__ANSWER__, { detail: id + ',' + reply }));
  };
  // The host answers in the reply's message form: a text that begins 'o' or 'e' and a JSON value.
  // Anything else is the engine's own failure.
  const replyIn = (error) => {
    const text = typeof error === 'string' ? error : error?.message;
    return typeof text === 'string' && /^[oe][[{"\-0-9tfn]/.test(text) ? text : undefined;
  };
  // The last texts that came before a request are its calls' own, one for each call marked to
  // carry one, in order (a text some script sent alone before them is no call's); a marked call
  // left without one goes as its JSON alone, a call that lacks its member.
  let texts = [];
  document.addEventListener(__TEXT__, (event) => {
    if (typeof event.detail === 'string') texts.push(event.detail);
  });
  const post = (id, call, text) => {
    channel.postMessage(text === undefined ? head + call.slice(1) : [head + call.slice(1), text])
      .then((reply) => answer(id, reply), (error) => answer(id, replyIn(error) ?? 'e' + JSON.stringify(String(error))));
  };
  document.addEventListener(__REQUEST__, (event) => {
    const text = event.detail;
    const carried = texts;
    texts = [];
    if (typeof text !== 'string') return;
    const calls = [];
    for (let at = 0; at < text.length;) {
      const idEnd = text.indexOf(',', at);
      const lengthEnd = text.indexOf(',', idEnd + 1);
      if (idEnd < 0 || lengthEnd < 0) break;
      const end = lengthEnd + 1 + Number(text.slice(idEnd + 1, lengthEnd));
      const withText = text[idEnd - 1] === '+';
      calls.push({ id: text.slice(at, withText ? idEnd - 1 : idEnd), call: text.slice(lengthEnd + 1, end), withText });
      at = end;
    }
    let next = carried.length - calls.filter((c) => c.withText).length;
    for (const { id, call, withText } of calls) post(id, call, withText ? carried[next++] : undefined);
  });
})();)JS";

void replace(std::string& text, std::string_view marker, std::string_view value) {
    const std::string quoted = nlohmann::json(std::string(value)).dump();
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + quoted.size()))
        text.replace(at, marker.size(), quoted);
}

std::string with_events(std::string_view source) {
    std::string script(source);
    replace(script, "__REQUEST__", kRequestEvent);
    replace(script, "__ANSWER__", kAnswerEvent);
    replace(script, "__TEXT__", kTextEvent);
    return script;
}

}  // namespace

std::string page_script() { return with_events(kPageScript); }

std::string bridge_world_script(std::string_view invoke_key) {
    std::string script = with_events(kBridgeWorldScript);
    replace(script, "__INVOKE_KEY__", invoke_key);
    replace(script, "__CHANNEL__", kBridgeChannel);
    return script;
}

std::string reply_text(bool ok, std::string_view json_text) {
    std::string text(1, ok ? 'o' : 'e');
    text.append(json_text);
    return text;
}

}  // namespace orvane::host
