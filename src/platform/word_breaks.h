// Word breaks in the scripts whose words run together with nothing between them and no rule to
// find their ends: Thai, Lao, Khmer, Myanmar and their neighbours. Only a word list tells where
// one word ends and the next begins; ICU's line breaker has such lists, so it is asked for runs of
// these characters alone, and everything else keeps the rule-based breaks of platform/text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Whether the Unicode line-breaking rules leave the breaks around this character to a word list.
bool isDictionaryScriptChar(int32_t codepoint);

// The byte offsets strictly inside `run` (well-formed UTF-8, all of it such characters, as
// isDictionaryScriptChar tells) where a word ends and a line may break, in ascending order,
// appended to `out`. Nothing when the breaker cannot be had: the run then stays whole.
void dictionaryWordBreaks(std::string_view run, std::vector<size_t>& out);
