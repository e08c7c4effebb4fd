/*
 * Passes a null request to fltInfo, fltLoad and fltSave and expects ERR_NULL_REQUEST from each,
 * with the kernel log still empty.
 */
#include "filter/exports.h"
#include "filter/result_codes.h"
#include "tests/support/kernel_fixture.h"

namespace {

using NullRequestTest = KernelTest;

TEST_F(NullRequestTest, EveryOperationRejectsANullRequestWithoutAKernelCall) {
  EXPECT_EQ(fltInfo(nullptr), ERR_NULL_REQUEST);
  EXPECT_EQ(fltLoad(nullptr), ERR_NULL_REQUEST);
  EXPECT_EQ(fltSave(nullptr), ERR_NULL_REQUEST);
  EXPECT_EQ(tkLogCount(), 0u);
}

} // namespace
