// The PDF writer over libharu. libharu measures from the bottom of the page; this writer keeps
// the position from the top, as the callers think of lines, and turns it round when it draws.
#include "platform/pdf.h"

#include <hpdf.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/styled.h"
#include "platform/text.h"

struct PdfWriter::State {
    HPDF_Doc doc = nullptr;
    HPDF_Page page = nullptr;
    std::string error;  // the first error of any operation
    std::map<std::string, HPDF_Font> fonts;
    std::map<std::string, bool> unicodeFamily;
    HPDF_Font font = nullptr;
    bool fontIsUnicode = false;
    double fontSize = 12;
    double left = 28.35, top = 28.35, right = 28.35;
    bool autoBreak = true;
    double bottom = 56.7;
    double x = 0, y = 0;
    int pages = 0;

    void fail(const std::string& why) {
        if (error.empty()) error = why;
    }
    bool failed() const { return !error.empty(); }
};

static void onHaruError(HPDF_STATUS code, HPDF_STATUS detail, void* data) {
    auto* s = static_cast<PdfWriter::State*>(data);
    char text[64];
    std::snprintf(text, sizeof text, "PDF library error 0x%04X (detail %u)",
                  static_cast<unsigned>(code), static_cast<unsigned>(detail));
    s->fail(text);
}

PdfWriter::PdfWriter() : s_(std::make_unique<State>()) {
    s_->doc = HPDF_New(onHaruError, s_.get());
    if (s_->doc == nullptr) {
        s_->fail("cannot create the PDF document");
        return;
    }
    HPDF_SetCompressionMode(s_->doc, HPDF_COMP_ALL);
}

PdfWriter::~PdfWriter() {
    if (s_->doc != nullptr) HPDF_Free(s_->doc);
}

// Big-endian fields of a font file.
static uint32_t readU32(std::string_view b, size_t at) {
    if (at + 4 > b.size()) return 0;
    return (uint32_t{static_cast<unsigned char>(b[at])} << 24) |
           (uint32_t{static_cast<unsigned char>(b[at + 1])} << 16) |
           (uint32_t{static_cast<unsigned char>(b[at + 2])} << 8) |
           uint32_t{static_cast<unsigned char>(b[at + 3])};
}

// libharu trusts the font's table directory and crashes on a broken one, so the directory is
// checked first: a TrueType outline font (or the first face of a collection) whose tables all lie
// inside the file, with every table libharu reads present.
static bool looksLikeTrueType(std::string_view b) {
    size_t face = 0;
    if (b.substr(0, 4) == "ttcf") face = readU32(b, 12);
    if (readU32(b, face) != 0x00010000 && b.substr(face, 4) != "true") return false;
    if (face + 12 > b.size()) return false;
    const size_t tables =
        (static_cast<unsigned char>(b[face + 4]) << 8) | static_cast<unsigned char>(b[face + 5]);
    std::vector<std::string_view> names;
    for (size_t i = 0; i < tables; ++i) {
        const size_t entry = face + 12 + 16 * i;
        if (entry + 16 > b.size()) return false;
        const uint64_t offset = readU32(b, entry + 8), length = readU32(b, entry + 12);
        if (offset + length > b.size()) return false;
        names.push_back(b.substr(entry, 4));
    }
    for (std::string_view need :
         {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post", "OS/2"}) {
        if (std::find(names.begin(), names.end(), need) == names.end()) return false;
    }
    return true;
}

void PdfWriter::addUnicodeFont(const std::string& family, const std::string& fontPath) {
    if (s_->failed()) return;
    std::string bytes;
    if (const SysStatus st = readWholeFile(fontPath, bytes); !st)
        return s_->fail("cannot read the font " + fontPath + ": " + st.reason);
    if (!looksLikeTrueType(bytes)) return s_->fail("not a TrueType font: " + fontPath);
    HPDF_UseUTFEncodings(s_->doc);
    const bool collection =
        fontPath.size() > 4 && fontPath.compare(fontPath.size() - 4, 4, ".ttc") == 0;
    const char* name = collection
                           ? HPDF_LoadTTFontFromFile2(s_->doc, fontPath.c_str(), 0, HPDF_TRUE)
                           : HPDF_LoadTTFontFromFile(s_->doc, fontPath.c_str(), HPDF_TRUE);
    if (name == nullptr) return s_->fail("cannot load the font " + fontPath);
    HPDF_Font font = HPDF_GetFont(s_->doc, name, "UTF-8");
    if (font == nullptr) return s_->fail("cannot use the font " + fontPath);
    s_->fonts[family] = font;
    s_->unicodeFamily[family] = true;
}

void PdfWriter::setMargins(double left, double top, double right) {
    s_->left = left;
    s_->top = top;
    s_->right = right;
}

void PdfWriter::setAutoPageBreak(bool on, double bottomMargin) {
    s_->autoBreak = on;
    s_->bottom = bottomMargin;
}

void PdfWriter::setFont(const std::string& family, double size) {
    if (s_->failed()) return;
    auto it = s_->fonts.find(family);
    if (it == s_->fonts.end()) {
        if (family != "Courier") return s_->fail("unknown font family " + family);
        HPDF_Font courier = HPDF_GetFont(s_->doc, "Courier", nullptr);
        if (courier == nullptr) return s_->fail("cannot use the font Courier");
        it = s_->fonts.emplace(family, courier).first;
    }
    s_->font = it->second;
    s_->fontIsUnicode = s_->unicodeFamily.count(family) > 0;
    s_->fontSize = size;
}

void PdfWriter::addPage() {
    if (s_->failed()) return;
    s_->page = HPDF_AddPage(s_->doc);
    if (s_->page == nullptr) return s_->fail("cannot add a page");
    HPDF_Page_SetWidth(s_->page, kPageWidth);
    HPDF_Page_SetHeight(s_->page, kPageHeight);
    ++s_->pages;
    s_->x = s_->left;
    s_->y = s_->top;
}

void PdfWriter::setX(double x) {
    s_->x = x;
}

// Text for a UTF-8 font: every sequence that is not well-formed UTF-8 becomes U+FFFD, so the
// font's encoder only ever sees whole characters.
static std::string wellFormedUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    forEachCell(text, [&out](std::string_view ch) {
        if (decodeUtf8Char(ch) >= 0)
            out += ch;
        else
            out += "\xEF\xBF\xBD";
    });
    return out;
}

