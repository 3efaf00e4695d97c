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
#include "platform/shared_library.h"

// cairo and fontconfig are loaded by the first PDF, not at start-up: with their own dependencies
// (FreeType, pixman, libpng, the X client libraries) they cost an editing session that never
// writes a PDF more memory than the rest of the program's libraries together. The functions are
// typed by the libraries' own headers.
// clang-format off
#define QY_CAIRO_FUNCTIONS(X) \
    X(cairo_create) X(cairo_destroy) X(cairo_font_face_destroy) \
    X(cairo_ft_font_face_create_for_pattern) X(cairo_ft_font_face_set_synthesize) \
    X(cairo_get_scaled_font) X(cairo_glyph_extents) X(cairo_glyph_free) X(cairo_line_to) \
    X(cairo_matrix_init_scale) X(cairo_move_to) X(cairo_pdf_surface_create_for_stream) \
    X(cairo_scaled_font_text_to_glyphs) X(cairo_set_font_face) X(cairo_set_font_matrix) \
    X(cairo_set_font_size) X(cairo_set_line_width) X(cairo_set_source_rgb) X(cairo_show_page) \
    X(cairo_show_text_glyphs) X(cairo_status) X(cairo_status_to_string) X(cairo_stroke) \
    X(cairo_surface_destroy) X(cairo_surface_finish) X(cairo_surface_status) \
    X(cairo_text_extents)
#define QY_FONTCONFIG_FUNCTIONS(X) \
    X(FcCharSetAddChar) X(FcCharSetCopy) X(FcCharSetCreate) X(FcCharSetDestroy) \
    X(FcCharSetHasChar) X(FcConfigSubstitute) X(FcDefaultSubstitute) X(FcFontMatch) \
    X(FcFontSetDestroy) X(FcFontSort) X(FcFreeTypeQuery) X(FcInit) X(FcNameParse) \
    X(FcPatternAddCharSet) X(FcPatternAddInteger) X(FcPatternAddString) X(FcPatternCreate) \
    X(FcPatternDestroy) X(FcPatternGetBool) X(FcPatternGetCharSet) X(FcPatternGetInteger) \
    X(FcPatternGetString)
// clang-format on

namespace {

struct PdfLibraries {
#define QY_DECLARE(name) decltype(&::name) name;
    QY_CAIRO_FUNCTIONS(QY_DECLARE)
    QY_FONTCONFIG_FUNCTIONS(QY_DECLARE)
#undef QY_DECLARE
};

// Filled once by loadPdfLibraries(), which every way into this module passes first.
PdfLibraries lib;

}  // namespace

std::string loadPdfLibraries() {
    // Asked once for the run: a library missing now stays missing until the editor restarts.
    static const std::string failure = [] {
        std::string why;
        void* cairo = loadSharedLibrary(QY_CAIRO_SONAME, why);
        if (cairo == nullptr) return libraryMissing(QY_CAIRO_SONAME);
        // cairo brought fontconfig in with it; this is the same copy, found by its own name.
        void* fontconfig = loadSharedLibrary(QY_FONTCONFIG_SONAME, why);
        if (fontconfig == nullptr) return libraryMissing(QY_FONTCONFIG_SONAME);
        bool bound = true;
#define QY_BIND(name) bound = bound && bindSymbol(cairo, #name, lib.name, why);
        QY_CAIRO_FUNCTIONS(QY_BIND)
#undef QY_BIND
#define QY_BIND(name) bound = bound && bindSymbol(fontconfig, #name, lib.name, why);
        QY_FONTCONFIG_FUNCTIONS(QY_BIND)
#undef QY_BIND
        return bound ? std::string() : "PDF output cannot use its libraries: " + why;
    }();
    return failure;
}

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
    FcPattern* pattern = lib.FcPatternCreate();
    lib.FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(file.c_str()));
    lib.FcPatternAddInteger(pattern, FC_INDEX, index);
    cairo_font_face_t* face = lib.cairo_ft_font_face_create_for_pattern(pattern);
    lib.FcPatternDestroy(pattern);
    if (synthesize != 0) lib.cairo_ft_font_face_set_synthesize(face, synthesize);
    return face;
}

std::string patternString(FcPattern* pattern, const char* key) {
    FcChar8* value = nullptr;
    if (lib.FcPatternGetString(pattern, key, 0, &value) != FcResultMatch || value == nullptr)
        return "";
    return reinterpret_cast<const char*>(value);
}

int patternInt(FcPattern* pattern, const char* key, int otherwise) {
    int value = otherwise;
    lib.FcPatternGetInteger(pattern, key, 0, &value);
    return value;
}

