#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>

#include "platform/core/Assert.h"

namespace stackfort {

// Death tests re-run the binary for each statement ("threadsafe"), as forking a process with
// sanitizer and store threads is not safe. No core files are left behind.
class AssertionDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kAssertionsEnabled) GTEST_SKIP() << "assertions are compiled out in this build";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        getrlimit(RLIMIT_CORE, &coreLimit_);
        const rlimit none{0, coreLimit_.rlim_max};
        setrlimit(RLIMIT_CORE, &none);
    }
    void TearDown() override {
        if (kAssertionsEnabled) setrlimit(RLIMIT_CORE, &coreLimit_);
    }

private:
    rlimit coreLimit_{};
};

}  // namespace stackfort
