// storeconfig-cli get, through the real executable, on files in a scratch folder.
#include <gtest/gtest.h>

#include <string>

#include "cli/tests/cli_fixture.h"
#include "test_support/test_support.h"

using namespace storeconfig;

namespace {

using cli::testing::Cli;
using cli::testing::Result;

// The first call runs before Provision, while config.ini does not exist: exit code 1, and nothing
// on standard output that a script could take for a value. A key the tool does not know exits with
// 2 instead.
TEST_F(Cli, GetPrintsOneValueInTheClear) {
  const Result missing = ::Cli({"get", "UNITNAME"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("there is no " + dir_.File("config.ini")), std::string::npos);
  Provision();
  EXPECT_EQ(::Cli({"get", "USERPASSL"}).out, "s3cret\n");
  EXPECT_EQ(::Cli({"get", "UNITNAME"}).out, "华东区\n");
  const Result unknown = ::Cli({"get", "PASSWORD"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_NE(unknown.err.find("unknown key"), std::string::npos);
}

}  // namespace
