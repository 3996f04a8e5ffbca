// SPDX-License-Identifier: Apache-2.0
// XMP packets over libxml2: the tree, XPath queries with the packet's
// namespaces registered, and serialising without an XML declaration.
#include "core/XmpMetadata.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/PlatformText.h"

namespace {

const char* const kX = "adobe:ns:meta/";
const char* const kRDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const char* const kDC = "http://purl.org/dc/elements/1.1/";
const char* const kXMP = "http://ns.adobe.com/xap/1.0/";
const char* const kPDF = "http://ns.adobe.com/pdf/1.3/";
const char* const kPDFAID = "http://www.aiim.org/pdfa/ns/id/";

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

bool Is(const xmlNode* n, const char* ns, const char* name) {
  return n && n->type == XML_ELEMENT_NODE && n->ns && n->ns->href && std::strcmp((const char*)n->ns->href, ns) == 0 &&
         std::strcmp((const char*)n->name, name) == 0;
}

// The nodes an XPath expression selects, with the packet's prefixes known.
std::vector<xmlNode*> Select(xmlDoc* doc, const char* path) {
  std::vector<xmlNode*> nodes;
  if (!doc) return nodes;
  xmlXPathContext* ctx = xmlXPathNewContext(doc);
  if (!ctx) return nodes;
  const char* const prefixes[][2] = {{"x", kX}, {"rdf", kRDF}, {"xmp", kXMP}, {"dc", kDC}, {"pdf", kPDF}, {"pdfaid", kPDFAID}};
  for (const auto& p : prefixes) xmlXPathRegisterNs(ctx, X(p[0]), X(p[1]));
  if (xmlXPathObject* r = xmlXPathEvalExpression(X(path), ctx)) {
    if (r->nodesetval)
      for (int i = 0; i < r->nodesetval->nodeNr; ++i) nodes.push_back(r->nodesetval->nodeTab[i]);
    xmlXPathFreeObject(r);
  }
  xmlXPathFreeContext(ctx);
  return nodes;
}

std::string Utf8(const std::u16string& s) { return WideToAnsi(s); }

// A prefixed declaration of the namespace in scope at node, else a new one.
// A default namespace (xmlns="...", as some older packets declare on their
// Descriptions) is passed over: XMP readers want every property prefixed.
xmlNs* NamespaceOn(xmlNode* node, const char* ns, const char* prefix) {
  xmlNs* found = nullptr;
  if (xmlNs** inScope = xmlGetNsList(node->doc, node)) {
    for (xmlNs** n = inScope; *n && !found; ++n)
      if ((*n)->prefix && (*n)->href && std::strcmp(reinterpret_cast<const char*>((*n)->href), ns) == 0) found = *n;
    xmlFree(inScope);
  }
  return found ? found : xmlNewNs(node, X(ns), X(prefix));
}

// The usual prefixes of XMP packets and the namespaces they stand for.
const char* const kKnownPrefixes[][2] = {
    {"x", kX},
    {"rdf", kRDF},
    {"dc", kDC},
    {"xmp", kXMP},
    {"xap", kXMP},
    {"pdf", kPDF},
    {"pdfaid", kPDFAID},
    {"pdfx", "http://ns.adobe.com/pdfx/1.3/"},
    {"pdfuaid", "http://www.aiim.org/pdfua/ns/id/"},
    {"xmpMM", "http://ns.adobe.com/xap/1.0/mm/"},
    {"xapMM", "http://ns.adobe.com/xap/1.0/mm/"},
    {"xmpRights", "http://ns.adobe.com/xap/1.0/rights/"},
    {"xapRights", "http://ns.adobe.com/xap/1.0/rights/"},
    {"stEvt", "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#"},
    {"stRef", "http://ns.adobe.com/xap/1.0/sType/ResourceRef#"},
    {"photoshop", "http://ns.adobe.com/photoshop/1.0/"},
    {"tiff", "http://ns.adobe.com/tiff/1.0/"},
    {"exif", "http://ns.adobe.com/exif/1.0/"},
};

// Some producers use a prefix they never declare ("xmp:ModifyDate" in a
// Description that declares only xap). The parser keeps such a name whole and
// without a namespace, so the property would escape the search that removes a
// property's other copies, and a saved packet would hold two values. A usual
// prefix is bound to its namespace (declared on the packet's root) as readers of
// XMP take it; any other prefix stays as it was written.
void BindUndeclaredPrefixes(xmlNode* root) {
  auto bind = [root](xmlNode* node) {
    const char* name = reinterpret_cast<const char*>(node->name);
    const char* colon = name ? std::strchr(name, ':') : nullptr;
    if (!colon || colon == name || colon[1] == '\0') return;
    const std::string prefix(name, colon);
    for (const auto& known : kKnownPrefixes) {
      if (prefix != known[0]) continue;
      xmlNs* ns = nullptr;
      for (xmlNs* def = root->nsDef; def; def = def->next)
        if (def->prefix && prefix == reinterpret_cast<const char*>(def->prefix)) ns = def;
      if (!ns) ns = xmlNewNs(root, X(known[1]), X(known[0]));
      if (!ns || !ns->href || std::strcmp(reinterpret_cast<const char*>(ns->href), known[1]) != 0) return;
      const std::string local(colon + 1);
      // An attribute whose bound name another attribute of its element already has
      // (xap: and xmp: name one namespace) would make the element ill-formed.
      if (node->type == XML_ATTRIBUTE_NODE && xmlHasNsProp(node->parent, X(local.c_str()), ns->href)) return;
      xmlNodeSetName(node, X(local.c_str()));
      if (node->type == XML_ATTRIBUTE_NODE)
        reinterpret_cast<xmlAttr*>(node)->ns = ns;
      else
        xmlSetNs(node, ns);
      return;
    }
  };
  std::vector<xmlNode*> pending{root};
  while (!pending.empty()) {
    xmlNode* node = pending.back();
    pending.pop_back();
    if (node->type != XML_ELEMENT_NODE) continue;
    if (!node->ns) bind(node);
    for (xmlAttr* a = node->properties; a; a = a->next)
      if (!a->ns) bind(reinterpret_cast<xmlNode*>(a));
    for (xmlNode* c = node->children; c; c = c->next) pending.push_back(c);
  }
}

}  // namespace

