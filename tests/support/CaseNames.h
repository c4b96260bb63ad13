#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace kelvo::test {

// A table case's test name from its `name` field, every character but letters and digits
// turned into "_" as test names require: INSTANTIATE_TEST_SUITE_P(..., test::CaseName()).
struct CaseName
{
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case> &info) const
    {
        std::string name = info.param.name;
        for (char &ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    }
};

} // namespace kelvo::test
