#pragma once

#include <filesystem>

typedef struct _WebKitSettings WebKitSettings;

namespace orvane::host {

// Whether the web view's drawing would run on an emulated GPU: no GPU render
// node in `dri_folder`, or Mesa told to draw in software (`always_software`,
// LIBGL_ALWAYS_SOFTWARE's value, null when unset).
bool gpu_is_emulated(const std::filesystem::path& dri_folder, const char* always_software);

// The view's hardware acceleration for this machine: off where the GPU is
// emulated. There the engine's GPU painting compiles shaders with the
// processor for every new kind of content it draws (tens of seconds of a
// core after start and again when a dialog shows something new) and
// composites on it as well, while the processor's own painting costs a
// fraction of that and nothing once the page stands still.
void apply_paint_policy(WebKitSettings* settings);

}  // namespace orvane::host
