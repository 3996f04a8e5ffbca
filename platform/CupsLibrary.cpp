// SPDX-License-Identifier: Apache-2.0
// The printing system's client library is loaded the first time printing asks
// for it, not with the program: it brings some twenty libraries of its own
// (encryption, Kerberos, service discovery) whose loading and relocation every
// start of the viewer and of kestrel would otherwise pay for. The functions
// below stand in for the library's own, with its declarations; each loads the
// library on its first call and forwards. Where the library cannot be loaded
// the calls fail the way the library reports an unreachable scheduler: no
// connection, no printers, an error status.
#include <cups/cups.h>
#include <cups/pwg.h>

#include "platform/OnDemandLibrary.h"

namespace {

void* CupsSymbol(const char* name) {
  return OnDemandSymbol({"libcups.so.2", "libcups.so"}, name, "printing is not available");
}

}  // namespace

// What a stand-in returns when the library is missing: an error for the
// library's status types, else a value-initialised result.
template <>
ipp_status_t OnDemandUnavailable<ipp_status_t>() {
  // An internal-error status means a print call made without the library never looks like a
  // success to a caller that compares against the success codes.
  return IPP_STATUS_ERROR_INTERNAL;
}
template <>
http_status_t OnDemandUnavailable<http_status_t>() {
  return HTTP_STATUS_ERROR;
}
template <>
http_uri_status_t OnDemandUnavailable<http_uri_status_t>() {
  // httpAssembleURI then reports its arguments as bad, so a caller that checks the status never
  // uses the URI buffer.
  return HTTP_URI_STATUS_BAD_ARGUMENTS;
}

#define VELOMIRA_CUPS_FORWARD(...) VELOMIRA_ON_DEMAND_FORWARD(CupsSymbol, __VA_ARGS__)

