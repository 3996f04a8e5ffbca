// SPDX-License-Identifier: Apache-2.0
// The XML library is loaded the first time an XMP packet or an XFA form is
// read or written, not with the program: it brings ICU and LZMA along, whose
// loading and relocation every page rendered by kestrel and every start of the
// viewer would otherwise pay for. The functions below stand in for the
// library's own, with its declarations; each forwards to the library's
// function of the same name. Where the library cannot be loaded nothing
// parses and nothing is built: every call answers null (or nothing), which the
// callers take as a packet they cannot use.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "platform/OnDemandLibrary.h"

namespace {

void* XmlSymbol(const char* name) {
  return OnDemandSymbol({"libxml2.so.2", "libxml2.so"}, name,
                        "XMP metadata and XFA forms can be neither read nor written");
}

// The library's own deallocator, which may be replaced inside it
// (xmlMemSetup): read at every call, through the library's variable.
void FreeThroughLibrary(void* memory) {
  static const auto real = reinterpret_cast<xmlFreeFunc*>(XmlSymbol("xmlFree"));
  if (real && *real) (*real)(memory);
}

}  // namespace

#define VELOMIRA_XML_FORWARD(...) VELOMIRA_ON_DEMAND_FORWARD(XmlSymbol, __VA_ARGS__)

