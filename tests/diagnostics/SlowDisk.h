#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <filesystem>
#include <memory>

namespace diagnostics_test
{
/**
    Stands in for a slow or network disk: every write into the zip's file takes a while, so a
    test can act in the middle of a save. Counts the writes that reached the file.
*/
struct SlowDisk
{
    class Stream : public juce::FileOutputStream
    {
    public:
        Stream (const juce::File& file, SlowDisk& d) : juce::FileOutputStream (file, 16384), disk (d) {}

        bool write (const void* data, size_t numBytes) override
        {
            juce::Thread::sleep (disk.millisecondsPerWrite);
            ++disk.writes;
            return juce::FileOutputStream::write (data, numBytes);
        }

    private:
        SlowDisk& disk;
    };

    /** For Options::openOutputFile. */
    auto opener()
    {
        return [this] (const juce::File& file) -> std::unique_ptr<juce::FileOutputStream> { return std::make_unique<Stream> (file, *this); };
    }

    int millisecondsPerWrite = 20;
    std::atomic<int> writes { 0 };
};

/** Bytes that do not compress: a zip holding them is as large as they are, and takes as many writes. */
inline juce::MemoryBlock incompressibleBytes (size_t size)
{
    juce::MemoryBlock block (size);
    juce::Random (42).fillBitsRandomly (block.getData(), block.getSize());
    return block;
}

/** The threads of this process. */
inline int countThreads()
{
    const std::filesystem::directory_iterator tasks ("/proc/self/task");
    return static_cast<int> (std::distance (begin (tasks), end (tasks)));
}
} // namespace diagnostics_test
