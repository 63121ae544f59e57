/*
 * Checks how startup options are loaded from a TOML file, read with a fallback, declared with a
 * description and default, and logged. Loading happens inside the StartupOptions constructor, so
 * each test writes the file and starts capturing the log before it creates the object. Whatever
 * goes wrong while loading, construction must succeed and leave no values behind, so that getBool
 * returns the caller's fallback. The last test follows the same path through MainPluginProcessor
 * and the home folder.
 */
#include <juce/StartupOptions.h>
#include <processor/MainPluginProcessor.h>
#include <support/CapturedLog.h>

#include <gtest/gtest.h>

using spdlog::level::err;
using spdlog::level::info;

namespace
{
/** A fresh folder per test, removed afterwards. */
class OptionsFolder
{
public:
    OptionsFolder()
    {
        // Picking a name that does not exist yet keeps a folder left by another run from being
        // reused, and then deleted by the destructor.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ormelt-options", "");
        folder.createDirectory();
    }

    ~OptionsFolder() { folder.deleteRecursively(); }

    // Only builds the path. The file exists once write has been called, which the test for a
    // missing file relies on.
    juce::File file() const { return folder.getChildFile (".ormeltdelay"); }

    juce::File write (const juce::String& text) const
    {
        file().replaceWithText (text);
        return file();
    }

private:
    juce::File folder;
};
} // namespace

TEST (StartupOptions, MissingFileOrFolderLeavesEveryOptionAtItsDefault)
{
    OptionsFolder folder;

    // The order matters: the folder created in the second pass stays on disk, so the case without
    // a file has to come first.
    for (const bool makeFolder : { false, true })
    {
        SCOPED_TRACE (makeFolder ? "folder named like the file" : "no file");

        if (makeFolder)
            folder.file().createDirectory();

        testing_support::CapturedLog log;
        StartupOptions options (folder.file());

        EXPECT_TRUE (options.getValues().empty());
        EXPECT_FALSE (options.getBool ("show_level_meter", false));
        EXPECT_TRUE (options.getBool ("show_level_meter", true));
        EXPECT_TRUE (log.lines().empty()) << log.dump();
    }
}

TEST (StartupOptions, EmptyFileLoadsAndLogsAnEmptyPrint)
{
    OptionsFolder folder;
    const auto file = folder.write ("");

    testing_support::CapturedLog log;
    StartupOptions options (file);

    EXPECT_TRUE (options.getValues().empty());
    ASSERT_EQ (log.lines().size(), 1u) << log.dump();
    EXPECT_EQ (log.lines()[0].level, info);
    // The message is a heading followed by the printed table, which is empty here, so only the
    // line breaks remain.
    EXPECT_EQ (log.lines()[0].text, "Loaded startup options from \"" + file.getFullPathName().toStdString() + "\"\n\n");
}

TEST (StartupOptions, ShowLevelMeterReadsBooleansAndIntegersOnly)
{
    struct Case
    {
        const char* text;
        bool expected;
    };

    // A nonzero integer counts as true, even -3. Strings, floats and tables are not converted, so
    // they give the false passed as fallback.
    const Case cases[] {
        { "show_level_meter = true", true },
        { "show_level_meter = false", false },
        { "show_level_meter = 1", true },
        { "show_level_meter = 0", false },
        { "show_level_meter = -3", true },
        { "show_level_meter = \"true\"", false },
        { "show_level_meter = 1.0", false },
        { "[show_level_meter]\nvalue = true", false },
    };

    OptionsFolder folder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        StartupOptions options (folder.write (c.text));
        EXPECT_EQ (options.getBool ("show_level_meter", false), c.expected);
    }
}

TEST (StartupOptions, SyntaxErrorLogsOneErrorAndKeepsTheDefaults)
{
    OptionsFolder folder;
    // The first line is valid by itself, but one bad line rejects the whole file, so its true must
    // not survive.
    const auto file = folder.write ("show_level_meter = true\nthis is not toml\n");

    testing_support::CapturedLog log;
    // The macro runs its statement in a scope of its own. The pointer lives outside it, so the
    // object can still be examined afterwards.
    std::unique_ptr<StartupOptions> options;
    ASSERT_NO_THROW (options = std::make_unique<StartupOptions> (file));

    EXPECT_TRUE (options->getValues().empty());
    EXPECT_FALSE (options->getBool ("show_level_meter", false));

    // A single line in total also means that no success message is logged next to the error.
    ASSERT_EQ (log.lines().size(), 1u) << log.dump();
    EXPECT_EQ (log.count (err, "Failed to load startup options from file: "), 1);
}