extern "C" {

http_t* httpConnect2(const char* host, int port, http_addrlist_t* addrlist, int family, http_encryption_t encryption,
                     int blocking, int msec, int* cancel) {
  // With no library, this gives no connection, and the later calls that take the http_t get
  // nothing to work with.
  VELOMIRA_CUPS_FORWARD(httpConnect2, host, port, addrlist, family, encryption, blocking, msec, cancel);
}
void httpClose(http_t* http) { VELOMIRA_CUPS_FORWARD(httpClose, http); }
http_uri_status_t httpAssembleURI(http_uri_coding_t encoding, char* uri, int urilen, const char* scheme,
                                  const char* username, const char* host, int port, const char* resource) {
  VELOMIRA_CUPS_FORWARD(httpAssembleURI, encoding, uri, urilen, scheme, username, host, port, resource);
}
const char* cupsServer(void) {
  // The symbol is looked up once, on the first call; the function-local static keeps the result,
  // null included, for every later call.
  static const auto real = reinterpret_cast<decltype(&::cupsServer)>(CupsSymbol("cupsServer"));
  // Without the library, a fixed host name is returned, so code that builds a scheduler address
  // from the server and the port still gets a usable string.
  return real ? real() : "localhost";
}
int ippPort(void) {
  static const auto real = reinterpret_cast<decltype(&::ippPort)>(CupsSymbol("ippPort"));
  // 631 is the standard IPP port, so it pairs with the localhost fallback above.
  return real ? real() : 631;
}
http_encryption_t cupsEncryption(void) { VELOMIRA_CUPS_FORWARD(cupsEncryption); }
const char* cupsUser(void) {
  static const auto real = reinterpret_cast<decltype(&::cupsUser)>(CupsSymbol("cupsUser"));
  // An empty user name rather than null, so callers can format or compare the result without a
  // null check.
  return real ? real() : "";
}
const char* cupsLastErrorString(void) {
  static const auto real = reinterpret_cast<decltype(&::cupsLastErrorString)>(CupsSymbol("cupsLastErrorString"));
  // This text is what an error report shows when a print call fails because the library is
  // missing, instead of a message from the scheduler.
  return real ? real() : "the printing system's library (libcups.so.2) could not be loaded";
}

int cupsGetDests2(http_t* http, cups_dest_t** dests) {
  // The caller's list pointer is cleared before anything else, so a call that ends without the
  // library writing to it never leaves an uninitialised pointer for the caller to read or free.
  if (dests) *dests = nullptr;
  VELOMIRA_CUPS_FORWARD(cupsGetDests2, http, dests);
}
void cupsFreeDests(int num_dests, cups_dest_t* dests) { VELOMIRA_CUPS_FORWARD(cupsFreeDests, num_dests, dests); }
cups_dest_t* cupsGetDest(const char* name, const char* instance, int num_dests, cups_dest_t* dests) {
  VELOMIRA_CUPS_FORWARD(cupsGetDest, name, instance, num_dests, dests);
}
int cupsAddOption(const char* name, const char* value, int num_options, cups_option_t** options) {
  VELOMIRA_CUPS_FORWARD(cupsAddOption, name, value, num_options, options);
}
void cupsFreeOptions(int num_options, cups_option_t* options) {
  VELOMIRA_CUPS_FORWARD(cupsFreeOptions, num_options, options);
}
cups_dinfo_t* cupsCopyDestInfo(http_t* http, cups_dest_t* dest) { VELOMIRA_CUPS_FORWARD(cupsCopyDestInfo, http, dest); }
void cupsFreeDestInfo(cups_dinfo_t* dinfo) { VELOMIRA_CUPS_FORWARD(cupsFreeDestInfo, dinfo); }
int cupsGetDestMediaByName(http_t* http, cups_dest_t* dest, cups_dinfo_t* dinfo, const char* media, unsigned flags,
                           cups_size_t* size) {
  VELOMIRA_CUPS_FORWARD(cupsGetDestMediaByName, http, dest, dinfo, media, flags, size);
}
int cupsGetDestMediaDefault(http_t* http, cups_dest_t* dest, cups_dinfo_t* dinfo, unsigned flags, cups_size_t* size) {
  VELOMIRA_CUPS_FORWARD(cupsGetDestMediaDefault, http, dest, dinfo, flags, size);
}
ipp_attribute_t* cupsFindDestDefault(http_t* http, cups_dest_t* dest, cups_dinfo_t* dinfo, const char* option) {
  VELOMIRA_CUPS_FORWARD(cupsFindDestDefault, http, dest, dinfo, option);
}
ipp_status_t cupsCreateDestJob(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, int* job_id, const char* title,
                               int num_options, cups_option_t* options) {
  // Creating a job without the library gives the internal-error status, so no job id is ever used
  // for cupsStartDestDocument or cupsCancelDestJob.
  VELOMIRA_CUPS_FORWARD(cupsCreateDestJob, http, dest, info, job_id, title, num_options, options);
}
http_status_t cupsStartDestDocument(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, int job_id,
                                    const char* docname, const char* format, int num_options,
                                    cups_option_t* options, int last_document) {
  VELOMIRA_CUPS_FORWARD(cupsStartDestDocument, http, dest, info, job_id, docname, format, num_options, options,
                        last_document);
}
http_status_t cupsWriteRequestData(http_t* http, const char* buffer, size_t length) {
  VELOMIRA_CUPS_FORWARD(cupsWriteRequestData, http, buffer, length);
}
ipp_status_t cupsFinishDestDocument(http_t* http, cups_dest_t* dest, cups_dinfo_t* info) {
  VELOMIRA_CUPS_FORWARD(cupsFinishDestDocument, http, dest, info);
}
ipp_status_t cupsCancelDestJob(http_t* http, cups_dest_t* dest, int job_id) {
  VELOMIRA_CUPS_FORWARD(cupsCancelDestJob, http, dest, job_id);
}
ipp_t* cupsDoRequest(http_t* http, ipp_t* request, const char* resource) {
  // This one is written out rather than forwarded, because its fallback must do more than return a
  // value.
  static const auto real = reinterpret_cast<decltype(&::cupsDoRequest)>(CupsSymbol("cupsDoRequest"));
  if (real) return real(http, request, resource);
  // The request is released here even though it is never sent, so the caller follows one ownership
  // rule whether or not the library loaded: after this call it must not use or free the request.
  ippDelete(request);  // the library takes the request over, answered or not
  return nullptr;
}

pwg_media_t* pwgMediaForPWG(const char* pwg) { VELOMIRA_CUPS_FORWARD(pwgMediaForPWG, pwg); }
pwg_media_t* pwgMediaForLegacy(const char* legacy) { VELOMIRA_CUPS_FORWARD(pwgMediaForLegacy, legacy); }
pwg_media_t* pwgMediaForPPD(const char* ppd) { VELOMIRA_CUPS_FORWARD(pwgMediaForPPD, ppd); }

// Any request builder, such as the one for cupsDoRequest, starts from this call and then adds
// attributes with ippAddString and ippAddInteger.
ipp_t* ippNewRequest(ipp_op_t op) { VELOMIRA_CUPS_FORWARD(ippNewRequest, op); }
void ippDelete(ipp_t* ipp) { VELOMIRA_CUPS_FORWARD(ippDelete, ipp); }
ipp_attribute_t* ippAddString(ipp_t* ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name, const char* language,
                              const char* value) {
  VELOMIRA_CUPS_FORWARD(ippAddString, ipp, group, value_tag, name, language, value);
}
ipp_attribute_t* ippAddInteger(ipp_t* ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name, int value) {
  VELOMIRA_CUPS_FORWARD(ippAddInteger, ipp, group, value_tag, name, value);
}
// The status is read from the response that cupsDoRequest returns; without the library, that
// response is null.
ipp_status_t ippGetStatusCode(ipp_t* ipp) { VELOMIRA_CUPS_FORWARD(ippGetStatusCode, ipp); }
ipp_attribute_t* ippFindAttribute(ipp_t* ipp, const char* name, ipp_tag_t value_tag) {
  VELOMIRA_CUPS_FORWARD(ippFindAttribute, ipp, name, value_tag);
}
int ippGetInteger(ipp_attribute_t* attr, int element) { VELOMIRA_CUPS_FORWARD(ippGetInteger, attr, element); }
const char* ippGetString(ipp_attribute_t* attr, int element, const char** language) {
  VELOMIRA_CUPS_FORWARD(ippGetString, attr, element, language);
}
ipp_tag_t ippGetValueTag(ipp_attribute_t* attr) { VELOMIRA_CUPS_FORWARD(ippGetValueTag, attr); }
int ippGetResolution(ipp_attribute_t* attr, int element, int* yres, ipp_res_t* units) {
  VELOMIRA_CUPS_FORWARD(ippGetResolution, attr, element, yres, units);
}

}  // extern "C"
