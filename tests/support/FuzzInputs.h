#pragma once

#include "tests/support/TestData.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The inputs a fuzz regression test replays: every file in the given folders of tests/data
// (notes in .md files aside), as paths relative to that folder, sorted so runs list them alike.
inline std::vector<std::string> FuzzInputsIn(const std::vector<std::string>& folders)
{
    const std::filesystem::path data = TestDataPath("");
    std::vector<std::string> files;
    for (const std::string& folder : folders) {
        for (const auto& entry : std::filesystem::directory_iterator(data / folder)) {
            if (entry.path().extension() != ".md") {
                files.push_back(std::filesystem::relative(entry.path(), data).generic_string());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The bytes of a file in tests/data.
inline std::vector<uint8_t> TestDataBytes(const std::string& name)
{
    std::ifstream in(TestDataPath(name), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A test name made from a path: what is not a letter or digit becomes '_'.
inline std::string FuzzInputTestName(const std::string& path)
{
    std::string name = path;
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}
