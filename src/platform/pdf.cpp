// The PDF writer over cairo, with fonts found through fontconfig. cairo subsets the fonts and
// writes each glyph's text into the file, so viewers copy and search what was typed. The main
// font is asked first for every character; one that it lacks is looked up once among the
// installed fonts, and the answer is kept for the rest of the document.
#include "platform/pdf.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/files.h"

// fontconfig loses a few bytes of its own while it parses its configuration once per process;
// sanitizer builds should not stop at a library's one-off leak.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

int pdfColumns(char32_t cp) {
    if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) return 1;
    const int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp));
    return width >= 2 ? 2 : width;
}

namespace {

constexpr size_t kFaces = 4;
constexpr char32_t kPlaceholder = 0xFFFD;

struct Font {
    std::array<cairo_font_face_t*, kFaces> faces{};
    FcCharSet* charset = nullptr;
    bool mono = false;  // the main font: its advance is the column width
};

cairo_font_face_t* faceFromFile(const std::string& file, int index, unsigned synthesize) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(file.c_str()));
    FcPatternAddInteger(pattern, FC_INDEX, index);
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
    FcPatternDestroy(pattern);
    if (synthesize != 0) cairo_ft_font_face_set_synthesize(face, synthesize);
    return face;
}

std::string patternString(FcPattern* pattern, const char* key) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, key, 0, &value) != FcResultMatch || value == nullptr) return "";
    return reinterpret_cast<const char*>(value);
}

int patternInt(FcPattern* pattern, const char* key, int otherwise) {
    int value = otherwise;
    FcPatternGetInteger(pattern, key, 0, &value);
    return value;
}

// The installed file of `family` in a bold or oblique style; "" when the family has none and the
// style has to be made from the regular face.
std::pair<std::string, int> styledFile(const std::string& family, bool bold, bool oblique) {
    FcPattern* want = FcPatternCreate();
    FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(want, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(want, FC_SLANT, oblique ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult result = FcResultNoMatch;
    FcPattern* got = FcFontMatch(nullptr, want, &result);
    FcPatternDestroy(want);
    std::pair<std::string, int> found;
    if (got != nullptr) {
        const bool sameFamily = patternString(got, FC_FAMILY) == family;
        const bool isBold = patternInt(got, FC_WEIGHT, FC_WEIGHT_REGULAR) >= FC_WEIGHT_BOLD;
        const bool isSlanted = patternInt(got, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
        if (sameFamily && isBold == bold && isSlanted == oblique)
            found = {patternString(got, FC_FILE), patternInt(got, FC_INDEX, 0)};
        FcPatternDestroy(got);
    }
    return found;
}

}  // namespace

struct PdfWriter::State {
    std::string bytes;  // the PDF as cairo writes it
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::string error;                         // the first error of any operation
    std::vector<Font> fonts;                   // [0] the main font once set
    std::unordered_map<char32_t, int> fontOf;  // -1: no installed font has it
    int pages = 0;
    double monoAdvance = 0.6;  // of the main font, per point of size

    void fail(const std::string& why) {
        if (error.empty()) error = why;
    }

    ~State() {
        if (cr != nullptr) cairo_destroy(cr);
        if (surface != nullptr) cairo_surface_destroy(surface);
        for (Font& font : fonts) {
            for (cairo_font_face_t* face : font.faces)
                if (face != nullptr) cairo_font_face_destroy(face);
            if (font.charset != nullptr) FcCharSetDestroy(font.charset);
        }
    }

    // A font file with its four faces; the styled ones made from it unless given.
    int addFont(const std::string& file, int index, FcCharSet* charset,
                const std::array<std::pair<std::string, int>, kFaces>& styled = {}) {
        Font font;
        font.charset = FcCharSetCopy(charset);
        const unsigned synth[kFaces] = {0, CAIRO_FT_SYNTHESIZE_BOLD, CAIRO_FT_SYNTHESIZE_OBLIQUE,
                                        CAIRO_FT_SYNTHESIZE_BOLD | CAIRO_FT_SYNTHESIZE_OBLIQUE};
        for (size_t f = 0; f < kFaces; ++f)
            font.faces[f] = styled[f].first.empty()
                                ? faceFromFile(file, index, synth[f])
                                : faceFromFile(styled[f].first, styled[f].second, 0);
        fonts.push_back(font);
        return static_cast<int>(fonts.size()) - 1;
    }

    // The font that draws cp: the main one when it can, else an installed one, else -1.
    int fontFor(char32_t cp) {
        if (!fonts.empty() && FcCharSetHasChar(fonts[0].charset, cp)) return 0;
        if (const auto it = fontOf.find(cp); it != fontOf.end()) return it->second;
        int chosen = -1;
        for (size_t k = 1; k < fonts.size() && chosen < 0; ++k)
            if (FcCharSetHasChar(fonts[k].charset, cp)) chosen = static_cast<int>(k);
        if (chosen < 0) chosen = searchInstalled(cp);
        fontOf[cp] = chosen;
        return chosen;
    }

    int searchInstalled(char32_t cp) {
        FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>("monospace"));
        FcCharSet* needed = FcCharSetCreate();
        FcCharSetAddChar(needed, cp);
        FcPatternAddCharSet(want, FC_CHARSET, needed);
        FcCharSetDestroy(needed);
        FcConfigSubstitute(nullptr, want, FcMatchPattern);
        FcDefaultSubstitute(want);
        FcResult result = FcResultNoMatch;
        FcFontSet* sorted = FcFontSort(nullptr, want, FcFalse, nullptr, &result);
        FcPatternDestroy(want);
        int chosen = -1;
        for (int i = 0; sorted != nullptr && i < sorted->nfont && chosen < 0; ++i) {
            FcPattern* candidate = sorted->fonts[i];
            FcCharSet* charset = nullptr;
            FcBool color = FcFalse, scalable = FcFalse;
            FcPatternGetBool(candidate, FC_COLOR, 0, &color);
            FcPatternGetBool(candidate, FC_SCALABLE, 0, &scalable);
            // Colour (bitmap) emoji fonts do not survive into a PDF as text.
            if (color || !scalable) continue;
            if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &charset) != FcResultMatch ||
                !FcCharSetHasChar(charset, cp))
                continue;
            const std::string file = patternString(candidate, FC_FILE);
            if (!file.empty()) chosen = addFont(file, patternInt(candidate, FC_INDEX, 0), charset);
        }
        if (sorted != nullptr) FcFontSetDestroy(sorted);
        return chosen;
    }

    void startDrawing() {
        if (pages == 0) pages = 1;
    }
};

static cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string systemMonospaceFont() {
    FcInit();
    FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>("monospace"));
    FcConfigSubstitute(nullptr, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult result = FcResultNoMatch;
    FcPattern* got = FcFontMatch(nullptr, want, &result);
    FcPatternDestroy(want);
    if (got == nullptr) return "";
    std::string file = patternString(got, FC_FILE);
    FcPatternDestroy(got);
    return file;
}

PdfWriter::PdfWriter() : s_(std::make_unique<State>()) {
    FcInit();
    s_->surface =
        cairo_pdf_surface_create_for_stream(appendBytes, &s_->bytes, kPageWidth, kPageHeight);
    s_->cr = cairo_create(s_->surface);
    if (cairo_status(s_->cr) != CAIRO_STATUS_SUCCESS) s_->fail("cannot create the PDF document");
}

PdfWriter::~PdfWriter() = default;

void PdfWriter::setMonoFont(const std::string& fontPath) {
    int count = 0;
    FcPattern* query =
        FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(fontPath.c_str()), 0, nullptr, &count);
    FcCharSet* charset = nullptr;
    if (query == nullptr || FcPatternGetCharSet(query, FC_CHARSET, 0, &charset) != FcResultMatch) {
        if (query != nullptr) FcPatternDestroy(query);
        s_->fail("cannot read the font " + fontPath);
        return;
    }
    const std::string family = patternString(query, FC_FAMILY);
    std::array<std::pair<std::string, int>, kFaces> styled{};
    styled[1] = styledFile(family, true, false);
    styled[2] = styledFile(family, false, true);
    styled[3] = styledFile(family, true, true);
    s_->fonts.clear();
    s_->addFont(fontPath, 0, charset, styled);
    s_->fonts[0].mono = true;
    FcPatternDestroy(query);

    cairo_set_font_face(s_->cr, s_->fonts[0].faces[0]);
    cairo_set_font_size(s_->cr, 1000);
    cairo_text_extents_t m{};
    cairo_text_extents(s_->cr, "M", &m);
    if (cairo_status(s_->cr) != CAIRO_STATUS_SUCCESS || m.x_advance <= 0) {
        s_->fail("cannot read the font " + fontPath);
        return;
    }
    s_->monoAdvance = m.x_advance / 1000;
}

double PdfWriter::columnWidth(double size) const {
    return s_->monoAdvance * size;
}

void PdfWriter::addPage() {
    if (s_->pages > 0) cairo_show_page(s_->cr);
    ++s_->pages;
}

namespace {

// One batch of characters drawn with one font and face.
struct GlyphRun {
    std::string utf8;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    int font = -2;
};

}  // namespace

// The glyph of cp in a face, 0 when the face has none.
static unsigned long glyphIndex(cairo_t* cr, const std::string& utf8) {
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    unsigned long index = 0;
    if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(), static_cast<int>(utf8.size()),
                                         &glyphs, &count, nullptr, nullptr,
                                         nullptr) == CAIRO_STATUS_SUCCESS &&
        count > 0)
        index = glyphs[0].index;
    cairo_glyph_free(glyphs);
    return index;
}