// The installed file of `family` in a bold or oblique style; "" when the family has none and the
// style has to be made from the regular face.
std::pair<std::string, int> styledFile(const std::string& family, bool bold, bool oblique) {
    FcPattern* want = lib.FcPatternCreate();
    lib.FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    lib.FcPatternAddInteger(want, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    lib.FcPatternAddInteger(want, FC_SLANT, oblique ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
    lib.FcConfigSubstitute(nullptr, want, FcMatchPattern);
    lib.FcDefaultSubstitute(want);
    FcResult result = FcResultNoMatch;
    FcPattern* got = lib.FcFontMatch(nullptr, want, &result);
    lib.FcPatternDestroy(want);
    std::pair<std::string, int> found;
    if (got != nullptr) {
        const bool sameFamily = patternString(got, FC_FAMILY) == family;
        const bool isBold = patternInt(got, FC_WEIGHT, FC_WEIGHT_REGULAR) >= FC_WEIGHT_BOLD;
        const bool isSlanted = patternInt(got, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
        if (sameFamily && isBold == bold && isSlanted == oblique)
            found = {patternString(got, FC_FILE), patternInt(got, FC_INDEX, 0)};
        lib.FcPatternDestroy(got);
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
        if (cr != nullptr) lib.cairo_destroy(cr);
        if (surface != nullptr) lib.cairo_surface_destroy(surface);
        for (Font& font : fonts) {
            for (cairo_font_face_t* face : font.faces)
                if (face != nullptr) lib.cairo_font_face_destroy(face);
            if (font.charset != nullptr) lib.FcCharSetDestroy(font.charset);
        }
    }

    // A font file with its four faces; the styled ones made from it unless given.
    int addFont(const std::string& file, int index, FcCharSet* charset,
                const std::array<std::pair<std::string, int>, kFaces>& styled = {}) {
        Font font;
        font.charset = lib.FcCharSetCopy(charset);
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
        if (!fonts.empty() && lib.FcCharSetHasChar(fonts[0].charset, cp)) return 0;
        if (const auto it = fontOf.find(cp); it != fontOf.end()) return it->second;
        int chosen = -1;
        for (size_t k = 1; k < fonts.size() && chosen < 0; ++k)
            if (lib.FcCharSetHasChar(fonts[k].charset, cp)) chosen = static_cast<int>(k);
        if (chosen < 0) chosen = searchInstalled(cp);
        fontOf[cp] = chosen;
        return chosen;
    }

    int searchInstalled(char32_t cp) {
        FcPattern* want = lib.FcNameParse(reinterpret_cast<const FcChar8*>("monospace"));
        FcCharSet* needed = lib.FcCharSetCreate();
        lib.FcCharSetAddChar(needed, cp);
        lib.FcPatternAddCharSet(want, FC_CHARSET, needed);
        lib.FcCharSetDestroy(needed);
        lib.FcConfigSubstitute(nullptr, want, FcMatchPattern);
        lib.FcDefaultSubstitute(want);
        FcResult result = FcResultNoMatch;
        FcFontSet* sorted = lib.FcFontSort(nullptr, want, FcFalse, nullptr, &result);
        lib.FcPatternDestroy(want);
        int chosen = -1;
        for (int i = 0; sorted != nullptr && i < sorted->nfont && chosen < 0; ++i) {
            FcPattern* candidate = sorted->fonts[i];
            FcCharSet* charset = nullptr;
            FcBool color = FcFalse, scalable = FcFalse;
            lib.FcPatternGetBool(candidate, FC_COLOR, 0, &color);
            lib.FcPatternGetBool(candidate, FC_SCALABLE, 0, &scalable);
            // Colour (bitmap) emoji fonts do not survive into a PDF as text.
            if (color || !scalable) continue;
            if (lib.FcPatternGetCharSet(candidate, FC_CHARSET, 0, &charset) != FcResultMatch ||
                !lib.FcCharSetHasChar(charset, cp))
                continue;
            const std::string file = patternString(candidate, FC_FILE);
            if (!file.empty()) chosen = addFont(file, patternInt(candidate, FC_INDEX, 0), charset);
        }
        if (sorted != nullptr) lib.FcFontSetDestroy(sorted);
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
    if (!loadPdfLibraries().empty()) return "";
    lib.FcInit();
    FcPattern* want = lib.FcNameParse(reinterpret_cast<const FcChar8*>("monospace"));
    lib.FcConfigSubstitute(nullptr, want, FcMatchPattern);
    lib.FcDefaultSubstitute(want);
    FcResult result = FcResultNoMatch;
    FcPattern* got = lib.FcFontMatch(nullptr, want, &result);
    lib.FcPatternDestroy(want);
    if (got == nullptr) return "";
    std::string file = patternString(got, FC_FILE);
    lib.FcPatternDestroy(got);
    return file;
}

PdfWriter::PdfWriter() : s_(std::make_unique<State>()) {
    // Without its libraries the writer draws nothing and output() reports why.
    if (const std::string missing = loadPdfLibraries(); !missing.empty()) {
        s_->fail(missing);
        return;
    }
    lib.FcInit();
    s_->surface =
        lib.cairo_pdf_surface_create_for_stream(appendBytes, &s_->bytes, kPageWidth, kPageHeight);
    s_->cr = lib.cairo_create(s_->surface);
    if (lib.cairo_status(s_->cr) != CAIRO_STATUS_SUCCESS)
        s_->fail("cannot create the PDF document");
}

PdfWriter::~PdfWriter() = default;

void PdfWriter::setMonoFont(const std::string& fontPath) {
    if (s_->cr == nullptr) return;
    int count = 0;
    FcPattern* query =
        lib.FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(fontPath.c_str()), 0, nullptr, &count);
    FcCharSet* charset = nullptr;
    if (query == nullptr ||
        lib.FcPatternGetCharSet(query, FC_CHARSET, 0, &charset) != FcResultMatch) {
        if (query != nullptr) lib.FcPatternDestroy(query);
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
    lib.FcPatternDestroy(query);

    lib.cairo_set_font_face(s_->cr, s_->fonts[0].faces[0]);
    lib.cairo_set_font_size(s_->cr, 1000);
    cairo_text_extents_t m{};
    lib.cairo_text_extents(s_->cr, "M", &m);
    if (lib.cairo_status(s_->cr) != CAIRO_STATUS_SUCCESS || m.x_advance <= 0) {
        s_->fail("cannot read the font " + fontPath);
        return;
    }
    s_->monoAdvance = m.x_advance / 1000;
}

double PdfWriter::columnWidth(double size) const {
    return s_->monoAdvance * size;
}

void PdfWriter::addPage() {
    if (s_->cr == nullptr) return;
    if (s_->pages > 0) lib.cairo_show_page(s_->cr);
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
    cairo_scaled_font_t* scaled = lib.cairo_get_scaled_font(cr);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    unsigned long index = 0;
    if (lib.cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(),
                                             static_cast<int>(utf8.size()), &glyphs, &count,
                                             nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        count > 0)
        index = glyphs[0].index;
    lib.cairo_glyph_free(glyphs);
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
    lib.cairo_set_source_rgb(cr, 0, 0, 0);
    GlyphRun run;
    const auto flush = [&] {
        if (run.glyphs.empty()) return;
        lib.cairo_show_text_glyphs(cr, run.utf8.data(), static_cast<int>(run.utf8.size()),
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
            lib.cairo_set_font_face(cr, s_->fonts[static_cast<size_t>(font)].faces[faceIndex]);
            lib.cairo_set_font_size(cr, size);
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
            lib.cairo_set_font_size(cr, size);
            lib.cairo_glyph_extents(cr, &g, 1, &ext);
            const double fill = ext.x_advance > 0 ? cols * colWidth / ext.x_advance : 1;
            const double stretch = std::clamp(fill, 0.8, 1.25);
            gx += (cols * colWidth - ext.x_advance * stretch) / 2;
            flush();
            run.font = font;
            cairo_matrix_t m;
            lib.cairo_matrix_init_scale(&m, size * stretch, size);
            lib.cairo_set_font_matrix(cr, &m);
        }
        run.glyphs.push_back({glyph, gx, baseline});
        run.clusters.push_back({static_cast<int>(bytes.size()), 1});
        run.utf8 += bytes;
        col += cols;
        if (fallback) {
            flush();
            lib.cairo_set_font_size(cr, size);
            run.font = font;
        }
    }
    flush();
    return col;
}

void PdfWriter::rule(double x0, double x1, double y, double thickness) {
    if (s_->cr == nullptr) return;
    s_->startDrawing();
    lib.cairo_set_source_rgb(s_->cr, 0, 0, 0);
    lib.cairo_set_line_width(s_->cr, thickness);
    lib.cairo_move_to(s_->cr, x0, y);
    lib.cairo_line_to(s_->cr, x1, y);
    lib.cairo_stroke(s_->cr);
}

std::string PdfWriter::output(const std::string& path) {
    if (!s_->error.empty()) return s_->error;
    s_->startDrawing();
    lib.cairo_destroy(s_->cr);
    s_->cr = nullptr;
    lib.cairo_surface_finish(s_->surface);
    if (lib.cairo_surface_status(s_->surface) != CAIRO_STATUS_SUCCESS) {
        s_->fail(std::string("cannot lay out the PDF file: ") +
                 lib.cairo_status_to_string(lib.cairo_surface_status(s_->surface)));
        return s_->error;
    }
    if (const SysStatus st = replaceFile(path, s_->bytes); !st) s_->fail(st.reason);
    return s_->error;
}

int PdfWriter::pageCount() const {
    return s_->pages;
}
