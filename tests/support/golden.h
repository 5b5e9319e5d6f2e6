#pragma once

// The golden frames of the golden_tests program: each frame drawn is compared pixel by pixel with the
// picture kept for it, or, run with --update-golden, written as the new one.

#include <gtest/gtest.h>

#include <string>

#include "picture.h"

namespace ch {

// Set by golden_tests' main from --update-golden.
extern bool updateGolden;

namespace test {

inline void expectGolden(const std::string& path, const content::Picture& frame) {
    SCOPED_TRACE(path);
    if (updateGolden) {
        ASSERT_TRUE(content::writePng(path, frame));
        return;
    }
    content::Picture golden;
    ASSERT_TRUE(content::readPng(path, golden)) << "no golden frame " << path;
    ASSERT_EQ(golden.width(), frame.width());
    ASSERT_EQ(golden.height(), frame.height());
    size_t differing = 0;
    for (size_t i = 0; i < frame.pixels().size(); ++i) {
        differing += frame.pixels()[i] != golden.pixels()[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u);
}

}  // namespace test
}  // namespace ch
