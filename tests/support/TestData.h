#pragma once

#include <string>

// Path of a file in tests/data.
inline std::string TestDataPath(const std::string& name)
{
    return std::string(FLIPVANE_TEST_DATA) + "/" + name;
}
