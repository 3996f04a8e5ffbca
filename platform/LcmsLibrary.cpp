// SPDX-License-Identifier: Apache-2.0
// The colour management library is loaded the first time a picture's ICC
// profile is applied, not with the program: most pages carry none, and every
// start of kestrel and the viewer would otherwise pay for its loading and
// relocation (some 300 symbol look-ups). The functions below stand in for the
// library's own, with its declarations; each forwards to the library's
// function of the same name. Where the library cannot be loaded no profile
// opens, and pictures keep the colours of their own colour space.
#include <lcms2.h>

#include "platform/OnDemandLibrary.h"

namespace {

void* LcmsSymbol(const char* name) {
  return OnDemandSymbol({"liblcms2.so.2", "liblcms2.so"}, name, "ICC colour profiles of pictures are not used");
}

}  // namespace

#define VELOMIRA_LCMS_FORWARD(...) VELOMIRA_ON_DEMAND_FORWARD(LcmsSymbol, __VA_ARGS__)

extern "C" {

void cmsSetLogErrorHandler(cmsLogErrorHandlerFunction Fn) { VELOMIRA_LCMS_FORWARD(cmsSetLogErrorHandler, Fn); }
cmsHPROFILE cmsOpenProfileFromMem(const void* MemPtr, cmsUInt32Number dwSize) {
  VELOMIRA_LCMS_FORWARD(cmsOpenProfileFromMem, MemPtr, dwSize);
}
cmsBool cmsCloseProfile(cmsHPROFILE hProfile) { VELOMIRA_LCMS_FORWARD(cmsCloseProfile, hProfile); }
cmsColorSpaceSignature cmsGetColorSpace(cmsHPROFILE hProfile) { VELOMIRA_LCMS_FORWARD(cmsGetColorSpace, hProfile); }
cmsHPROFILE cmsCreate_sRGBProfile(void) { VELOMIRA_LCMS_FORWARD(cmsCreate_sRGBProfile); }
cmsHTRANSFORM cmsCreateTransform(cmsHPROFILE Input, cmsUInt32Number InputFormat, cmsHPROFILE Output,
                                 cmsUInt32Number OutputFormat, cmsUInt32Number Intent, cmsUInt32Number dwFlags) {
  VELOMIRA_LCMS_FORWARD(cmsCreateTransform, Input, InputFormat, Output, OutputFormat, Intent, dwFlags);
}
void cmsDeleteTransform(cmsHTRANSFORM hTransform) { VELOMIRA_LCMS_FORWARD(cmsDeleteTransform, hTransform); }
void cmsDoTransform(cmsHTRANSFORM Transform, const void* InputBuffer, void* OutputBuffer, cmsUInt32Number Size) {
  VELOMIRA_LCMS_FORWARD(cmsDoTransform, Transform, InputBuffer, OutputBuffer, Size);
}

}  // extern "C"
