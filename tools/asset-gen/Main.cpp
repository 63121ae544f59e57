// Draws the editor's artwork: every PNG the module embeds, and on request a contact sheet.
//
//   ormelt-asset-gen --fonts <folder> --output <folder>
//                    [--contact-sheet <file.png> [--contact-sheet-scale <factor>]]
//
// The font folder holds Raleway-Bold.ttf, Raleway-Medium.ttf and Roboto-Bold.ttf, the files
// the module embeds, so the artwork's captions match the editor's text.

#include "AssetList.h"
#include "ContactSheet.h"

#include <iostream>
#include <map>

namespace
{
juce::String argumentAfter (const juce::StringArray& args, const juce::String& name, const juce::String& fallback = {})
{
    // The whole argument has to match, so looking for --contact-sheet does not find
    // --contact-sheet-scale. The first match counts, and a name that comes last, with no value
    // behind it, yields the fallback.
    const auto index = args.indexOf (name);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : fallback;
}

// Failures are thrown as std::runtime_error with the file's path, which main prints before it
// returns 1.
juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || data.isEmpty())
        throw std::runtime_error ("cannot read " + file.getFullPathName().toStdString());

    auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());

    if (typeface == nullptr)
        throw std::runtime_error ("not a font: " + file.getFullPathName().toStdString());

    return typeface;
}

// Writes through a temporary file: JUCE's output stream would append to an existing file.
void writePng (const juce::Image& image, const juce::File& file)
{
    juce::TemporaryFile temporary (file);

    {
        // The inner scope closes the stream before the temporary file replaces the target. If
        // writing throws, the target is still untouched.
        juce::FileOutputStream out (temporary.getFile());
        juce::PNGImageFormat png;

        if (! out.openedOk() || ! png.writeImageToStream (image, out))
            throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        throw std::runtime_error ("cannot replace " + file.getFullPathName().toStdString());
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto fontFolder = argumentAfter (args, "--fonts");
    const auto outputFolder = argumentAfter (args, "--output");
    const auto sheetFile = argumentAfter (args, "--contact-sheet");
    // Text that is not a number becomes 0 here, and the sheet is then drawn at scale 1, as it is
    // for a negative factor.
    const auto sheetScale = argumentAfter (args, "--contact-sheet-scale", "1").getFloatValue();

    if (fontFolder.isEmpty() || outputFolder.isEmpty())
    {
        std::cerr << "usage: ormelt-asset-gen --fonts <folder> --output <folder> "
                     "[--contact-sheet <file.png> [--contact-sheet-scale <factor>]]\n";
        // Exit code 2 means wrong usage, 1 a failure while working.
        return 2;
    }

    try
    {
        // Relative folders are resolved against the working directory; getChildFile takes an
        // absolute path as it is.
        const juce::File fonts (juce::File::getCurrentWorkingDirectory().getChildFile (fontFolder));
        const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (outputFolder));

        // The fonts are loaded before the output folder is created, so a wrong font folder ends
        // the run with nothing written.
        asset_gen::ArtFonts artFonts { loadTypeface (fonts.getChildFile ("Raleway-Bold.ttf")),
                                       loadTypeface (fonts.getChildFile ("Raleway-Medium.ttf")),
                                       loadTypeface (fonts.getChildFile ("Roboto-Bold.ttf")) };

        // A folder that already exists counts as success, so the tool can run again over its
        // earlier output.
        if (! output.createDirectory())
            throw std::runtime_error ("cannot create " + output.getFullPathName().toStdString());

        const auto assets = asset_gen::makeAssetList (artFonts);
        std::map<juce::String, juce::Image> images;

        for (const auto& asset : assets)
        {
            const auto image = asset.draw();
            writePng (image, output.getChildFile (asset.fileName));
            // Kept by file name for the contact sheet, which can then show the very images that
            // were written instead of drawing them again. The map's copy shares its pixels with
            // the image.
            images[asset.fileName] = image;
        }

        if (sheetFile.isNotEmpty())
        {
            const auto sheet = asset_gen::drawContactSheet (assets, images, artFonts, sheetScale > 0.0f ? sheetScale : 1.0f);
            writePng (sheet, juce::File::getCurrentWorkingDirectory().getChildFile (sheetFile));
        }
    }
    catch (const std::exception& e)
    {
        // PNGs finished before the failure stay in the output folder.
        std::cerr << "ormelt-asset-gen: " << e.what() << "\n";
        return 1;
    }

    return 0;
}