TXMPMetadata::TXMPMetadata() = default;

TXMPMetadata::~TXMPMetadata() {
  if (FDoc) xmlFreeDoc(FDoc);
}

// The tree is built when it is first needed, as the empty packet with the
// properties set since replayed onto it in their order: a document whose
// packet is never loaded or saved (every page drawn by kestrel) needs no XML.
void TXMPMetadata::Build() {
  if (FBuilt) return;
  FBuilt = true;
  CreateEmptyPacket();
  std::vector<TPendingProperty> pending;
  pending.swap(FPending);
  for (const TPendingProperty& p : pending) SetProperty(p.Ns, p.Prefix, p.Name, p.Value, p.Form);
}

void TXMPMetadata::CreateEmptyPacket() {
  FDoc = xmlNewDoc(X("1.0"));
  xmlNode* begin = xmlNewDocPI(FDoc, X("xpacket"), X("begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\""));
  xmlAddChild(reinterpret_cast<xmlNode*>(FDoc), begin);
  FMeta = xmlNewDocNode(FDoc, nullptr, X("xmpmeta"), nullptr);
  xmlSetNs(FMeta, xmlNewNs(FMeta, X(kX), X("x")));
  xmlAddChild(reinterpret_cast<xmlNode*>(FDoc), FMeta);
  FRDF = xmlNewChild(FMeta, nullptr, X("RDF"), nullptr);
  xmlSetNs(FRDF, xmlNewNs(FRDF, X(kRDF), X("rdf")));
  xmlAddChild(reinterpret_cast<xmlNode*>(FDoc), xmlNewDocPI(FDoc, X("xpacket"), X("end=\"w\"")));
  WriteEmptyProperties();
}

void TXMPMetadata::WriteEmptyProperties() {
  SetProperty(kDC, "dc", "format", "application/pdf", kSimple);
  SetProperty(kDC, "dc", "creator", "", kSeq);
  SetProperty(kDC, "dc", "description", "", kAlt);
  SetProperty(kDC, "dc", "title", "", kAlt);
  SetProperty(kXMP, "xmp", "CreatorTool", "", kSimple);
  SetProperty(kXMP, "xmp", "CreateDate", "", kSimple);
  SetProperty(kXMP, "xmp", "ModifyDate", "", kSimple);
  SetProperty(kPDF, "pdf", "Keywords", "", kSimple);
  SetProperty(kPDF, "pdf", "Producer", "", kSimple);
}

