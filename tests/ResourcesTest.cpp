/*
 * Checks the embedded binary resources against the files they were built from and against what the
 * editor needs of them. One table pairs each resource's BinaryData bytes and size with its source
 * file name and, for images, its pixel size. The first test compares each row byte for byte with
 * the file under MORVELANTE_RESOURCE_DIR, and the second decodes each row with a nonzero width.
 * The remaining tests decode single resources: the background's colours, the two typefaces' family
 * and style names, and the key SVGs' view boxes and drawn shapes, with orange judged by
 * EditorTestSupport::isKeyOrange.
 */
#include "EditorTestSupport.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

namespace
{
// One embedded file: its name under the resource directory, the BinaryData bytes and byte count,
// and for images the expected decoded width and height. A width of 0 marks a non-image and makes
// ImagesDecodeAtTheirPixelSizes skip the row.
struct Resource
{
    const char* fileName;
    const char* data;
    int size;
    int width;   // pixel size of an image, 0 for other files
    int height;
};

// The row count is compared with BinaryData::namedResourceListSize, so a resource added to the
// build without a row here fails the first test, and a row naming a file that is not on disk fails
// its load.
const Resource resources[] = {
    { "NotoSans-Medium.ttf",  BinaryData::NotoSansMedium_ttf, BinaryData::NotoSansMedium_ttfSize, 0, 0 },
    { "On_graphic_off.png",   BinaryData::On_graphic_off_png, BinaryData::On_graphic_off_pngSize, 32, 32 },
    { "On_graphic_on.png",    BinaryData::On_graphic_on_png,  BinaryData::On_graphic_on_pngSize,  32, 32 },
    { "LED_green.png",        BinaryData::LED_green_png,      BinaryData::LED_green_pngSize,      16, 16 },
    { "Puck.png",             BinaryData::Puck_png,           BinaryData::Puck_pngSize,           55, 59 },
    { "followWheel.png",      BinaryData::followWheel_png,    BinaryData::followWheel_pngSize,    222, 222 },
    { "Play-Bold.ttf",        BinaryData::PlayBold_ttf,       BinaryData::PlayBold_ttfSize,       0, 0 },
    { "background.png",       BinaryData::background_png,     BinaryData::background_pngSize,     1024, 578 },
    { "KeyA.svg",             BinaryData::KeyA_svg,           BinaryData::KeyA_svgSize,           0, 0 },
    { "KeyC.svg",             BinaryData::KeyC_svg,           BinaryData::KeyC_svgSize,           0, 0 },
    { "KeyD.svg",             BinaryData::KeyD_svg,           BinaryData::KeyD_svgSize,           0, 0 },
    { "KeyE.svg",             BinaryData::KeyE_svg,           BinaryData::KeyE_svgSize,           0, 0 },
    { "KeyG.svg",             BinaryData::KeyG_svg,           BinaryData::KeyG_svgSize,           0, 0 },
    { "KeySharp.svg",         BinaryData::KeySharp_svg,       BinaryData::KeySharp_svgSize,       0, 0 },
};

// Resolves a name against the resource directory the build defines. Whether the file exists is not
// checked here; loadFileAsData reports that.
juce::File sourceFile (const char* name)
{
    return juce::File (MORVELANTE_RESOURCE_DIR).getChildFile (name);
}
} // namespace

TEST (Resources, EachResourceHoldsItsSourceFileUnchanged)
{
    // Only the counts are compared, not the names. A row paired with the wrong BinaryData symbol
    // is caught by the byte comparison below instead.
    EXPECT_EQ (BinaryData::namedResourceListSize, static_cast<int> (std::size (resources)));

    for (const auto& resource : resources)
    {
        SCOPED_TRACE (resource.fileName);
        juce::MemoryBlock file;
        ASSERT_TRUE (sourceFile (resource.fileName).loadFileAsData (file));
        // The size check is fatal and comes first, so memcmp below never reads past the end of
        // either buffer.
        ASSERT_EQ (static_cast<size_t> (resource.size), file.getSize());
        EXPECT_EQ (0, std::memcmp (resource.data, file.getData(), file.getSize()));
    }
}

