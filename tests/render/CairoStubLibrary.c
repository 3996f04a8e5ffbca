// SPDX-License-Identifier: Apache-2.0
/* A stand-in for a cairo build that the back end must refuse: it exports the
   names the back end binds, either without cairo_surface_flush
   (VRN_STUB_MISSING) or claiming version 1.8 (VRN_STUB_OLD). Nothing in it is
   ever called but cairo_version. */
#define STUB(name) \
  void name(void) {}
int cairo_version(void) {
#ifdef VRN_STUB_OLD
  return 10800;
#else
  return 11600;
#endif
}
#ifndef VRN_STUB_MISSING
STUB(cairo_surface_flush)
#endif
STUB(cairo_create) STUB(cairo_destroy) STUB(cairo_surface_destroy) STUB(cairo_surface_create_similar)
STUB(cairo_set_source_rgba) STUB(cairo_set_source_surface) STUB(cairo_set_operator) STUB(cairo_paint)
STUB(cairo_mask_surface) STUB(cairo_image_surface_create_for_data) STUB(cairo_move_to) STUB(cairo_line_to)
STUB(cairo_close_path) STUB(cairo_fill) STUB(cairo_new_path) STUB(cairo_stroke) STUB(cairo_curve_to)
STUB(cairo_set_line_width) STUB(cairo_set_line_cap) STUB(cairo_set_line_join) STUB(cairo_set_dash)
STUB(cairo_set_miter_limit) STUB(cairo_image_surface_create_from_png_stream) STUB(cairo_rectangle)
STUB(cairo_set_matrix) STUB(cairo_identity_matrix) STUB(cairo_transform) STUB(cairo_image_surface_get_width)
STUB(cairo_image_surface_get_height) STUB(cairo_push_group) STUB(cairo_pop_group_to_source)
STUB(cairo_paint_with_alpha) STUB(cairo_pattern_create_linear) STUB(cairo_pattern_add_color_stop_rgba)
STUB(cairo_set_source) STUB(cairo_pattern_set_matrix) STUB(cairo_pattern_set_extend) STUB(cairo_pattern_destroy)
STUB(cairo_matrix_invert) STUB(cairo_save) STUB(cairo_restore) STUB(cairo_fill_preserve) STUB(cairo_status)
STUB(cairo_clip) STUB(cairo_clip_preserve) STUB(cairo_set_fill_rule) STUB(cairo_stroke_preserve)
STUB(cairo_clip_extents) STUB(cairo_surface_status) STUB(cairo_get_source) STUB(cairo_pattern_set_filter)
STUB(cairo_pattern_create_for_surface) STUB(cairo_mask) STUB(cairo_surface_set_user_data)
STUB(cairo_surface_reference)
