#include "ipc/dispatch.h"

#include <thread>

#include "ipc/command_table.h"
#include "ipc/worker_pool.h"

namespace orvane::ipc {

bool invoke_handler(Call&& call) {
    const CommandRow* row = find_command(call.name);
    if (row == nullptr) return false;
    auto task = [row, call = std::move(call)] {
        Answer answer = Answer::failure("");
        try {
            answer = row->run(call);
        } catch (const std::exception& e) {
            answer = Answer::failure(e.what());
        }
        call.respond(std::move(answer));
    };
    switch (row->lane) {
        case Lane::quick: task(); break;
        case Lane::blocking: WorkerPool::blocking().submit(std::move(task)); break;
        case Lane::own_thread: std::thread(std::move(task)).detach(); break;
    }
    return true;
}

}  // namespace orvane::ipc
