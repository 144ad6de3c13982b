#pragma once

namespace orvane {

// When the editor's web process gives back what it can. Over a long session the script engine
// keeps growing with what it compiled for the page's code and what it keeps beside it, and gives
// that back only when the process's own measure of itself passes its thresholds, which by default
// are shares of the machine's whole memory: never reached on a desktop. Thresholds of about the
// editor's own size make it give back at each check what it holds beyond its working set; the
// process is never ended for its size.
struct WebMemoryRelief {
    unsigned limit_mb;     // the size the two thresholds are shares of
    double conservative;   // past this share, caches are given back
    double strict;         // past this share, what the engine compiled and collected is given back too
    double check_seconds;  // how often the process measures itself: checks cost the process at rest
};

inline constexpr WebMemoryRelief kWebMemoryRelief{300, 0.33, 0.5, 30.0};

}  // namespace orvane
