// SPDX-License-Identifier: Apache-2.0
// The JPEG 2000 library is loaded the first time a JPEG 2000 picture is read
// or written, not with the program: few pages hold one, and every start of
// kestrel and the viewer would otherwise map and relocate it. The functions
// below stand in for the library's own, with its declarations; each forwards
// to the library's function of the same name. Where the library cannot be
// loaded no codec is made, so no such picture decodes or is written.
#include <openjpeg.h>

#include "platform/OnDemandLibrary.h"

namespace {

void* OpenJpegSymbol(const char* name) {
  // The versioned name is tried first; the unversioned one only when that fails to load.
  return OnDemandSymbol({"libopenjp2.so.7", "libopenjp2.so"}, name, "JPEG 2000 pictures cannot be read or written");
}

}  // namespace

// Each expansion declares a function-local static pointer, so the lookup runs on the first call
// only, is initialised once even across threads, and keeps a null result as well.
#define VELOMIRA_OPJ_FORWARD(...) VELOMIRA_ON_DEMAND_FORWARD(OpenJpegSymbol, __VA_ARGS__)

extern "C" {

OPJ_BOOL OPJ_CALLCONV opj_codec_set_threads(opj_codec_t* p_codec, int num_threads) {
  VELOMIRA_OPJ_FORWARD(opj_codec_set_threads, p_codec, num_threads);
}
// Null when the library is missing, so no encoder is made.
opj_codec_t* OPJ_CALLCONV opj_create_compress(OPJ_CODEC_FORMAT format) {
  VELOMIRA_OPJ_FORWARD(opj_create_compress, format);
}
// Likewise null when the library is missing, so no decoder is made.
opj_codec_t* OPJ_CALLCONV opj_create_decompress(OPJ_CODEC_FORMAT format) {
  VELOMIRA_OPJ_FORWARD(opj_create_decompress, format);
}
// The arguments pass through unchanged; the pointer's type comes from openjpeg.h's declaration of
// this same name, which these definitions give a body.
OPJ_BOOL OPJ_CALLCONV opj_decode(opj_codec_t* p_decompressor, opj_stream_t* p_stream, opj_image_t* p_image) {
  VELOMIRA_OPJ_FORWARD(opj_decode, p_decompressor, p_stream, p_image);
}
// decltype of the call on these arguments yields OPJ_BOOL, the type whose value-initialised result
// comes back when the function is missing.
OPJ_BOOL OPJ_CALLCONV opj_decode_tile_data(opj_codec_t* p_codec, OPJ_UINT32 p_tile_index, OPJ_BYTE* p_data,
                                           OPJ_UINT32 p_data_size, opj_stream_t* p_stream) {
  VELOMIRA_OPJ_FORWARD(opj_decode_tile_data, p_codec, p_tile_index, p_data, p_data_size, p_stream);
}
OPJ_BOOL OPJ_CALLCONV opj_decoder_set_strict_mode(opj_codec_t* p_codec, OPJ_BOOL strict) {
  VELOMIRA_OPJ_FORWARD(opj_decoder_set_strict_mode, p_codec, strict);
}
void OPJ_CALLCONV opj_destroy_codec(opj_codec_t* p_codec) { VELOMIRA_OPJ_FORWARD(opj_destroy_codec, p_codec); }
OPJ_BOOL OPJ_CALLCONV opj_set_decoded_components(opj_codec_t* p_codec, OPJ_UINT32 numcomps,
                                                 const OPJ_UINT32* comps_indices, OPJ_BOOL apply_color_transforms) {
  VELOMIRA_OPJ_FORWARD(opj_set_decoded_components, p_codec, numcomps, comps_indices, apply_color_transforms);
}
OPJ_BOOL OPJ_CALLCONV opj_encode(opj_codec_t* p_codec, opj_stream_t* p_stream) {
  VELOMIRA_OPJ_FORWARD(opj_encode, p_codec, p_stream);
}
OPJ_BOOL OPJ_CALLCONV opj_end_compress(opj_codec_t* p_codec, opj_stream_t* p_stream) {
  VELOMIRA_OPJ_FORWARD(opj_end_compress, p_codec, p_stream);
}
OPJ_BOOL OPJ_CALLCONV opj_end_decompress(opj_codec_t* p_codec, opj_stream_t* p_stream) {
  VELOMIRA_OPJ_FORWARD(opj_end_decompress, p_codec, p_stream);
}
// A null image when missing, the same value-initialised result as the codec constructors give.
opj_image_t* OPJ_CALLCONV opj_image_create(OPJ_UINT32 numcmpts, opj_image_cmptparm_t* cmptparms, OPJ_COLOR_SPACE clrspc) {
  VELOMIRA_OPJ_FORWARD(opj_image_create, numcmpts, cmptparms, clrspc);
}
// Frees through the library's own function, so memory the library handed out goes back to it.
void OPJ_CALLCONV opj_image_data_free(void* ptr) { VELOMIRA_OPJ_FORWARD(opj_image_data_free, ptr); }
void OPJ_CALLCONV opj_image_destroy(opj_image_t* image) { VELOMIRA_OPJ_FORWARD(opj_image_destroy, image); }
// p_image is an out-parameter the library fills; when missing, nothing is written to it and false
// comes back.
OPJ_BOOL OPJ_CALLCONV opj_read_header(opj_stream_t* p_stream, opj_codec_t* p_codec, opj_image_t** p_image) {
  VELOMIRA_OPJ_FORWARD(opj_read_header, p_stream, p_codec, p_image);
}
// The out-parameters are left untouched when the library is missing, since only false is returned.
OPJ_BOOL OPJ_CALLCONV opj_read_tile_header(opj_codec_t* p_codec, opj_stream_t* p_stream, OPJ_UINT32* p_tile_index,
                                           OPJ_UINT32* p_data_size, OPJ_INT32* p_tile_x0, OPJ_INT32* p_tile_y0,
                                           OPJ_INT32* p_tile_x1, OPJ_INT32* p_tile_y1, OPJ_UINT32* p_nb_comps,
                                           OPJ_BOOL* p_should_go_on) {
  VELOMIRA_OPJ_FORWARD(opj_read_tile_header, p_codec, p_stream, p_tile_index, p_data_size, p_tile_x0, p_tile_y0,
                       p_tile_x1, p_tile_y1, p_nb_comps, p_should_go_on);
}
// The default-parameter setters return nothing, so a missing library leaves the structure as the
// caller had it.
void OPJ_CALLCONV opj_set_default_decoder_parameters(opj_dparameters_t* parameters) {
  VELOMIRA_OPJ_FORWARD(opj_set_default_decoder_parameters, parameters);
}
void OPJ_CALLCONV opj_set_default_encoder_parameters(opj_cparameters_t* parameters) {
  VELOMIRA_OPJ_FORWARD(opj_set_default_encoder_parameters, parameters);
}
OPJ_BOOL OPJ_CALLCONV opj_set_error_handler(opj_codec_t* p_codec, opj_msg_callback p_callback, void* p_user_data) {
  VELOMIRA_OPJ_FORWARD(opj_set_error_handler, p_codec, p_callback, p_user_data);
}
OPJ_BOOL OPJ_CALLCONV opj_set_info_handler(opj_codec_t* p_codec, opj_msg_callback p_callback, void* p_user_data) {
  VELOMIRA_OPJ_FORWARD(opj_set_info_handler, p_codec, p_callback, p_user_data);
}
OPJ_BOOL OPJ_CALLCONV opj_set_warning_handler(opj_codec_t* p_codec, opj_msg_callback p_callback, void* p_user_data) {
  VELOMIRA_OPJ_FORWARD(opj_set_warning_handler, p_codec, p_callback, p_user_data);
}
OPJ_BOOL OPJ_CALLCONV opj_setup_decoder(opj_codec_t* p_codec, opj_dparameters_t* parameters) {
  VELOMIRA_OPJ_FORWARD(opj_setup_decoder, p_codec, parameters);
}
OPJ_BOOL OPJ_CALLCONV opj_setup_encoder(opj_codec_t* p_codec, opj_cparameters_t* parameters, opj_image_t* image) {
  VELOMIRA_OPJ_FORWARD(opj_setup_encoder, p_codec, parameters, image);
}
OPJ_BOOL OPJ_CALLCONV opj_start_compress(opj_codec_t* p_codec, opj_image_t* p_image, opj_stream_t* p_stream) {
  VELOMIRA_OPJ_FORWARD(opj_start_compress, p_codec, p_image, p_stream);
}
// A null stream when missing, like the codec and image constructors.
opj_stream_t* OPJ_CALLCONV opj_stream_create(OPJ_SIZE_T p_buffer_size, OPJ_BOOL p_is_input) {
  VELOMIRA_OPJ_FORWARD(opj_stream_create, p_buffer_size, p_is_input);
}
// Destroying does nothing when the library is missing.
void OPJ_CALLCONV opj_stream_destroy(opj_stream_t* p_stream) { VELOMIRA_OPJ_FORWARD(opj_stream_destroy, p_stream); }
void OPJ_CALLCONV opj_stream_set_read_function(opj_stream_t* p_stream, opj_stream_read_fn p_function) {
  VELOMIRA_OPJ_FORWARD(opj_stream_set_read_function, p_stream, p_function);
}
void OPJ_CALLCONV opj_stream_set_seek_function(opj_stream_t* p_stream, opj_stream_seek_fn p_function) {
  VELOMIRA_OPJ_FORWARD(opj_stream_set_seek_function, p_stream, p_function);
}
void OPJ_CALLCONV opj_stream_set_skip_function(opj_stream_t* p_stream, opj_stream_skip_fn p_function) {
  VELOMIRA_OPJ_FORWARD(opj_stream_set_skip_function, p_stream, p_function);
}
// The free function given is handed to the library, which decides when to call it.
void OPJ_CALLCONV opj_stream_set_user_data(opj_stream_t* p_stream, void* p_data, opj_stream_free_user_data_fn p_function) {
  VELOMIRA_OPJ_FORWARD(opj_stream_set_user_data, p_stream, p_data, p_function);
}
void OPJ_CALLCONV opj_stream_set_user_data_length(opj_stream_t* p_stream, OPJ_UINT64 data_length) {
  VELOMIRA_OPJ_FORWARD(opj_stream_set_user_data_length, p_stream, data_length);
}
void OPJ_CALLCONV opj_stream_set_write_function(opj_stream_t* p_stream, opj_stream_write_fn p_function) {
  VELOMIRA_OPJ_FORWARD(opj_stream_set_write_function, p_stream, p_function);
}

}  // extern "C"
