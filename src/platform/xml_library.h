// libxml2, which the import of ODT, DOCX and HTML files parses with. It is loaded by the first
// import instead of at start-up: with ICU behind it, it is about 1 MiB of memory that an editing
// session which never imports has no use for. The functions keep the library's names and types.
#pragma once

#include <libxml/HTMLparser.h>
#include <libxml/xmlreader.h>

#include <string>

struct LibXml2 {
    decltype(&::xmlReaderForMemory) xmlReaderForMemory;
    decltype(&::xmlTextReaderSetStructuredErrorHandler) xmlTextReaderSetStructuredErrorHandler;
    decltype(&::xmlFreeTextReader) xmlFreeTextReader;
    decltype(&::xmlTextReaderRead) xmlTextReaderRead;
    decltype(&::xmlTextReaderNodeType) xmlTextReaderNodeType;
    decltype(&::xmlTextReaderIsEmptyElement) xmlTextReaderIsEmptyElement;
    decltype(&::xmlTextReaderConstLocalName) xmlTextReaderConstLocalName;
    decltype(&::xmlTextReaderConstNamespaceUri) xmlTextReaderConstNamespaceUri;
    decltype(&::xmlTextReaderConstValue) xmlTextReaderConstValue;
    decltype(&::xmlTextReaderGetAttribute) xmlTextReaderGetAttribute;
    decltype(&::xmlTextReaderGetAttributeNs) xmlTextReaderGetAttributeNs;
    decltype(&::htmlReadMemory) htmlReadMemory;
    decltype(&::xmlDocGetRootElement) xmlDocGetRootElement;
    decltype(&::xmlGetProp) xmlGetProp;
    decltype(&::xmlFreeDoc) xmlFreeDoc;
    xmlFreeFunc xmlFree;  // frees the strings the functions above return
};

// "" once libxml2 is loaded (by the first call), else the message that names it.
std::string loadLibXml2();

// The library's functions; only for use after loadLibXml2() said "".
const LibXml2& libXml2();
