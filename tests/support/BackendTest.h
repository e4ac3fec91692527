#pragma once
// Base fixture for tests that run on a database backend: the embedded engine (local files) or
// the loopback server.
//
// Which backends a suite runs on: both where the server changes the behaviour under test
// (logins and passwords, rights the server checks, the access masks of new items, restore through
// the server's service manager, remote paths); the embedded engine alone everywhere else, since
// the statements and triggers are the same on both. Test names end in the backend
// (".../Embedded", ".../Server"); a test that needs the server without a backend parameter belongs
// to a suite named "...ServerTest" (a typed suite: "...ServerTest/<Type>"). `ctest -L server`
// runs exactly these, `ctest -R /Server$` the server variants.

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

// A suite on both backends.
#define KIVO_INSTANTIATE_BACKENDS(Fixture)                                                                      \
    INSTANTIATE_TEST_SUITE_P(Backends, Fixture,                                                                 \
                             ::testing::Values(::kivo::test::Backend::Embedded, ::kivo::test::Backend::Server), \
                             ::kivo::test::backendParamName)
// A suite on the embedded engine only.
#define KIVO_INSTANTIATE_EMBEDDED(Fixture)                                                          \
    INSTANTIATE_TEST_SUITE_P(Embedded, Fixture, ::testing::Values(::kivo::test::Backend::Embedded), \
                             ::kivo::test::backendParamName)
// A suite of what only a server does.
#define KIVO_INSTANTIATE_SERVER(Fixture)                                                        \
    INSTANTIATE_TEST_SUITE_P(Server, Fixture, ::testing::Values(::kivo::test::Backend::Server), \
                             ::kivo::test::backendParamName)
