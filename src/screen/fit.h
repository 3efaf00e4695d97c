// Fitting text to a width, as every screen lays out its rows.
#pragma once

#include <string>

#include "platform/measures.h"

// `s` padded with spaces or cut to exactly `width` bytes; "" for a width below 1. The measure is
// bytes, so a multi-byte character counts as its length and a cut may fall inside one.
std::string qyFit(const std::string& s, i64 width);
