#pragma once

typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace orvane::host {

// The shell plug-in's page script: a click on a link that opens in a new window ("_blank", an
// http(s), mailto or tel address) asks the host to open it with "plugin:shell|open" instead.
void add_link_script(WebKitUserContentManager* content);

}  // namespace orvane::host