bool TXMPMetadata::LoadPacket(const std::string& text) {
  if (text.empty()) return true;
  Build();
  xmlDoc* doc = nullptr;
  if (text.size() <= kMaxPacketSize)
    doc = xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc) {
    if (xmlNode* root = xmlDocGetRootElement(doc)) BindUndeclaredPrefixes(root);
  }
  // Older writers put rdf:RDF at the top without the x:xmpmeta wrapper; such a
  // packet is used as it stands and keeps its shape when saved.
  std::vector<xmlNode*> meta = Select(doc, "/x:xmpmeta");
  std::vector<xmlNode*> bareRDF = meta.empty() ? Select(doc, "/rdf:RDF") : std::vector<xmlNode*>{};
  if (!doc || (meta.empty() && bareRDF.empty())) {
    if (doc) xmlFreeDoc(doc);
    FUnusable = true;
    return false;
  }
  xmlFreeDoc(FDoc);
  FDoc = doc;
  FUnusable = false;
  FMeta = meta.empty() ? nullptr : meta[0];
  std::vector<xmlNode*> rdf = FMeta ? Select(FDoc, "/x:xmpmeta/rdf:RDF") : bareRDF;
  if (!rdf.empty()) {
    FRDF = rdf[0];
  } else {
    FRDF = xmlNewChild(FMeta, nullptr, X("RDF"), nullptr);
    xmlSetNs(FRDF, NamespaceOn(FRDF, kRDF, "rdf"));
  }
  FTitle = FDescription = FKeywords = FCreatorTool = FProducer = FCreateDate = FModifyDate = u"";
  std::string creator = FirstItemText(kDC, "creator", "Bag");
  const std::string seq = FirstItemText(kDC, "creator", "Seq");
  if (!seq.empty()) creator = seq;
  FCreator = AnsiToWide(creator);
  FSubject = AnsiToWide(FirstItemText(kDC, "subject", "Bag"));
  return true;
}

std::string TXMPMetadata::FirstItemText(const char* ns, const char* name, const char* container) const {
  const std::string path = std::string(FMeta ? "/x:xmpmeta" : "") + "/rdf:RDF/rdf:Description/" +
                           (std::strcmp(ns, kDC) == 0 ? "dc:" : "") + name + "/rdf:" + container + "/rdf:li";
  std::vector<xmlNode*> items = Select(FDoc, path.c_str());
  if (items.empty()) return {};
  xmlChar* content = xmlNodeGetContent(items[0]);
  std::string s = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return s;
}

xmlNode* TXMPMetadata::FindDescription(const char* ns, const char* prefix) {
  xmlNode* found = nullptr;
  for (xmlNode* d = FRDF->children; d; d = d->next) {
    if (!Is(d, kRDF, "Description")) continue;
    for (xmlNs* def = d->nsDef; def; def = def->next)
      if (def->href && std::strcmp((const char*)def->href, ns) == 0) found = d;
  }
  if (found) return found;
  // Every Description of a packet describes one resource: a new one takes the
  // rdf:about of those already there.
  std::string about;
  for (xmlNode* d = FRDF->children; d; d = d->next) {
    if (!Is(d, kRDF, "Description")) continue;
    if (xmlChar* value = xmlGetNsProp(d, X("about"), X(kRDF))) {
      about = reinterpret_cast<const char*>(value);
      xmlFree(value);
      break;
    }
  }
  xmlNode* d = xmlNewChild(FRDF, nullptr, X("Description"), nullptr);
  xmlSetNs(d, NamespaceOn(FRDF, kRDF, "rdf"));
  xmlNewNsProp(d, NamespaceOn(FRDF, kRDF, "rdf"), X("about"), X(about.c_str()));
  xmlNewNs(d, X(ns), X(prefix));
  return d;
}

void TXMPMetadata::RemoveProperty(const char* ns, const char* name) {
  for (xmlNode* d = FRDF->children; d; d = d->next) {
    if (!Is(d, kRDF, "Description")) continue;
    for (xmlNode* c = d->children; c;) {
      xmlNode* next = c->next;
      if (Is(c, ns, name)) {
        xmlUnlinkNode(c);
        xmlFreeNode(c);
      }
      c = next;
    }
    for (xmlAttr* a = d->properties; a;) {
      xmlAttr* next = a->next;
      if (a->ns && a->ns->href && std::strcmp((const char*)a->ns->href, ns) == 0 &&
          std::strcmp((const char*)a->name, name) == 0)
        xmlRemoveProp(a);
      a = next;
    }
  }
}

void TXMPMetadata::SetProperty(const char* ns, const char* prefix, const char* name,
                                        const std::string& value, TForm form) {
  if (FUnusable) return;
  if (!FBuilt) {
    FPending.push_back({ns, prefix, name, value, form});
    return;
  }
  if (!FRDF) return;
  xmlNode* d = FindDescription(ns, prefix);
  RemoveProperty(ns, name);
  if (form == kBag && value.empty()) return;
  xmlNs* propertyNs = NamespaceOn(d, ns, prefix);
  if (form == kSimple) {
    xmlNode* e = xmlNewChild(d, propertyNs, X(name), nullptr);
    xmlNodeAddContent(e, X(value.c_str()));
    return;
  }
  xmlNs* rdf = NamespaceOn(d, kRDF, "rdf");
  xmlNode* e = xmlNewChild(d, propertyNs, X(name), nullptr);
  xmlNode* c = xmlNewChild(e, rdf, X(form == kSeq ? "Seq" : form == kAlt ? "Alt" : "Bag"), nullptr);
  xmlNode* li = xmlNewChild(c, rdf, X("li"), nullptr);
  xmlNodeAddContent(li, X(value.c_str()));
  if (form == kAlt) xmlNodeSetLang(li, X("x-default"));
}

