// A GoogleTest fixture over the test kernel: a clean kernel for every test,
// and after every test nothing the filter allocated or opened is left.
#ifndef XBM_TESTS_KERNEL_FIXTURE_H
#define XBM_TESTS_KERNEL_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_kernel.h"

class KernelTest : public ::testing::Test {
protected:
  void SetUp() override { tkReset(); }
  void TearDown() override {
    EXPECT_EQ(tkLiveAllocations(), 0u) << "allocations left behind";
    EXPECT_EQ(tkOpenHandles(), 0u) << "files left open";
  }

  static void putFile(const std::string &name, const std::string &bytes) {
    tkPutFile(name.c_str(), bytes.data(), bytes.size());
  }
  static std::string fileBytes(const std::string &name) {
    std::string out(tkFileSize(name.c_str()), '\0');
    tkGetFile(name.c_str(), &out[0], out.size());
    return out;
  }
  static std::vector<TkCall> calls() {
    std::vector<TkCall> out;
    for (size_t i = 0, n = tkLogCount(); i < n; ++i)
      out.push_back(tkLogAt(i));
    return out;
  }
  // The services called since the last reset or tkClearLog, in order.
  static std::vector<int32_t> serviceSequence() {
    std::vector<int32_t> out;
    for (const TkCall &c : calls())
      out.push_back(c.service);
    return out;
  }
};

#endif