TEST (StartupOptions, UnknownKeysArePrintedAndChangeNothing)
{
    OptionsFolder folder;
    const auto file = folder.write ("show_level_meter = true\nfavourite_colour = \"teal\"\n");

    testing_support::CapturedLog log;
    StartupOptions options (file);
    // Declaring the option after loading does not overwrite the loaded value: the file's true wins
    // over the default false.
    options.addOption ("show_level_meter", "When set to true, the main level meter will be shown.", false);

    EXPECT_TRUE (options.getBool ("show_level_meter", false));
    EXPECT_EQ (options.getValues()["favourite_colour"].value_or (std::string()), "teal");
    // Loaded values and declared options are kept apart, so an unknown key shows up among the
    // values only.
    EXPECT_FALSE (options.getOptions().contains ("favourite_colour"));
    EXPECT_EQ (log.count (info, "favourite_colour = 'teal'"), 1) << log.dump();
    EXPECT_EQ (log.count (info, "show_level_meter = true"), 1) << log.dump();
}

TEST (StartupOptions, AnyExceptionWhileLoadingIsCaughtAndLogged)
{
    OptionsFolder folder;
    // The file is valid and says true, so a false result below can only come from the failed load.
    const auto file = folder.write ("show_level_meter = true");

    struct Case
    {
        const char* name;
        StartupOptions::Loader loader;
        const char* message;
    };

    struct NotAStandardException
    {};

    const Case cases[] {
        { "standard", [] (StartupOptions&, const juce::File&) { throw std::runtime_error ("disk on fire"); }, "Failed to load startup options from file: disk on fire" },
        { "not standard", [] (StartupOptions&, const juce::File&) { throw NotAStandardException {}; }, "Caught unknown exception" },
        { "after loading", [] (StartupOptions& self, const juce::File& f) {
             // Loads the values successfully before throwing, which checks that values already
             // taken over are cleared again. The thrown int takes the same catch-all path as the
             // custom type.
             self.loadFromFile (f);
             throw 42;
         },
          "Caught unknown exception" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testing_support::CapturedLog log;
        std::unique_ptr<StartupOptions> options;

        ASSERT_NO_THROW (options = std::make_unique<StartupOptions> (file, c.loader));

        EXPECT_EQ (log.count (err, c.message), 1) << log.dump();
        EXPECT_TRUE (options->getValues().empty());
        EXPECT_FALSE (options->getBool ("show_level_meter", false));
    }
}

TEST (StartupOptions, AddOptionKeepsAnOptionAlreadyDeclared)
{
    // The braces are needed: with round brackets this line would declare a function instead of an
    // object.
    StartupOptions options { juce::File() };
    options.addOption ("show_level_meter", "When set to true, the main level meter will be shown.", false);
    options.addOption ("show_level_meter", "Something else", true);

    const auto* option = options.getOptions()["show_level_meter"].as_table();
    ASSERT_NE (option, nullptr);
    EXPECT_EQ ((*option)["description"].value_or (std::string()), "When set to true, the main level meter will be shown.");
    // Comparing optionals tells a stored false from a missing or non-boolean entry, which would
    // give an empty optional.
    EXPECT_EQ ((*option)["defaultValue"].template value<bool>(), std::optional<bool> (false));
}

TEST (StartupOptions, ProcessorReadsTheFileInTheHomeFolder)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".ormeltdelay");
    // This has to stay an ASSERT ahead of the first write, because the test overwrites and finally
    // deletes the file.
    ASSERT_TRUE (file.getFullPathName().startsWith ("/tmp/ormelt-test-home-")) << "tests must not touch the real home folder";

    // The second text is cut off in the middle of an array, so the processor also has to start
    // with a file that cannot be parsed.
    for (const auto& [text, expected] : { std::pair { "show_level_meter = true", true }, std::pair { "show_level_meter = [", false } })
    {
        SCOPED_TRACE (text);
        file.replaceWithText (text);

        std::unique_ptr<MainPluginProcessor> processor;
        ASSERT_NO_THROW (processor = std::make_unique<MainPluginProcessor>());

        auto& options = processor->getStartupOptions();
        EXPECT_EQ (options.getBool ("show_level_meter", false), expected);
        // The processor declares the option itself, so the description is present even when
        // loading failed.
        EXPECT_EQ (options.getOptions()["show_level_meter"]["description"].value_or (std::string()),
                   "When set to true, the main level meter will be shown.");
    }

    // Removes the file so that a processor created later in the same home folder starts with the
    // defaults.
    file.deleteFile();
}
