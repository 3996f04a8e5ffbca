// The JPX (JPEG 2000) stage of the image decoder. Its codec is not wired in yet: an
// image with this filter leaves no picture (nothing is drawn, the page goes
// on, and the image is not a failure).
#include "images/OrvantaPDFLibraryImageDecoder.h"

void TPDFImageDecoder::DecodeJPXToBitmap() {}

void TPDFImageDecoder::DecodeJPXToImage() {}
