// The JBIG2 stage of the image decoder. Its codec is not wired in yet: an
// image with this filter leaves no picture (nothing is drawn, the page goes
// on, and the image is not a failure).
#include "images/OrvantaPDFLibraryImageDecoder.h"

void TPDFImageDecoder::DecodeJBIG2ToBitmap(TPDFIndRef*) {}

void TPDFImageDecoder::DecodeJBIG2ToImage(TPDFIndRef*) {}
