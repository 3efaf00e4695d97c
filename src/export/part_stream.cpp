// Pieces end at paragraph ends: a paragraph is written whole, whatever its length, and a piece
// closes once it has gathered enough to be worth a write.
#include "export/part_stream.h"

#include "platform/files.h"

// A piece closes at the first paragraph end after it reaches this many bytes (64 KiB), so a piece
// can run longer: two 40 KiB paragraphs make one 80 KiB piece.
static constexpr size_t kPieceBytes = size_t{64} << 10;

std::uint64_t PartPieces::size() {
    std::string scratch;
    std::uint64_t total = 0;
    const auto count = [&] {
        total += scratch.size();
        scratch.clear();
    };
    paragraphs_.rewind();
    // A scanning writer must see every paragraph before begin(), so its paragraphs are counted
    // first. Only the total matters here, not the order of the bytes.
    if (writer_.scans()) {
        while (const ExportParagraph* p = paragraphs_.next()) {
            writer_.scan(*p);
            writer_.paragraph(scratch, *p);
            count();
        }
        // Marks the scan as done so that next() will not run this pass again.
        scanned_ = true;
        writer_.begin(scratch);
        count();
    } else {
        writer_.begin(scratch);
        count();
        while (const ExportParagraph* p = paragraphs_.next()) {
            writer_.paragraph(scratch, *p);
            count();
        }
    }
    writer_.end(scratch);
    count();
    // Leaves the pieces at Begin, so next() starts the part over after counting.
    rewind();
    return total;
}

void PartPieces::rewind() {
    paragraphs_.rewind();
    step_ = Step::Begin;
}

bool PartPieces::next(std::string& out) {
    switch (step_) {
        case Step::Begin:
            // For a scanning writer that has not been counted, size() runs the scan and then
            // rewinds. begin() can then see every paragraph's styles.
            if (writer_.scans() && !scanned_) size();
            writer_.begin(out);
            step_ = Step::Paragraphs;
            return true;
        case Step::Paragraphs: {
            const size_t start = out.size();
            // A Paragraphs step returns true even when it adds nothing. The step after the last
            // paragraph then moves on to End.
            while (out.size() - start < kPieceBytes) {
                const ExportParagraph* p = paragraphs_.next();
                if (p == nullptr) {
                    step_ = Step::End;
                    break;
                }
                writer_.paragraph(out, *p);
            }
            return true;
        }
        case Step::End:
            writer_.end(out);
            step_ = Step::Done;
            return true;
        case Step::Done:
            break;
    }
    return false;
}

std::string wholePart(PartWriter& writer, ParagraphSource& paragraphs) {
    PartPieces pieces(writer, paragraphs);
    pieces.rewind();
    std::string out;
    while (pieces.next(out)) {
    }
    return out;
}

SysStatus writePart(int fd, PartWriter& writer, ParagraphSource& paragraphs) {
    PartPieces pieces(writer, paragraphs);
    pieces.rewind();
    std::string buffer;
    // Twice the piece size, since one piece can overshoot kPieceBytes.
    buffer.reserve(2 * kPieceBytes);
    for (bool more = true; more;) {
        more = pieces.next(buffer);
        // Pieces gather until the buffer holds kPieceBytes; the final call writes whatever
        // remains.
        if (buffer.size() < kPieceBytes && more) continue;
        if (SysStatus st = writeAll(fd, buffer); !st) return st;
        buffer.clear();
    }
    return SysStatus::ok();
}

namespace {

// The base is built first and binds *writer before `owned` takes the pointer, so the reference
// stays valid for as long as the object lives.
struct OwningPieces : PartPieces {
    std::unique_ptr<PartWriter> owned;
    OwningPieces(std::unique_ptr<PartWriter> writer, ParagraphSource& paragraphs)
        : PartPieces(*writer, paragraphs), owned(std::move(writer)) {}
};

}  // namespace

std::shared_ptr<ZipPieces> partPieces(std::unique_ptr<PartWriter> writer,
                                      ParagraphSource& paragraphs) {
    return std::make_shared<OwningPieces>(std::move(writer), paragraphs);
}

void makeEntriesWhole(std::vector<ZipEntry>& entries) {
    for (ZipEntry& entry : entries) {
        // Entries without pieces already hold their bytes. Resetting `pieces` afterwards leaves
        // only the whole bytes.
        if (!entry.pieces) continue;
        entry.bytes.clear();
        entry.pieces->rewind();
        while (entry.pieces->next(entry.bytes)) {
        }
        entry.pieces.reset();
    }
}
