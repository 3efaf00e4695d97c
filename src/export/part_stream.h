// A file of an export (an HTML page, the body of an office package) written a paragraph at a
// time, so that its text is never whole in memory: what stands before the paragraphs, each
// paragraph, and what follows them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/export_model.h"
#include "platform/status.h"
#include "platform/zip.h"

class PartWriter {
   public:
    virtual ~PartWriter() = default;
    virtual void begin(std::string& out) = 0;
    virtual void paragraph(std::string& out, const ExportParagraph& p) = 0;
    virtual void end(std::string& out) = 0;
    // A writer whose opening depends on every paragraph (the styles they use) says so; it sees
    // each of them through scan() before its begin() is asked for.
    virtual bool scans() const { return false; }
    virtual void scan(const ExportParagraph&) {}
};

// The part in pieces of some tens of kilobytes, each ended at a paragraph's end.
class PartPieces : public ZipPieces {
   public:
    PartPieces(PartWriter& writer, ParagraphSource& paragraphs)
        : writer_(writer), paragraphs_(paragraphs) {}
    // Counts the part with a pass over every paragraph (the scan, where the writer asks for one).
    std::uint64_t size() override;
    void rewind() override;
    bool next(std::string& out) override;

   private:
    PartWriter& writer_;
    ParagraphSource& paragraphs_;
    bool scanned_ = false;
    enum class Step { Begin, Paragraphs, End, Done } step_ = Step::Begin;
};

// The whole part in one string, for parts known to be small.
std::string wholePart(PartWriter& writer, ParagraphSource& paragraphs);

// The part written to `fd` piece by piece.
SysStatus writePart(int fd, PartWriter& writer, ParagraphSource& paragraphs);

// Pieces that own their writer, for an archive's entry.
std::shared_ptr<ZipPieces> partPieces(std::unique_ptr<PartWriter> writer,
                                      ParagraphSource& paragraphs);

// Every entry made of pieces made whole, for callers that want the parts' bytes.
void makeEntriesWhole(std::vector<ZipEntry>& entries);