bool TXMPMetadata::Changed(std::u16string& cached, const std::u16string& value) {
  if (FUnusable || cached == value) return false;
  cached = value;
  return true;
}

void TXMPMetadata::SetTitle(const std::u16string& v) {
  if (Changed(FTitle, v)) SetProperty(kDC, "dc", "title", Utf8(v), kAlt);
}
void TXMPMetadata::SetCreator(const std::u16string& v) {
  if (Changed(FCreator, v)) SetProperty(kDC, "dc", "creator", Utf8(v), kSeq);
}
void TXMPMetadata::SetDescription(const std::u16string& v) {
  if (Changed(FDescription, v)) SetProperty(kDC, "dc", "description", Utf8(v), kAlt);
}
void TXMPMetadata::SetSubject(const std::u16string& v) {
  if (Changed(FSubject, v)) SetProperty(kDC, "dc", "subject", Utf8(v), kBag);
}
void TXMPMetadata::SetKeywords(const std::u16string& v) {
  if (Changed(FKeywords, v)) SetProperty(kPDF, "pdf", "Keywords", Utf8(v), kSimple);
}
void TXMPMetadata::SetProducer(const std::u16string& v) {
  if (Changed(FProducer, v)) SetProperty(kPDF, "pdf", "Producer", Utf8(v), kSimple);
}
void TXMPMetadata::SetCreatorTool(const std::u16string& v) {
  if (Changed(FCreatorTool, v)) SetProperty(kXMP, "xmp", "CreatorTool", Utf8(v), kSimple);
}
void TXMPMetadata::SetCreateDate(const std::u16string& v) {
  const std::u16string d = AnsiToWide(PDFDateToXMP(Utf8(v)));
  if (Changed(FCreateDate, d)) SetProperty(kXMP, "xmp", "CreateDate", Utf8(d), kSimple);
}
void TXMPMetadata::SetModifyDate(const std::u16string& v) {
  const std::u16string d = AnsiToWide(PDFDateToXMP(Utf8(v)));
  if (Changed(FModifyDate, d)) SetProperty(kXMP, "xmp", "ModifyDate", Utf8(d), kSimple);
}

std::string TXMPMetadata::PDFDateToXMP(const std::string& date) {
  if (date.compare(0, 2, "D:") != 0) return date;
  // The digits of year, month, day, hour, minute and second, as far as given.
  size_t p = 2;
  std::string digits;
  while (p < date.size() && digits.size() < 14 && std::isdigit(static_cast<unsigned char>(date[p])))
    digits += date[p++];
  if (digits.size() < 4) return date;
  std::string out = digits.substr(0, 4);
  static const char* const kSeparators[] = {"-", "-", "T", ":", ":"};
  const size_t fields = (digits.size() - 4) / 2;
  for (size_t i = 0; i < fields; ++i) out += kSeparators[i] + digits.substr(4 + 2 * i, 2);
  if (fields < 3) return out;
  if (fields == 3) out += ":00";  // an hour needs its minutes
  // The zone: Z, or a sign with hours and minutes.
  if (p < date.size() && date[p] == 'Z') return out + "Z";
  if (p < date.size() && (date[p] == '+' || date[p] == '-')) {
    const char sign = date[p++];
    std::string zone;
    while (p < date.size() && zone.size() < 4) {
      if (std::isdigit(static_cast<unsigned char>(date[p]))) zone += date[p];
      ++p;
    }
    if (zone.size() >= 2) out += std::string(1, sign) + zone.substr(0, 2) + ":" + (zone.size() == 4 ? zone.substr(2) : "00");
  }
  return out;
}

std::string TXMPMetadata::SavePacket() {
  if (FUnusable) return {};
  Build();
  if (!FDoc) return {};
  xmlBuffer* buffer = xmlBufferCreate();
  if (!buffer) return {};
  std::string text;
  if (xmlSaveCtxt* save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_FORMAT | XML_SAVE_NO_DECL)) {
    xmlSaveDoc(save, FDoc);
    xmlSaveClose(save);
    text.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), size_t(xmlBufferLength(buffer)));
  }
  xmlBufferFree(buffer);
  const size_t end = text.rfind("<?xpacket end=");
  if (end != std::string::npos && end > 0) text.insert(end, std::string(1023, ' ') + "\n");
  return text;
}
