/*
 * Pins the number and the English text of each listed error code, and checks that an error keeps
 * its type and code through clone() and raise(), the pair Qt uses to carry a QException across
 * threads.
 */
#include "platform/FoundationError.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(FoundationErrorTest, EachCodeCarriesItsText)
{
    const std::pair<FoundationError::Code, const char *> table[] = {
        {FoundationError::FileNoSuchFile, "The file doesn’t exist."},
        {FoundationError::FileReadUnknown, "The file couldn’t be opened."},
        {FoundationError::FileReadNoPermission,
         "The file couldn’t be opened because you don’t have permission to view it."},
        {FoundationError::FileWriteUnknown, "The file couldn’t be saved."},
        {FoundationError::FileWriteNoPermission,
         "The file couldn’t be saved because you don’t have permission."},
        {FoundationError::FileWriteInvalidFileName, "The file name is invalid."},
        {FoundationError::PropertyListReadCorrupt,
         "The data couldn’t be read because it isn’t in the correct format."},
    };
    // Paired with the table by index, so both must keep the same order and length: index 2 ties
    // FileReadNoPermission to 257.
    const int codes[] = {4, 256, 257, 512, 513, 514, 3840};
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const FoundationError error(table[i].first);
        EXPECT_EQ(int(error.code()), codes[i]);
        EXPECT_EQ(error.description(), QString::fromUtf8(table[i].second));
        // The comparison is byte by byte, so what() must return UTF-8 with the curly apostrophe
        // intact.
        EXPECT_STREQ(error.what(), table[i].second);
    }
}

TEST(FoundationErrorTest, TravelsThroughAFuture)
{
    // The original is a temporary that dies at the end of this statement, so the clone must stand
    // on its own. It must also throw as FoundationError, or the catch below would not match.
    std::unique_ptr<QException> copy(FoundationError(FoundationError::FileNoSuchFile).clone());
    try {
        copy->raise();
        ADD_FAILURE();
    } catch (const FoundationError &error) {
        EXPECT_EQ(error.code(), FoundationError::FileNoSuchFile);
    }
}

} // namespace
} // namespace kelvo
