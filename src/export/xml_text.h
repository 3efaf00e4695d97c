// Text as XML and HTML carry it: the characters with a meaning in markup written as references,
// and the characters XML 1.0 cannot hold at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// True for a code point an XML 1.0 document may hold, less the C1 controls and DEL: those are
// allowed in XML but an HTML reader turns their references into other characters.
bool allowedInMarkup(int32_t codepoint);

// Appends `text` with &, <, >, " and ' as references, so that it is data in element content and
// in attribute values alike. Control bytes other than tab are left out as a last guard; the text
// is otherwise expected to be clean UTF-8 already.
void appendEscaped(std::string& out, std::string_view text);
std::string escapeMarkup(std::string_view text);

// ` name="value"`, the value escaped: attributes as the writers build their elements.
std::string xmlAttr(std::string_view name, std::string_view value);
std::string xmlAttr(std::string_view name, long long value);
