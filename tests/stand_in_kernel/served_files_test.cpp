// Names the stand-in kernel serves from its host's descriptors
// (host/kernel/served_files.h): the file behind the descriptor, at its
// start, emptied when the open asks for it, and no file of that name.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "host/kernel/served_files.h"
#include "kernel/services.h"

namespace {

std::string readAll(int32_t handle) {
  std::string bytes;
  char chunk[64];
  for (int32_t n; (n = FileRead(handle, chunk, sizeof chunk)) > 0;)
    bytes.append(chunk, static_cast<size_t>(n));
  return bytes;
}

TEST(ServedFiles, AServedNameOpensTheDescriptorsFileFromItsStart) {
  FILE *scratch = tmpfile();
  ASSERT_NE(scratch, nullptr);
  const int fd = fileno(scratch);
  ASSERT_EQ(write(fd, "served bytes", 12), 12);
  ASSERT_EQ(corvaneServeFile("/dev/null/served", fd), 0);

  const int32_t reading =
      FileOpen("/dev/null/served", KERNEL_OPEN_READ_ONLY, KERNEL_MODE_READ);
  ASSERT_GE(reading, 0);
  EXPECT_NE(reading, fd);
  EXPECT_EQ(readAll(reading), "served bytes");
  EXPECT_EQ(FileClose(reading), 0);

  // Emptied for a save; what the filter writes reaches the file.
  const int32_t writing = FileOpen("/dev/null/served",
                                   KERNEL_OPEN_WRITE_ONLY | KERNEL_OPEN_CREATE |
                                       KERNEL_OPEN_TRUNCATE,
                                   KERNEL_MODE_WRITE);
  ASSERT_GE(writing, 0);
  EXPECT_EQ(FileWrite(writing, "new", 3), 3);
  EXPECT_EQ(FileClose(writing), 0);
  char back[16] = {};
  EXPECT_EQ(pread(fd, back, sizeof back, 0), 3);
  EXPECT_STREQ(back, "new");

  // Served no more: the name is what it always was, a path to nothing.
  ASSERT_EQ(corvaneServeFile("/dev/null/served", -1), 0);
  EXPECT_LT(
      FileOpen("/dev/null/served", KERNEL_OPEN_READ_ONLY, KERNEL_MODE_READ), 0);
  fclose(scratch);
}

TEST(ServedFiles, RoomAndLengthAreBounded) {
  const std::string tooLong(CORVANE_SERVED_NAME_SIZE, 'n');
  EXPECT_EQ(corvaneServeFile(tooLong.c_str(), 0), -1);
  int served = 0;
  for (int i = 0; i < CORVANE_SERVED_FILES + 1; ++i)
    if (corvaneServeFile(("name" + std::to_string(i)).c_str(), 0) == 0)
      ++served;
  EXPECT_EQ(served, CORVANE_SERVED_FILES);
  for (int i = 0; i < CORVANE_SERVED_FILES + 1; ++i)
    corvaneServeFile(("name" + std::to_string(i)).c_str(), -1);
  // The room is given back.
  EXPECT_EQ(corvaneServeFile("again", 0), 0);
  corvaneServeFile("again", -1);
}

} // namespace
