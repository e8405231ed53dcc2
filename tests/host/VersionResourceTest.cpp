/*
 * Reads the Windows version resource of each format's plug-in module and checks its strings and
 * its fixed block. The VersionResource constructor loads the whole resource into a byte buffer.
 * isPresent, fixedInfo and text then query that buffer with VerQueryValueW, so the test asserts
 * isPresent before calling the other two.
 */
#include "FormatParam.h"
#include "PluginModule.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>
#include <winver.h>

#include <vector>

// Windows shows a plug-in file's version resource in its properties, and hosts read it.
namespace
{
using Format = HostedPlugin::Format;

class VersionResource
{
public:
    explicit VersionResource (const juce::File& file)
    {
        const auto path = file.getFullPathName().toWideCharPointer();
        DWORD handle = 0;
        // A size of 0 means the file has no resource or could not be read; the buffer stays empty
        // and isPresent is false.
        const auto size = GetFileVersionInfoSizeW (path, &handle);
        if (size == 0)
            return;
        data.resize (size);
        // A failed read empties the buffer, so a half-filled buffer never counts as present.
        if (! GetFileVersionInfoW (path, 0, size, data.data()))
            data.clear();
    }

    bool isPresent() const { return ! data.empty(); }

    const VS_FIXEDFILEINFO* fixedInfo()
    {
        void* value = nullptr;
        UINT length = 0;
        // The root query "\\" yields the fixed block; a block shorter than VS_FIXEDFILEINFO is
        // rejected so its fields are never read past the end.
        if (! VerQueryValueW (data.data(), L"\\", &value, &length) || length < sizeof (VS_FIXEDFILEINFO))
            return nullptr;
        return static_cast<const VS_FIXEDFILEINFO*> (value);
    }

    // A string of the first language the resource declares.
    juce::String text (const char* key)
    {
        struct Translation { WORD language, codePage; };
        void* value = nullptr;
        UINT length = 0;
        // Only the first pair in the translation table is used to name the string block.
        if (! VerQueryValueW (data.data(), L"\\VarFileInfo\\Translation", &value, &length) || length < sizeof (Translation))
            return "<no translation table>";

        const auto* translation = static_cast<const Translation*> (value);
        // Each half is padded to four hex digits: language 0x409 and code page 0x4b0 give "0409" +
        // "04b0" = "040904b0".
        const auto block = juce::String::toHexString (static_cast<int> (translation->language)).paddedLeft ('0', 4)
                         + juce::String::toHexString (static_cast<int> (translation->codePage)).paddedLeft ('0', 4);
        const auto query = "\\StringFileInfo\\" + block + "\\" + key;
        // Failures return marker text rather than an empty string, so a failed comparison shows
        // which lookup went wrong.
        if (! VerQueryValueW (data.data(), query.toWideCharPointer(), &value, &length) || length == 0)
            return "<missing>";
        return juce::String (static_cast<const wchar_t*> (value));
    }

private:
    std::vector<char> data;
};

class VersionResourceTest : public ::testing::TestWithParam<Format> {};
} // namespace

TEST_P (VersionResourceTest, NamesTheCompanyProductAndVersion)
{
    const auto file = pluginModuleFile (GetParam());
    VersionResource resource (file);
    ASSERT_TRUE (resource.isPresent()) << file.getFullPathName();

    const struct { const char* key; const char* value; } strings[] = {
        { "CompanyName", "Lindreth Ltd" },
        { "FileDescription", "Morvelante" },
        { "ProductName", "Morvelante" },
        { "FileVersion", "5.3" },
        { "ProductVersion", "5.3" },
    };
    for (const auto& s : strings)
        EXPECT_EQ (resource.text (s.key), s.value) << s.key;

    const auto* fixed = resource.fixedInfo();
    ASSERT_NE (fixed, nullptr);
    // The signature shows the pointer really is a fixed-info block before its version fields are
    // compared.
    EXPECT_EQ (fixed->dwSignature, 0xfeef04bdu);
    // 5.3.0.0
    EXPECT_EQ (fixed->dwFileVersionMS, (5u << 16) | 3u);
    EXPECT_EQ (fixed->dwFileVersionLS, 0u);
    EXPECT_EQ (fixed->dwFileType, static_cast<DWORD> (VFT_DLL));
}

MORVELANTE_FOR_EACH_FORMAT (VersionResourceTest);
