#include "ipc/dispatch.h"

#include "ipc/command_table.h"
#include "ipc/worker_pool.h"

namespace orvane::ipc {

bool invoke_handler(Call&& call) {
    const CommandRow* row = find_command(call.name);
    if (row == nullptr) return false;
    WorkerPool::shared().submit([row, call = std::move(call)] {
        Answer answer = Answer::failure("");
        try {
            answer = row->run(call);
        } catch (const std::exception& e) {
            answer = Answer::failure(e.what());
        }
        call.respond(std::move(answer));
    });
    return true;
}

}  // namespace orvane::ipc
