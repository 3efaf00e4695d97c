// Readable failure messages for the export model's values.
#pragma once

#include <ostream>

#include "export/export_model.h"

inline void PrintTo(const TextRun& run, std::ostream* os) {
    *os << "{\"" << run.text << "\", " << run.attrs << "}";
}
