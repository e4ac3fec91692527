#pragma once
// Base fixture for tests that run once per backend (embedded file and loopback server).

#include "TestDatabase.h"

#include <gtest/gtest.h>

namespace kivo::test {

class BackendTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        location_ = std::make_unique<DatabaseLocation>(GetParam());
        if (!location_->available()) {
            if (qEnvironmentVariableIntValue("KIVO_REQUIRE_SERVER") == 1)
                FAIL() << "KIVO_REQUIRE_SERVER=1 but KIVO_TEST_SERVER is not set";
            GTEST_SKIP() << "no test server configured (KIVO_TEST_SERVER)";
        }
    }
    DatabaseLocation& location() { return *location_; }

private:
    std::unique_ptr<DatabaseLocation> location_;
};

inline std::string backendParamName(const ::testing::TestParamInfo<Backend>& info) {
    return backendName(info.param);
}

}  // namespace kivo::test

#define KIVO_INSTANTIATE_BACKENDS(Fixture)                                                                      \
    INSTANTIATE_TEST_SUITE_P(Backends, Fixture,                                                                 \
                             ::testing::Values(::kivo::test::Backend::Embedded, ::kivo::test::Backend::Server), \
                             ::kivo::test::backendParamName)
