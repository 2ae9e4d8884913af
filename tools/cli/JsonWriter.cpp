/*
 * Builds JSON text in one string through chained calls that add commas themselves. A stack holds
 * one flag per open object or array, telling whether it already has a member, and a key sets a
 * flag so the value after it gets no comma. Strings are quoted and escaped, with valid UTF-8
 * passed through unchanged.
 */
#include "tools/cli/JsonWriter.h"

#include <cstdio>

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not one.
size_t Utf8SequenceLength(const std::string& s, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    size_t length;
    uint32_t codePoint;
    // Lead bytes C0 and C1 are excluded because they could only start overlong two-byte forms, and
    // F5 and above would exceed U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > s.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    // For example, E2 82 AC decodes to 0x20AC, which is at least 0x800, so 3 is returned. ED A0 80
    // decodes to 0xD800, a surrogate, so it gives 0.
    const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return overlong || surrogate || codePoint > 0x10FFFF ? 0 : length;
}

}  // namespace

void JsonWriter::BeforeValue()
{
    // A value right after its key takes no comma, because the key already wrote one if one was
    // needed.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // At top level the stack is empty and nothing is added. Inside a container the first value
    // writes no comma and marks the container so that later values do.
    if (!needComma_.empty()) {
        if (needComma_.back()) {
            text_ += ',';
        }
        needComma_.back() = true;
    }
}

JsonWriter& JsonWriter::BeginObject()
{
    BeforeValue();
    text_ += '{';
    needComma_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndObject()
{
    // A closing bracket never takes a comma. Each End must match an open Begin, since it pops that
    // container's flag.
    text_ += '}';
    needComma_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::BeginArray()
{
    BeforeValue();
    text_ += '[';
    needComma_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndArray()
{
    text_ += ']';
    needComma_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Key(const std::string& key)
{
    BeforeValue();
    AppendQuoted(key);
    text_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(const std::string& value)
{
    BeforeValue();
    AppendQuoted(value);
    return *this;
}

JsonWriter& JsonWriter::Number(int64_t value)
{
    BeforeValue();
    text_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value)
{
    BeforeValue();
    text_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    BeforeValue();
    text_ += "null";
    return *this;
}

JsonWriter& JsonWriter::StringArray(const std::string& key, const std::vector<std::string>& values)
{
    Key(key).BeginArray();
    for (const std::string& value : values) {
        String(value);
    }
    return EndArray();
}

void JsonWriter::AppendQuoted(const std::string& value)
{
    text_ += '"';
    for (size_t i = 0; i < value.size();) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c >= 0x80) {
            const size_t length = Utf8SequenceLength(value, i);
            if (length > 0) {
                text_.append(value, i, length);
                i += length;
                continue;
            }
        }
        char escaped[8];
        switch (c) {
        case '"': text_ += "\\\""; break;
        case '\\': text_ += "\\\\"; break;
        case '\n': text_ += "\\n"; break;
        case '\r': text_ += "\\r"; break;
        case '\t': text_ += "\\t"; break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                text_ += escaped;
            } else {
                text_ += static_cast<char>(c);
            }
        }
        ++i;
    }
    text_ += '"';
}
