// SPDX-License-Identifier: Apache-2.0
/* The drawing target handed to the external renderer library where a
   device context would go: pixel memory of ours that the library draws onto
   when the page is finished. Plain C, as the library sees it. */
#ifndef VRN_OVPR_TARGET_H
#define VRN_OVPR_TARGET_H

#include <stdint.h>

typedef struct TExternalRendererTarget {
  uint8_t* Pixels;       /* top row first */
  int32_t Width, Height; /* in pixels */
  int32_t Stride;        /* bytes from one row to the next */
  int32_t BitsPerPixel;  /* 24 (blue, green, red) or 32 (blue, green, red, unused) */
} TExternalRendererTarget;

#endif
