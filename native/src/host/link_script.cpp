/*
 * Injects a click listener into the top frame only, so links inside embedded frames are left to
 * the navigation rules.
 */
#include "host/link_script.h"

#include <webkit2/webkit2.h>

namespace orvane::host {
namespace {

// The listener runs in the capture phase, ahead of handlers on the link itself. The default is
// cancelled before the bridge is looked up, so without a bridge the click does nothing.
constexpr const char* kLinkScript = R"JS((() => {
  document.addEventListener('click', (event) => {
    const link = event.target instanceof Element ? event.target.closest('a') : null;
    if (!link || link.target !== '_blank' || !/^(https?:\/\/|mailto:|tel:)/.test(link.href)) return;
    event.preventDefault();
    const bridge = window.__ORVANE_INTERNALS__;
    if (!bridge) return;
    bridge.invoke('plugin:shell|open', { path: link.href }).catch((error) => console.warn('[Shell]', error));
  }, true);
})();)JS";

}  // namespace

void add_link_script(WebKitUserContentManager* content) {
    WebKitUserScript* script = webkit_user_script_new(kLinkScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

}  // namespace orvane::host
