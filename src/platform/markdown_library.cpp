// cmark-gfm and its extensions loaded with the system's dynamic loader on first use.
#include "platform/markdown_library.h"

#include "platform/shared_library.h"

// clang-format off
#define QY_CMARK_FUNCTIONS(X) \
    X(cmark_find_syntax_extension) X(cmark_iter_free) X(cmark_iter_get_node) X(cmark_iter_new) \
    X(cmark_iter_next) X(cmark_node_first_child) X(cmark_node_free) X(cmark_node_get_list_delim) \
    X(cmark_node_get_list_start) X(cmark_node_get_list_tight) X(cmark_node_get_list_type) \
    X(cmark_node_get_literal) X(cmark_node_get_type) X(cmark_node_get_type_string) \
    X(cmark_node_get_url) X(cmark_node_parent) X(cmark_parser_attach_syntax_extension) \
    X(cmark_parser_feed) X(cmark_parser_finish) X(cmark_parser_free) X(cmark_parser_new)
// Bound from the extensions library, not the core one, by the second QY_BIND below.
#define QY_CMARK_EXTENSION_FUNCTIONS(X) \
    X(cmark_gfm_core_extensions_ensure_registered) X(cmark_gfm_extensions_get_table_alignments) \
    X(cmark_gfm_extensions_get_table_columns)
// clang-format on

static LibCmark lib;

// The lambda runs on the first call only; every later call returns the same string, even after a
// failure.
std::string loadLibCmark() {
    // Asked once for the run: a library missing now stays missing until the editor restarts.
    static const std::string failure = [] {
        std::string why;
        void* core = loadSharedLibrary(QY_CMARK_SONAME, why);
        if (core == nullptr) return libraryMissing(QY_CMARK_SONAME);
        // Tried only once the core library has loaded, so a failure message names the first
        // library that is missing.
        void* extensions = loadSharedLibrary(QY_CMARK_EXTENSIONS_SONAME, why);
        if (extensions == nullptr) return libraryMissing(QY_CMARK_EXTENSIONS_SONAME);
        bool bound = true;
// The && short-circuits: after the first symbol that fails to bind, no later one is tried, and why
// keeps that first failure's text.
#define QY_BIND(name) bound = bound && bindSymbol(core, #name, lib.name, why);
        QY_CMARK_FUNCTIONS(QY_BIND)
#undef QY_BIND
#define QY_BIND(name) bound = bound && bindSymbol(extensions, #name, lib.name, why);
        QY_CMARK_EXTENSION_FUNCTIONS(QY_BIND)
#undef QY_BIND
        return bound ? std::string() : "cmark-gfm: " + why;
    }();
    return failure;
}

// The table is returned even when loading failed; its members start out null, being static, and
// stay null where binding never reached.
const LibCmark& libCmark() {
    return lib;
}
