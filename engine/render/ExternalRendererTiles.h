// SPDX-License-Identifier: Apache-2.0
// The external renderer library's entries that draw a tiling pattern's cell
// into a tile of its own (on every device that draws through it). The back
// end that binds the library fills them, with the exchange of the painter's
// renderer handle; while any of them is empty no tile is made.
#pragma once

#include <cstdint>
#include <functional>

struct TExternalRendererTiles {
  void* (*OvpR_renderer_tile_create)(int32_t width, int32_t height) = nullptr;
  void (*OvpR_renderer_tile_copy_buffer)(void* r, uint8_t* buffer) = nullptr;
  void (*OvpR_renderer_destroy)(void* r) = nullptr;
  // The painter's renderer handle, read and replaced.
  std::function<void*()> GetPainterHandle;
  std::function<void(void*)> SetPainterHandle;

  bool Bound() const {
    return OvpR_renderer_tile_create && OvpR_renderer_tile_copy_buffer && OvpR_renderer_destroy &&
           GetPainterHandle && SetPainterHandle;
  }
};
