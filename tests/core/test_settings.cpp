#include "settings.h"
#include "testenv.h"

#include <gtest/gtest.h>

// A value written is read back, and the file gets the CR LF layout staff expect.
TEST(Settings, WriteThenRead) {
    const QString file = TempDir() + "/a.ini";
    ASSERT_TRUE(WriteINI(file, "Options", "Key", "Value"));
    EXPECT_EQ(ReadINI(file, "options", "KEY", "x"), "Value");
    EXPECT_EQ(ReadBytes(file), QByteArray("[Options]\r\nKey=Value\r\n"));
}