void PdfWriter::cell(double w, double h, const std::string& text) {
    if (s_->failed()) return;
    if (s_->page == nullptr) return s_->fail("no page to write on");
    // The tolerance keeps a page that is filled exactly, line heights summed in floating
    // point, from breaking one line early.
    if (s_->autoBreak && s_->y + h > kPageHeight - s_->bottom + 1e-6) {
        const double x = s_->x;
        addPage();
        if (s_->failed()) return;
        s_->x = x;
    }
    if (w == 0) w = kPageWidth - s_->right - s_->x;
    if (!text.empty() && s_->font != nullptr) {
        const std::string shown = s_->fontIsUnicode ? wellFormedUtf8(text) : text;
        // The baseline sits a little below the middle of the cell, as in a typed line.
        const double baseline = s_->y + 0.5 * h + 0.3 * s_->fontSize;
        HPDF_Page_BeginText(s_->page);
        HPDF_Page_SetFontAndSize(s_->page, s_->font, static_cast<HPDF_REAL>(s_->fontSize));
        HPDF_Page_TextOut(s_->page, static_cast<HPDF_REAL>(s_->x),
                          static_cast<HPDF_REAL>(kPageHeight - baseline), shown.c_str());
        HPDF_Page_EndText(s_->page);
    }
    s_->x += w;
}

void PdfWriter::ln(double h) {
    s_->x = s_->left;
    s_->y += h;
}

std::string PdfWriter::output(const std::string& path) {
    if (s_->failed()) return s_->error;
    if (s_->pages == 0) addPage();
    if (HPDF_SaveToStream(s_->doc) != HPDF_OK) {
        s_->fail("cannot lay out the PDF file");
        return s_->error;
    }
    std::string bytes(HPDF_GetStreamSize(s_->doc), '\0');
    HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
    HPDF_ResetStream(s_->doc);
    const HPDF_STATUS read =
        HPDF_ReadFromStream(s_->doc, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size);
    if (read != HPDF_OK && read != HPDF_STREAM_EOF) {
        s_->fail("cannot lay out the PDF file");
        return s_->error;
    }
    bytes.resize(size);
    if (const SysStatus st = replaceFile(path, bytes); !st) s_->fail(st.reason);
    return s_->error;
}

double PdfWriter::x() const {
    return s_->x;
}
double PdfWriter::y() const {
    return s_->y;
}
int PdfWriter::pageCount() const {
    return s_->pages;
}
