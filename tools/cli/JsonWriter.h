#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes one compact JSON value. Commas and nesting are tracked here so that callers only say
// what comes next. Text is taken as UTF-8 where it is valid and as Latin-1 byte by byte where it
// is not (GIF comments carry no declared encoding), so the output is always valid JSON.
class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(const std::string& key);
    JsonWriter& String(const std::string& value);
    JsonWriter& Number(int64_t value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    JsonWriter& Field(const std::string& key, const std::string& value) { return Key(key).String(value); }
    JsonWriter& Field(const std::string& key, const char* value) { return Key(key).String(value); }
    JsonWriter& Field(const std::string& key, int64_t value) { return Key(key).Number(value); }
    JsonWriter& Field(const std::string& key, int value) { return Key(key).Number(value); }
    JsonWriter& Field(const std::string& key, bool value) { return Key(key).Bool(value); }
    JsonWriter& StringArray(const std::string& key, const std::vector<std::string>& values);

    const std::string& Text() const { return text_; }

private:
    void BeforeValue();
    void AppendQuoted(const std::string& value);

    std::string text_;
    std::vector<bool> needComma_;
    bool afterKey_ = false;
};
