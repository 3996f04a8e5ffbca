// SPDX-License-Identifier: Apache-2.0
// Sources drawn onto a vector surface (SVG, PDF) that the surface writes
// only when it is finished: recorded tiling cells and the layers of
// knockout groups. They are kept on the output surface until it is
// finished and let go, and then let go whole.
#pragma once

#include <memory>

typedef struct _cairo_surface cairo_surface_t;

// Keeps source (a reference of its own, or a copy of the shared pointer)
// until output is finished and let go: it is then released with
// ReleaseWrittenSource. False (and nothing kept) when output cannot hold it;
// the source must not be drawn then.
bool KeepUntilOutputFinished(cairo_surface_t* output, cairo_surface_t* source);
bool KeepUntilOutputFinished(cairo_surface_t* output, const std::shared_ptr<cairo_surface_t>& source);

// Lets go of the program's last reference to a source. A finished SVG
// surface of cairo 1.16 leaves one reference that it took on every
// recording surface it wrote as a pattern, and never drops it: once our
// last reference goes (after the surface that wrote the source was
// finished, or when it never drew it) nothing else holds one, and those go
// too. With a cairo that drops its own, there are none to drop.
void ReleaseWrittenSource(cairo_surface_t* source);
