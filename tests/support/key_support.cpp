/*
 * Feeds keys to Form_Key one by one; typeKeys steps through text by runeLenAt's lengths, sending
 * each piece as one key and a space as "space".
 */
#include "support/key_support.h"

#include "document/buffer.h"
#include "input/keys.h"

void pressKeys(std::initializer_list<std::string> keys) {
    for (const std::string& k : keys) Form_Key(k);
}

void typeKeys(const std::string& text) {
    for (i64 i = 0; i < byteLen(text);) {
        const i64 n = runeLenAt(text, i);
        const std::string key = text.substr(static_cast<size_t>(i), static_cast<size_t>(n));
        Form_Key(key == " " ? "space" : key);
        i += n;
    }
}
