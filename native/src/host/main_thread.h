#pragma once

#include <functional>

namespace orvane::host {

// The one place where work hops onto the GTK main thread. Tasks posted from
// any thread run there in FIFO order, many in one turn of the loop. False
// when the queue is closed and the task will never run.
bool post_to_main(std::function<void()> task);

// Called once the main loop has ended: tasks still queued or posted later never run, so no
// reply or event reaches a view that is gone.
void close_main_queue();

// `callback` runs once, on the thread that closes the queue, as it closes (at once when it is
// closed already): for what waits on a task that will now never run.
void when_main_queue_closes(std::function<void()> callback);

}  // namespace orvane::host