static std::string encodeUtf8(char32_t cp) {
    utf8proc_uint8_t buf[4];
    const utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), buf);
    return std::string(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

int PdfWriter::text(double x, double baseline, double colWidth, std::string_view utf8, PdfFace face,
                    double size) {
    s_->startDrawing();
    if (s_->fonts.empty()) {
        s_->fail("no font to draw the text with");
        return 0;
    }
    cairo_t* cr = s_->cr;
    const auto faceIndex = static_cast<size_t>(face);
    cairo_set_source_rgb(cr, 0, 0, 0);
    GlyphRun run;
    const auto flush = [&] {
        if (run.glyphs.empty()) return;
        cairo_show_text_glyphs(cr, run.utf8.data(), static_cast<int>(run.utf8.size()),
                               run.glyphs.data(), static_cast<int>(run.glyphs.size()),
                               run.clusters.data(), static_cast<int>(run.clusters.size()),
                               static_cast<cairo_text_cluster_flags_t>(0));
        run = GlyphRun{};
    };
    int col = 0;
    for (size_t pos = 0; pos < utf8.size();) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n =
            utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data() + pos),
                             static_cast<utf8proc_ssize_t>(utf8.size() - pos), &cp);
        const size_t len = n > 0 ? static_cast<size_t>(n) : 1;
        pos += len;
        char32_t ch = n > 0 ? static_cast<char32_t>(cp) : kPlaceholder;
        const int cols = pdfColumns(ch);
        if (ch < 0x20 || (ch >= 0x7f && ch < 0xa0)) ch = kPlaceholder;
        int font = s_->fontFor(ch);
        if (font < 0) {
            ch = kPlaceholder;
            font = s_->fontFor(ch);
        }
        if (font < 0) {
            ch = '?';
            font = 0;
        }
        if (ch == ' ') {
            col += cols;
            continue;
        }
        if (font != run.font) {
            flush();
            run.font = font;
            cairo_set_font_face(cr, s_->fonts[static_cast<size_t>(font)].faces[faceIndex]);
            cairo_set_font_size(cr, size);
        }
        const std::string bytes = encodeUtf8(ch);
        const unsigned long glyph = glyphIndex(cr, bytes);
        double gx = x + col * colWidth;
        const bool fallback = !s_->fonts[static_cast<size_t>(font)].mono && cols > 0;
        if (fallback) {
            // A fallback glyph is widened or narrowed a little to fill its columns, so that
            // readers see no gap between two wide characters, and sits in their middle.
            cairo_glyph_t g{glyph, 0, 0};
            cairo_text_extents_t ext{};
            cairo_set_font_size(cr, size);
            cairo_glyph_extents(cr, &g, 1, &ext);
            const double fill = ext.x_advance > 0 ? cols * colWidth / ext.x_advance : 1;
            const double stretch = std::clamp(fill, 0.8, 1.25);
            gx += (cols * colWidth - ext.x_advance * stretch) / 2;
            flush();
            run.font = font;
            cairo_matrix_t m;
            cairo_matrix_init_scale(&m, size * stretch, size);
            cairo_set_font_matrix(cr, &m);
        }
        run.glyphs.push_back({glyph, gx, baseline});
        run.clusters.push_back({static_cast<int>(bytes.size()), 1});
        run.utf8 += bytes;
        col += cols;
        if (fallback) {
            flush();
            cairo_set_font_size(cr, size);
            run.font = font;
        }
    }
    flush();
    return col;
}

void PdfWriter::rule(double x0, double x1, double y, double thickness) {
    s_->startDrawing();
    cairo_set_source_rgb(s_->cr, 0, 0, 0);
    cairo_set_line_width(s_->cr, thickness);
    cairo_move_to(s_->cr, x0, y);
    cairo_line_to(s_->cr, x1, y);
    cairo_stroke(s_->cr);
}

std::string PdfWriter::output(const std::string& path) {
    if (!s_->error.empty()) return s_->error;
    s_->startDrawing();
    cairo_destroy(s_->cr);
    s_->cr = nullptr;
    cairo_surface_finish(s_->surface);
    if (cairo_surface_status(s_->surface) != CAIRO_STATUS_SUCCESS) {
        s_->fail(std::string("cannot lay out the PDF file: ") +
                 cairo_status_to_string(cairo_surface_status(s_->surface)));
        return s_->error;
    }
    if (const SysStatus st = replaceFile(path, s_->bytes); !st) s_->fail(st.reason);
    return s_->error;
}

int PdfWriter::pageCount() const {
    return s_->pages;
}
