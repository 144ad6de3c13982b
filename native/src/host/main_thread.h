#pragma once

#include <functional>

namespace orvane::host {

// The one place where work hops onto the GTK main thread. Tasks posted from
// any thread run there in FIFO order.
void post_to_main(std::function<void()> task);

}  // namespace orvane::host
