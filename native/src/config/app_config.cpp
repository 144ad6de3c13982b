/*
 * Fills in the program's configuration from literals, with a single window, and joins it to the
 * embedded icon and assets and to the access control built for that window.
 */
#include "config/app_config.h"

#include "config/embedded.h"
#include "config/shell_scope_entries.h"
#include "paths/temp_root.h"

namespace orvane {

GeneratedContext create_generated_context() {
    AppConfig config;
    config.product_name = "Orvane";
    config.version = "1.0.0";
    config.identifier = "com.orvane.app";

    WindowConfig main;
    // The access table grants its commands to the window label "main"; with another label here,
    // those grants would no longer fit.
    main.label = "main";
    main.url = "index.html";
    main.title = "Orvane - 桌面端UI生成工具";
    main.width = 1050.0;
    main.height = 800.0;
    main.min_width = 800.0;
    main.min_height = 600.0;
    main.center = true;
    main.decorations = false;
    main.drag_drop_enabled = false;
    main.accept_first_mouse = true;
    config.windows.push_back(main);

    config.security = SecurityConfig{};
    config.build = BuildConfig{"http://localhost:5173/", "../dist"};
    config.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                           "icons/icon.ico"};
    config.plugins = {{"shell", R"({"open":true})"}, {"fs", R"({"requireLiteralLeadingDot":false})"}};

    PackageInfo package{"Orvane", {1, 0, 0}, "Orvane developers", "Orvane - 桌面端UI生成工具", "orvane"};
    // The icon and the assets are referenced, not copied, so both must outlive the context. The
    // script path given to the access control lies under the private temp root.
    return GeneratedContext{std::move(config), std::move(package), kDefaultWindowIconRgba, &kEmbeddedAssets,
                            acl::build_access_control(paths::private_temp_root_path() / acl::kLinuxDebugScript)};
}

}  // namespace orvane
