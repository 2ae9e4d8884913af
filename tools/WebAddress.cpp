/*
 * Recognises an http or https address by its scheme, a host that does not open with a slash, and
 * no byte at or below a space, nor DEL.
 */
#include "tools/WebAddress.h"

#include <cctype>

namespace {

bool StartsWithIgnoringCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size() ||
            std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsWebAddress(const std::string& text)
{
    size_t host = 0;
    if (StartsWithIgnoringCase(text, "http://")) {
        host = 7;
    } else if (StartsWithIgnoringCase(text, "https://")) {
        host = 8;
    } else {
        return false;
    }
    if (host == text.size() || text[host] == '/') {
        return false;
    }
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7F') {
            return false;
        }
    }
    return true;
}
