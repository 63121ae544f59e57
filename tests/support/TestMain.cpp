#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace testing_support
{
void prepareX11ForThreadsAndErrors();
}

namespace
{
// JUCE reads HOME for the user's folders: tests never touch the real ones. Its temporary folder
// (TMPDIR) is private too: test processes run side by side, and two of them picking the same
// "nonexistent" name in a shared /tmp would write into, and delete, each other's files.
void usePrivateHomeAndTemporaryFolder()
{
    char pattern[] = "/tmp/ormelt-test-home-XXXXXX";

    if (const char* dir = mkdtemp (pattern))
    {
        setenv ("HOME", dir, 1);

        const auto temporary = std::filesystem::path (dir) / "tmp";
        std::error_code error;

        if (std::filesystem::create_directory (temporary, error))
            setenv ("TMPDIR", temporary.c_str(), 1);
    }
}
} // namespace

int main (int argc, char** argv)
{
    testing_support::prepareX11ForThreadsAndErrors();
    usePrivateHomeAndTemporaryFolder();

    testing::InitGoogleTest (&argc, argv);

    juce::ScopedJuceInitialiser_GUI juce;
    const auto result = RUN_ALL_TESTS();

    if (const char* home = std::getenv ("HOME"); home != nullptr && std::string (home).rfind ("/tmp/ormelt-test-home-", 0) == 0)
    {
        std::error_code ignored;
        std::filesystem::remove_all (home, ignored);
    }

    return result;
}
