// Escaping for every markup format the exports write. One function for content and attributes:
// escaping quotes where they would do no harm costs a few bytes and removes a way to go wrong.
#include "export/xml_text.h"

bool allowedInMarkup(int32_t cp) {
    if (cp == '\t' || cp == '\n' || cp == '\r') return true;
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    return cp != 0xFFFE && cp != 0xFFFF && cp <= 0x10FFFF;
}

void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
        }
    }
}

std::string escapeMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    appendEscaped(out, text);
    return out;
}

std::string xmlAttr(std::string_view name, std::string_view value) {
    std::string out = " ";
    out += name;
    out += "=\"";
    appendEscaped(out, value);
    out += '"';
    return out;
}

std::string xmlAttr(std::string_view name, long long value) {
    return xmlAttr(name, std::to_string(value));
}
