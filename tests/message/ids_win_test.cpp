// The protocol's ERROR_BUSY and ERROR_TIMEOUT keep their meaning in code that also
// includes the Windows headers, whose winerror.h defines the same two names.
#include <windows.h>
#include "api/message/ids.h"
#include <gtest/gtest.h>

TEST(MessageIds, ProtocolErrorNamesWinOverWindowsHeaders)
{
    EXPECT_EQ(ERROR_BUSY, 0xFE000Cu);
    EXPECT_EQ(ERROR_TIMEOUT, 0xFE000Du);
}