extern "C" {

// The header declares the deallocator as a variable; ours points at the
// library's current one.
xmlFreeFunc xmlFree = FreeThroughLibrary;

xmlDocPtr xmlReadMemory(const char* buffer, int size, const char* URL, const char* encoding, int options) {
  VELOMIRA_XML_FORWARD(xmlReadMemory, buffer, size, URL, encoding, options);
}
xmlDocPtr xmlNewDoc(const xmlChar* version) { VELOMIRA_XML_FORWARD(xmlNewDoc, version); }
void xmlFreeDoc(xmlDocPtr cur) { VELOMIRA_XML_FORWARD(xmlFreeDoc, cur); }
xmlNodePtr xmlDocGetRootElement(const xmlDoc* doc) { VELOMIRA_XML_FORWARD(xmlDocGetRootElement, doc); }

xmlNodePtr xmlNewDocNode(xmlDocPtr doc, xmlNsPtr ns, const xmlChar* name, const xmlChar* content) {
  VELOMIRA_XML_FORWARD(xmlNewDocNode, doc, ns, name, content);
}
xmlNodePtr xmlNewDocPI(xmlDocPtr doc, const xmlChar* name, const xmlChar* content) {
  VELOMIRA_XML_FORWARD(xmlNewDocPI, doc, name, content);
}
xmlNodePtr xmlNewChild(xmlNodePtr parent, xmlNsPtr ns, const xmlChar* name, const xmlChar* content) {
  VELOMIRA_XML_FORWARD(xmlNewChild, parent, ns, name, content);
}
xmlNodePtr xmlAddChild(xmlNodePtr parent, xmlNodePtr cur) { VELOMIRA_XML_FORWARD(xmlAddChild, parent, cur); }
void xmlUnlinkNode(xmlNodePtr cur) { VELOMIRA_XML_FORWARD(xmlUnlinkNode, cur); }
void xmlFreeNode(xmlNodePtr cur) { VELOMIRA_XML_FORWARD(xmlFreeNode, cur); }
void xmlNodeSetName(xmlNodePtr cur, const xmlChar* name) { VELOMIRA_XML_FORWARD(xmlNodeSetName, cur, name); }
void xmlNodeSetLang(xmlNodePtr cur, const xmlChar* lang) { VELOMIRA_XML_FORWARD(xmlNodeSetLang, cur, lang); }
void xmlNodeAddContent(xmlNodePtr cur, const xmlChar* content) {
  VELOMIRA_XML_FORWARD(xmlNodeAddContent, cur, content);
}
xmlChar* xmlNodeGetContent(const xmlNode* cur) { VELOMIRA_XML_FORWARD(xmlNodeGetContent, cur); }

xmlNsPtr xmlNewNs(xmlNodePtr node, const xmlChar* href, const xmlChar* prefix) {
  VELOMIRA_XML_FORWARD(xmlNewNs, node, href, prefix);
}
void xmlSetNs(xmlNodePtr node, xmlNsPtr ns) { VELOMIRA_XML_FORWARD(xmlSetNs, node, ns); }
xmlNsPtr* xmlGetNsList(const xmlDoc* doc, const xmlNode* node) { VELOMIRA_XML_FORWARD(xmlGetNsList, doc, node); }
xmlAttrPtr xmlNewNsProp(xmlNodePtr node, xmlNsPtr ns, const xmlChar* name, const xmlChar* value) {
  VELOMIRA_XML_FORWARD(xmlNewNsProp, node, ns, name, value);
}
xmlAttrPtr xmlHasNsProp(const xmlNode* node, const xmlChar* name, const xmlChar* nameSpace) {
  VELOMIRA_XML_FORWARD(xmlHasNsProp, node, name, nameSpace);
}
xmlChar* xmlGetNsProp(const xmlNode* node, const xmlChar* name, const xmlChar* nameSpace) {
  VELOMIRA_XML_FORWARD(xmlGetNsProp, node, name, nameSpace);
}
int xmlRemoveProp(xmlAttrPtr cur) {
  static const auto real = reinterpret_cast<decltype(&::xmlRemoveProp)>(XmlSymbol("xmlRemoveProp"));
  return real ? real(cur) : -1;
}

xmlBufferPtr xmlBufferCreate(void) { VELOMIRA_XML_FORWARD(xmlBufferCreate); }
void xmlBufferFree(xmlBufferPtr buf) { VELOMIRA_XML_FORWARD(xmlBufferFree, buf); }
const xmlChar* xmlBufferContent(const xmlBuffer* buf) { VELOMIRA_XML_FORWARD(xmlBufferContent, buf); }
int xmlBufferLength(const xmlBuffer* buf) { VELOMIRA_XML_FORWARD(xmlBufferLength, buf); }
int xmlNodeDump(xmlBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur, int level, int format) {
  static const auto real = reinterpret_cast<decltype(&::xmlNodeDump)>(XmlSymbol("xmlNodeDump"));
  return real ? real(buf, doc, cur, level, format) : -1;
}
xmlSaveCtxtPtr xmlSaveToBuffer(xmlBufferPtr buffer, const char* encoding, int options) {
  VELOMIRA_XML_FORWARD(xmlSaveToBuffer, buffer, encoding, options);
}
long xmlSaveDoc(xmlSaveCtxtPtr ctxt, xmlDocPtr doc) {
  static const auto real = reinterpret_cast<decltype(&::xmlSaveDoc)>(XmlSymbol("xmlSaveDoc"));
  return real ? real(ctxt, doc) : -1;
}
int xmlSaveClose(xmlSaveCtxtPtr ctxt) {
  static const auto real = reinterpret_cast<decltype(&::xmlSaveClose)>(XmlSymbol("xmlSaveClose"));
  return real ? real(ctxt) : -1;
}

xmlXPathContextPtr xmlXPathNewContext(xmlDocPtr doc) { VELOMIRA_XML_FORWARD(xmlXPathNewContext, doc); }
void xmlXPathFreeContext(xmlXPathContextPtr ctxt) { VELOMIRA_XML_FORWARD(xmlXPathFreeContext, ctxt); }
int xmlXPathRegisterNs(xmlXPathContextPtr ctxt, const xmlChar* prefix, const xmlChar* ns_uri) {
  static const auto real = reinterpret_cast<decltype(&::xmlXPathRegisterNs)>(XmlSymbol("xmlXPathRegisterNs"));
  return real ? real(ctxt, prefix, ns_uri) : -1;
}
xmlXPathObjectPtr xmlXPathEvalExpression(const xmlChar* str, xmlXPathContextPtr ctxt) {
  VELOMIRA_XML_FORWARD(xmlXPathEvalExpression, str, ctxt);
}
void xmlXPathFreeObject(xmlXPathObjectPtr obj) { VELOMIRA_XML_FORWARD(xmlXPathFreeObject, obj); }

}  // extern "C"
