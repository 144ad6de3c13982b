#include "lib.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

#include "common/log.h"
#include "config/app_config.h"
#include "host/app_host.h"
#include "host/bridge.h"
#include "host/plugin_commands.h"

namespace orvane {
namespace {

constexpr size_t kContextThreadStack = 8 * 1024 * 1024;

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
        std::exit(101);
    }
    pthread_join(thread, nullptr);
    if (!result) {
        std::cerr << "the generated context failed during its creation" << std::endl;
        std::exit(101);
    }
    return std::move(*result);
}

}  // namespace

// Commands may still be running when the window closes (a build, an open dialog): the process
// ends without destroying what they use, the context above all.
void run() {
    static const GeneratedContext& context = *new GeneratedContext(build_context_on_own_thread());
    host::use_plugin_context(context);
    const int code = host::run_host(context, host::bridge_hooks());
    log::flush_before_exit();
    std::_Exit(code);
}

}  // namespace orvane
