/*
 * Finds the row for a call's name and runs its body on the lane the row picks: inline, on the
 * blocking pool, or on a thread of its own. The reply goes out through the call itself, from the
 * task or, when a thread lane refuses the task, from here.
 */
#include "ipc/dispatch.h"

#include <memory>

#include "ipc/command_table.h"
#include "ipc/thread_lane.h"
#include "ipc/worker_pool.h"

namespace orvane::ipc {

bool invoke_handler(Call&& call) {
    // Looked up before the move below, so an unknown name leaves `call` intact for the host to
    // answer.
    const CommandRow* row = find_command(call.name);
    if (row == nullptr) return false;
    // Shared, so that a call whose task never runs is still answered here.
    auto shared = std::make_shared<Call>(std::move(call));
    auto task = [row, shared] { shared->respond(answer_of_body([&] { return row->run(*shared); })); };
    switch (row->lane) {
        case Lane::quick:
            task();
            break;
        case Lane::blocking:
            WorkerPool::blocking().submit(std::move(task));
            break;
        case Lane::own_thread:
        case Lane::restart: {
            ThreadLane& lane = row->lane == Lane::restart ? ThreadLane::restarts() : ThreadLane::own_threads();
            if (std::optional<std::string> refused = lane.submit(std::move(task)))
                shared->respond(Answer::failure(std::move(*refused)));
            break;
        }
    }
    return true;
}

}  // namespace orvane::ipc