TEST (Resources, ImagesDecodeAtTheirPixelSizes)
{
    for (const auto& resource : resources)
    {
        if (resource.width == 0)
            continue;

        SCOPED_TRACE (resource.fileName);
        // Decodes straight from the embedded bytes with whichever registered format recognises
        // them, so the check is on the content, not on the file extension.
        const auto image = juce::ImageFileFormat::loadFrom (resource.data, static_cast<size_t> (resource.size));
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), resource.width);
        EXPECT_EQ (image.getHeight(), resource.height);

        // Only the background is opaque: everything else lies on it.
        EXPECT_EQ (image.hasAlphaChannel(), std::strcmp (resource.fileName, "background.png") != 0);
    }
}

TEST (Resources, BackgroundHalvesAreBlueGreyAndVioletTinged)
{
    const auto image = juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize);

    // The bare panel beside the wheels, in each half.
    const auto pitch = image.getPixelAt (40, 300);
    // Both points are at the same height, 512 pixels apart, which on the 1024-wide background is
    // the same spot in the left and right halves.
    const auto timbre = image.getPixelAt (40 + 512, 300);

    // A brightness below 0.35 on JUCE's 0..1 scale keeps both halves dark. The next two lines
    // compare hues: the left half leans blue, and the right half's excess of red over green must
    // exceed the left's, which is the violet tinge.
    EXPECT_LT (pitch.getBrightness(), 0.35f);
    EXPECT_LT (timbre.getBrightness(), 0.35f);
    EXPECT_GT (pitch.getBlue(), pitch.getRed());
    EXPECT_GT (timbre.getRed() - timbre.getGreen(), pitch.getRed() - pitch.getGreen());
}

TEST (Resources, TypefacesLoadWithTheirFamilies)
{
    struct Face { const char* data; int size; const char* family; const char* style; };
    const Face faces[] = {
        { BinaryData::NotoSansMedium_ttf, BinaryData::NotoSansMedium_ttfSize, "Noto Sans", "Medium" },
        { BinaryData::PlayBold_ttf,       BinaryData::PlayBold_ttfSize,       "Play",      "Bold" },
    };

    for (const auto& face : faces)
    {
        SCOPED_TRACE (face.family);
        // The typeface is built from the bytes in memory. getName and getStyle then report the
        // names stored in the font file, which is what the expected family and style strings
        // check.
        const auto typeface = juce::Typeface::createSystemTypefaceFor (face.data, static_cast<size_t> (face.size));
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), face.family);
        EXPECT_EQ (typeface->getStyle(), face.style);

        const juce::Font font (typeface);
        // A positive width for a string that mixes digits, letters, a dot and spaces shows that
        // the face yields glyph advances, not just a name.
        EXPECT_GT (font.getStringWidthFloat ("-12.50 VST3 64 bit  v.5.3"), 0.0f);
    }
}

