// libxml2 loaded with the system's dynamic loader on the first import that needs it.
#include "platform/xml_library.h"

#include "platform/shared_library.h"

// Filled in by loadLibXml2; being static, its pointers are null until then.
static LibXml2 lib;

// The lambda runs only on the first call, and C++ makes that first run happen once even with
// threads. Every later call returns the same cached string.
std::string loadLibXml2() {
    // Asked once for the run: a library missing now stays missing until the editor restarts.
    static const std::string failure = [] {
        std::string why;
        void* xml = loadSharedLibrary(QY_LIBXML2_SONAME, why);
        // The message comes from libraryMissing; the loader's reason left in `why` is not used.
        if (xml == nullptr) return libraryMissing(QY_LIBXML2_SONAME);
        // The && chain stops at the first symbol that fails to bind, so the symbols after it are
        // never looked up.
        bool bound =
            bindSymbol(xml, "xmlReaderForMemory", lib.xmlReaderForMemory, why) &&
            bindSymbol(xml, "xmlTextReaderSetStructuredErrorHandler",
                       lib.xmlTextReaderSetStructuredErrorHandler, why) &&
            bindSymbol(xml, "xmlFreeTextReader", lib.xmlFreeTextReader, why) &&
            bindSymbol(xml, "xmlTextReaderRead", lib.xmlTextReaderRead, why) &&
            bindSymbol(xml, "xmlTextReaderNodeType", lib.xmlTextReaderNodeType, why) &&
            bindSymbol(xml, "xmlTextReaderIsEmptyElement", lib.xmlTextReaderIsEmptyElement, why) &&
            bindSymbol(xml, "xmlTextReaderConstLocalName", lib.xmlTextReaderConstLocalName, why) &&
            bindSymbol(xml, "xmlTextReaderConstNamespaceUri", lib.xmlTextReaderConstNamespaceUri,
                       why) &&
            bindSymbol(xml, "xmlTextReaderConstValue", lib.xmlTextReaderConstValue, why) &&
            bindSymbol(xml, "xmlTextReaderGetAttribute", lib.xmlTextReaderGetAttribute, why) &&
            bindSymbol(xml, "xmlTextReaderGetAttributeNs", lib.xmlTextReaderGetAttributeNs, why) &&
            bindSymbol(xml, "htmlReadMemory", lib.htmlReadMemory, why) &&
            bindSymbol(xml, "xmlDocGetRootElement", lib.xmlDocGetRootElement, why) &&
            bindSymbol(xml, "xmlGetProp", lib.xmlGetProp, why) &&
            bindSymbol(xml, "xmlFreeDoc", lib.xmlFreeDoc, why);
        // xmlFree is a variable holding the library's deallocator, not a function.
        xmlFreeFunc* freeFunction = nullptr;
        bound = bound && bindSymbol(xml, "xmlFree", freeFunction, why);
        // Copies the deallocator the variable holds at load time, not the variable's address.
        if (bound) lib.xmlFree = *freeFunction;
        // An empty string means success; otherwise the reason, prefixed so the user knows which
        // library failed.
        return bound ? std::string() : "libxml2: " + why;
    }();
    return failure;
}

// Nothing is checked here, so callers must first see "" from loadLibXml2.
const LibXml2& libXml2() {
    return lib;
}
