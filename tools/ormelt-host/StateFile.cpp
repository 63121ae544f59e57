/*
 * Converts between a plug-in's bare state bytes and the XML record that JUCE's VST3 host exchanges
 * with an instance, and reads and writes those bytes as files. Getting a state unwraps the record,
 * decodes its component element and cuts off the wrapper's trailer; setting one builds a record
 * around the bytes. Problems that stop a read, a decode or a write are thrown as CommandFailure.
 */
#include "StateFile.h"

#include "CommandLine.h"

#include <cstring>

namespace ormelt_host
{
namespace
{
// The names JUCE's VST3 host uses in its state record.
constexpr const char* hostRecordTag = "VST3PluginState";
constexpr const char* componentTag = "IComponent";

// JUCE's VST3 wrapper ends a component state with: 8 zero bytes, the private data, its size
// as a little-endian 64-bit number, then this identifier.
constexpr const char* wrapperPrivateDataMagic = "JUCEPrivateData";
} // namespace

juce::MemoryBlock stripWrapperPrivateData (const juce::MemoryBlock& componentState)
{
    const auto magicSize = std::strlen (wrapperPrivateDataMagic);
    const auto size = componentState.getSize();
    const auto* bytes = static_cast<const char*> (componentState.getData());

    // The smallest possible trailer is 31 bytes: 8 zeros, an 8-byte size and the 15-character
    // identifier. The length test comes first because the comparison reads backwards from the end
    // of the block.
    if (size < magicSize + 2 * sizeof (juce::uint64)
        || std::memcmp (bytes + size - magicSize, wrapperPrivateDataMagic, magicSize) != 0)
        return componentState;

    juce::uint64 privateSize = 0;
    std::memcpy (&privateSize, bytes + size - magicSize - sizeof (juce::uint64), sizeof (privateSize));
    privateSize = juce::ByteOrder::swapIfBigEndian (privateSize);

    // With 9 private bytes the trailer is 9 + 15 + 16 = 40, so a 100-byte component state keeps
    // its first 60.
    const auto trailer = privateSize + magicSize + 2 * sizeof (juce::uint64);

    // The size is tested alone as well because a huge value wraps the sum: 2^64 - 1 would give a
    // trailer of 30 and pass the second test.
    if (privateSize > size || trailer > size)
        return componentState;

    return juce::MemoryBlock (bytes, static_cast<size_t> (size - trailer));
}

juce::MemoryBlock getPluginState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock record;
    plugin.getStateInformation (record);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (record.getData(), static_cast<int> (record.getSize()));

    if (xml == nullptr || ! xml->hasTagName (hostRecordTag))
        throw CommandFailure ("the plug-in's state could not be read");

    juce::MemoryBlock component;

    // A record without this element is no error: the block stays empty and an empty state is
    // returned.
    if (auto* element = xml->getChildByName (componentTag))
        if (! component.fromBase64Encoding (element->getAllSubText()))
            throw CommandFailure ("the plug-in's state could not be decoded");

    return stripWrapperPrivateData (component);
}

void setPluginState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    juce::XmlElement xml (hostRecordTag);
    xml.createNewChildElement (componentTag)->addTextElement (state.toBase64Encoding());

    juce::MemoryBlock record;
    juce::AudioProcessor::copyXmlToBinary (xml, record);
    plugin.setStateInformation (record.getData(), static_cast<int> (record.getSize()));
}

juce::MemoryBlock readBinaryFile (const juce::String& path)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    if (! file.existsAsFile())
        throw CommandFailure ("no such file: " + file.getFullPathName().toStdString());

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        throw CommandFailure ("cannot read " + file.getFullPathName().toStdString());

    return data;
}

juce::File writeBinaryFile (const juce::String& path, const juce::MemoryBlock& data)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    // Not File::replaceWithData: it deletes the file when there are no bytes, and an empty
    // state is still a state.
    juce::FileOutputStream out (file);
    // JUCE opens an existing file with the position at its end, so the stream is rewound and the
    // file cut to nothing before writing. Each step runs only if the one before it succeeded.
    const auto ok = out.openedOk()
        && out.setPosition (0)
        && out.truncate().wasOk()
        && (data.isEmpty() || out.write (data.getData(), data.getSize()));
    // Writes are buffered, so a full disk may show up only here; the status is read afterwards.
    out.flush();

    if (! ok || out.getStatus().failed())
        throw CommandFailure ("cannot write " + file.getFullPathName().toStdString());

    return file;
}
} // namespace ormelt_host
