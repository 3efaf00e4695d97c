// cmark-gfm, the CommonMark parser of the Markdown import (and of the Markdown export's check
// that a paragraph reads back as written), with its table extension. It is loaded by the first
// use instead of at start-up, as most sessions never touch Markdown. The functions keep the
// library's names and types.
#pragma once

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <string>

struct LibCmark {
    decltype(&::cmark_find_syntax_extension) cmark_find_syntax_extension;
    decltype(&::cmark_gfm_core_extensions_ensure_registered)
        cmark_gfm_core_extensions_ensure_registered;
    decltype(&::cmark_gfm_extensions_get_table_alignments)
        cmark_gfm_extensions_get_table_alignments;
    decltype(&::cmark_gfm_extensions_get_table_columns) cmark_gfm_extensions_get_table_columns;
    decltype(&::cmark_iter_free) cmark_iter_free;
    decltype(&::cmark_iter_get_node) cmark_iter_get_node;
    decltype(&::cmark_iter_new) cmark_iter_new;
    decltype(&::cmark_iter_next) cmark_iter_next;
    decltype(&::cmark_node_first_child) cmark_node_first_child;
    decltype(&::cmark_node_free) cmark_node_free;
    decltype(&::cmark_node_get_list_delim) cmark_node_get_list_delim;
    decltype(&::cmark_node_get_list_start) cmark_node_get_list_start;
    decltype(&::cmark_node_get_list_tight) cmark_node_get_list_tight;
    decltype(&::cmark_node_get_list_type) cmark_node_get_list_type;
    decltype(&::cmark_node_get_literal) cmark_node_get_literal;
    decltype(&::cmark_node_get_type) cmark_node_get_type;
    decltype(&::cmark_node_get_type_string) cmark_node_get_type_string;
    decltype(&::cmark_node_get_url) cmark_node_get_url;
    decltype(&::cmark_node_parent) cmark_node_parent;
    decltype(&::cmark_parser_attach_syntax_extension) cmark_parser_attach_syntax_extension;
    decltype(&::cmark_parser_feed) cmark_parser_feed;
    decltype(&::cmark_parser_finish) cmark_parser_finish;
    decltype(&::cmark_parser_free) cmark_parser_free;
    decltype(&::cmark_parser_new) cmark_parser_new;
};

// "" once both libraries are loaded (by the first call), else the message that names the one that
// cannot be.
std::string loadLibCmark();

// The libraries' functions; only for use after loadLibCmark() said "".
const LibCmark& libCmark();
