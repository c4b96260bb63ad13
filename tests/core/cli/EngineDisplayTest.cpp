/*
 * Tables of engine text and what the user is shown instead. EngineDisplay::message removes escape
 * sequences and puts the application's name in place of the engine's, version picks a dotted
 * version out of a line, and appVersion settles what to show for the application itself. The
 * descriptions of CLIError are checked alongside, because the engine text inside them goes through
 * the same rewriting.
 */
#include "core/cli/CLIError.h"
#include "core/cli/EngineDisplay.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

struct Rewrite
{
    const char *input;
    const char *expected;
};

class EngineMessageTest : public ::testing::TestWithParam<Rewrite>
{};

TEST_P(EngineMessageTest, RewritesForDisplay)
{
    const Rewrite &c = GetParam();
    // Compared as UTF-8 std::string, which matches the table's literals by content.
    EXPECT_EQ(EngineDisplay::message(QString::fromUtf8(c.input)).toStdString(), c.expected);
}

// Two rows depend on the order of the steps. Escape sequences must go before the name is looked
// for, or the "m" that ends the colour code in the last row would join "mole" into a longer word.
// The install command must be matched before the bare name, or its "mole" would already be
// replaced. A full stop after the name is accepted, but one that leads on to more text is not:
// "Mole." changes, "mole.log" stays. "mo" changes only before a blank and a known command or
// option, so "mo later" stays.
INSTANTIATE_TEST_SUITE_P(
    Table, EngineMessageTest,
    ::testing::Values(
        // install command, any case, rest of the sentence kept
        Rewrite{"Run brew install mole first.", "Run the Homebrew installation command first."},
        Rewrite{"BREW INSTALL MOLE now", "the Homebrew installation command now"},
        // the name as a word, also before a sentence's full stop
        Rewrite{"mole is ready", "Kelvo is ready"},
        Rewrite{"Thanks for using Mole.", "Thanks for using Kelvo."},
        Rewrite{"MOLE!", "Kelvo!"},
        // paths, longer words, hyphens, file extensions stay
        Rewrite{"see ~/.config/mole", "see ~/.config/mole"},
        Rewrite{"moles and molecule", "moles and molecule"},
        Rewrite{"guacamole", "guacamole"},
        Rewrite{"mole_x x_mole mole2", "mole_x x_mole mole2"},
        Rewrite{"mole-app and app-mole", "mole-app and app-mole"},
        Rewrite{"mole.log", "mole.log"},
        Rewrite{"mole/bin", "mole/bin"},
        Rewrite{".mole", ".mole"},
        // word characters and blanks in their Unicode meaning
        Rewrite{"émole and moleé", "émole and moleé"},
        Rewrite{"mo\u00a0clean", "Kelvo\u00a0clean"},
        // the command word before a subcommand
        Rewrite{"Run mo clean to free space", "Run Kelvo clean to free space"},
        Rewrite{"mo status", "Kelvo status"},
        Rewrite{"try mo --version", "try Kelvo --version"},
        Rewrite{"MO   optimize", "Kelvo   optimize"},
        Rewrite{"mo cleaner", "mo cleaner"},
        Rewrite{"demo clean", "demo clean"},
        Rewrite{"mo", "mo"},
        Rewrite{"mo later", "mo later"},
        // escape sequences go; other control characters stay
        Rewrite{"\x1b[1;32mDone\x1b[0m", "Done"},
        Rewrite{"\x1b[2KLine\x1b[A", "Line"},
        Rewrite{"\x1b[?25lBusy\x1b[1A\x1b[2K\x1b[?25h", "Busy"},
        Rewrite{"\x1b[?1049h\x1b[12;?5HHere", "Here"},
        Rewrite{"tab\there\x07", "tab\there\x07"},
        Rewrite{"\x1b[31mmole\x1b[0m", "Kelvo"}));

TEST(EngineVersionTest, FindsDottedVersions)
{
    // A number needs a dot to count, so "build 42" falls back to "Installed". A leading "v" is
    // left out, and a suffix begun by "-" or "+" belongs to the version up to the next blank.
    const std::pair<const char *, const char *> cases[] = {
        {"Mole version 1.14.2", "1.14.2"},
        {"mo 2.0.0-beta.1 (abc)", "2.0.0-beta.1"},
        {"v3.1+build_7.x-y tail", "3.1+build_7.x-y"},
        {"build 42", "Installed"},
        {"", "Installed"},
    };
    for (const auto &[input, expected] : cases) {
        EXPECT_EQ(EngineDisplay::version(QString::fromUtf8(input)).toStdString(), expected) << input;
    }
}

TEST(EngineVersionTest, AppVersion)
{
    EXPECT_EQ(EngineDisplay::appVersion(QVariant()), QStringLiteral("Development"));
    // A QVariant holding 5 could be converted to the text "5", so the type decides here, not
    // whether a conversion works. An empty string is still a string and comes back as it is.
    EXPECT_EQ(EngineDisplay::appVersion(QVariant(5)), QStringLiteral("Development"));
    EXPECT_EQ(EngineDisplay::appVersion(QVariant(QString())), QString());
    EXPECT_EQ(EngineDisplay::appVersion(QVariant(QStringLiteral("2.3"))), QStringLiteral("2.3"));
    // Without an argument the version set at build time is used.
    EXPECT_EQ(EngineDisplay::appVersion(), QStringLiteral(KELVO_VERSION));
}

TEST(CLIErrorTest, Descriptions)
{
    // The sentence with the exit code appears only when the engine printed nothing. Otherwise its
    // own text is shown, rewritten and without the code.
    EXPECT_EQ(CLIError::nonZeroExit(2, QString()).errorDescription(),
              QStringLiteral("Kelvo engine exited with code 2."));
    EXPECT_EQ(CLIError::nonZeroExit(1, QStringLiteral("Run brew install mole")).errorDescription(),
              QStringLiteral("Run the Homebrew installation command"));
    // blanks are output too
    EXPECT_EQ(CLIError::nonZeroExit(1, QStringLiteral("\n")).errorDescription(), QStringLiteral("\n"));
    // The engine's part is rewritten before it follows the fixed introduction; the colon ends the
    // word, so "mole:" becomes "Kelvo:".
    EXPECT_EQ(CLIError::parseFailed(QStringLiteral("mole: bad")).errorDescription(),
              QStringLiteral("Could not parse Kelvo status data: Kelvo: bad"));
    EXPECT_EQ(CLIError::adminRequired(QStringLiteral("Needs admin")).errorDescription(),
              QStringLiteral("Needs admin"));
    EXPECT_EQ(CLIError::moleNotFound().errorDescription(),
              QStringLiteral("Kelvo couldn’t find its engine. Open Settings to check the installation."));
    EXPECT_EQ(CLIError::timedOut().errorDescription(),
              QStringLiteral("Kelvo engine took too long and was stopped."));
    EXPECT_EQ(CLIError::emptyOutput().errorDescription(),
              QStringLiteral("Kelvo engine returned no output."));
    EXPECT_EQ(CLIError::cancelled().errorDescription(), QStringLiteral("Cancelled."));
    // what() gives a char pointer, so the texts are compared with STREQ and not by address.
    EXPECT_STREQ(CLIError::cancelled().what(), "Cancelled.");
}

} // namespace