TEST (Resources, KeyShapesHaveTheirViewBoxesAndOrange)
{
    struct Shape { const char* data; int size; const char* viewBox; };
    const Shape shapes[] = {
        { BinaryData::KeyA_svg,     BinaryData::KeyA_svgSize,     "0 0 10 35" },
        { BinaryData::KeyC_svg,     BinaryData::KeyC_svgSize,     "0 0 10 35" },
        { BinaryData::KeyD_svg,     BinaryData::KeyD_svgSize,     "0 0 10 35" },
        { BinaryData::KeyE_svg,     BinaryData::KeyE_svgSize,     "0 0 10 35" },
        { BinaryData::KeyG_svg,     BinaryData::KeyG_svgSize,     "0 0 10 35" },
        { BinaryData::KeySharp_svg, BinaryData::KeySharp_svgSize, "0 0 6 22" },
    };

    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (shape.viewBox);
        // The SVG is parsed as XML only to read the root's viewBox attribute. The drawing below
        // goes through Drawable with the same bytes.
        const auto xml = juce::parseXML (juce::String::fromUTF8 (shape.data, shape.size));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("viewBox"), shape.viewBox);

        auto drawable = juce::Drawable::createFromImageData (shape.data, static_cast<size_t> (shape.size));
        ASSERT_NE (drawable, nullptr);

        // A transparent 60 by 200 canvas. stretchToFit maps the view box onto it whatever the
        // aspect, so pixel (30, 190) lands at the bottom middle, 95% of the way down, for both the
        // 10 by 35 and the 6 by 22 shapes.
        juce::Image image (juce::Image::ARGB, 60, 200, true);
        {
            // The Graphics is scoped so that drawing is finished before the image is read.
            juce::Graphics g (image);
            drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
        }

        // The lower band is a full-width orange fill.
        EXPECT_TRUE (EditorTestSupport::isKeyOrange (image.getPixelAt (30, 190)));
    }
}

TEST (Resources, WhiteKeyShapesLeaveRoomForTheBlackKeys)
{
    // Upper column of each white key, as fractions of the key width.
    struct Shape { const char* name; const char* data; int size; float left; float right; };
    // Each row gives where the narrow upper column lies across the key. For example, C's column
    // runs from 0.0 to 0.4, which leaves 0.4..1.0 free at the top for the black key beside it.
    const Shape shapes[] = {
        { "C", BinaryData::KeyC_svg, BinaryData::KeyC_svgSize, 0.0f, 0.4f },
        { "D", BinaryData::KeyD_svg, BinaryData::KeyD_svgSize, 0.2f, 0.8f },
        { "E", BinaryData::KeyE_svg, BinaryData::KeyE_svgSize, 0.6f, 1.0f },
        { "G", BinaryData::KeyG_svg, BinaryData::KeyG_svgSize, 0.2f, 0.6f },
        { "A", BinaryData::KeyA_svg, BinaryData::KeyA_svgSize, 0.4f, 0.8f },
    };
    constexpr int width = 100, height = 350;

    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (shape.name);
        auto drawable = juce::Drawable::createFromImageData (shape.data, static_cast<size_t> (shape.size));
        ASSERT_NE (drawable, nullptr);

        juce::Image image (juce::Image::ARGB, width, height, true);
        {
            juce::Graphics g (image);
            drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
        }

        // Samples every fourth pixel starting at x = 2. The +0.5 takes the pixel's centre, so x =
        // 2 is fraction 2.5/100 = 0.025.
        for (int x = 2; x < width; x += 4)
        {
            const auto fraction = (static_cast<float> (x) + 0.5f) / width;
            // A 0.02 margin on each side of each edge leaves antialiased boundary pixels
            // unchecked. For C, x = 34 (fraction 0.345) must be orange and x = 42 (0.425)
            // transparent, while x = 38 (0.385) falls in the margin and is not tested.
            const auto inColumn = fraction > shape.left + 0.02f && fraction < shape.right - 0.02f;
            const auto outsideColumn = fraction < shape.left - 0.02f || fraction > shape.right + 0.02f;

            // Upper part (above 0.665 of the height): only the column.
            if (inColumn)
            {
                // y = 100 of 350 is about 0.29 of the height, well inside the upper part. The y =
                // 300 below is about 0.86, in the full-width lower band.
                EXPECT_TRUE (EditorTestSupport::isKeyOrange (image.getPixelAt (x, 100))) << "x " << x;
            }
            else if (outsideColumn)
            {
                EXPECT_EQ (image.getPixelAt (x, 100).getAlpha(), 0) << "x " << x;
            }

            // Lower part: the whole width.
            EXPECT_TRUE (EditorTestSupport::isKeyOrange (image.getPixelAt (x, 300))) << "x " << x;
        }
    }
}
