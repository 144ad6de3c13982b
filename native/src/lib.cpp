#include "lib.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "commands/auto_update.h"
#include "commands/pieced_save.h"
#include "commands/update_folders.h"
#include "common/log.h"
#include "config/app_config.h"
#include "host/app_host.h"
#include "host/bridge.h"
#include "host/plugin_commands.h"
#include "paths/temp_root.h"
#include "process/child_groups.h"

namespace orvane {
namespace {

constexpr size_t kContextThreadStack = 8 * 1024 * 1024;
constexpr int kFatalExitCode = 101;

[[noreturn]] void stop_fatally() {
    std::string what = "the program stopped on a fault it could not handle";
    if (const std::exception_ptr fault = std::current_exception()) {
        try {
            std::rethrow_exception(fault);
        } catch (const std::exception& e) {
            what += ": " + std::string(e.what());
        } catch (...) {}
    }
    log::flush_before_exit();
    std::cerr << what << std::endl;
    std::_Exit(kFatalExitCode);
}

// A deep table build gets a roomy stack of its own instead of the main one.
GeneratedContext build_context_on_own_thread() {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kContextThreadStack);
    std::optional<GeneratedContext> result;
    pthread_t thread;
    const int rc = pthread_create(
        &thread, &attr,
        [](void* out) -> void* {
            pthread_setname_np(pthread_self(), "gen-context");
            try {
                static_cast<std::optional<GeneratedContext>*>(out)->emplace(create_generated_context());
            } catch (const std::exception& e) {
                std::cerr << e.what() << std::endl;
            }
            return nullptr;
        },
        &result);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(rc) << " (os error " << rc << ")"
                  << std::endl;
        std::exit(kFatalExitCode);
    }
    pthread_join(thread, nullptr);
    if (!result) {
        std::cerr << "the generated context failed during its creation" << std::endl;
        std::exit(kFatalExitCode);
    }
    return std::move(*result);
}

}  // namespace

void install_fatal_stop() { std::set_terminate(stop_fatally); }

// Commands may still be running when the window closes (a build, an open dialog): the process
// ends without destroying what they use, the context above all.
void run() {
    install_fatal_stop();
    process::start_watchdog();
    // update archives of sessions that ended without installing them
    commands::remove_abandoned_update_folders(paths::private_temp_root());
    // an install a kill cut short while it placed its files leaves the program as it was before
    if (const auto running = commands::current_executable())
        commands::recover_interrupted_installs(running->parent_path());
    static const GeneratedContext& context = *new GeneratedContext(build_context_on_own_thread());
    host::use_plugin_context(context);
    const int code = host::run_host(context, host::bridge_hooks());
    // a save cut short by the end leaves no partial file beside the project
    commands::end_pieced_saves();
    log::flush_before_exit();
    std::_Exit(code);
}

}  // namespace orvane
