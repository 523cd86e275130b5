// The application manifest inside setup.exe: what Windows reads from the file
// before the launcher's first instruction (run level, the Windows versions it
// knows, DPI awareness), read back once as text and once through the loader's
// own parser.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"

using e2e::Upper;

namespace {

// Both tests compare a whole vector with this list, so order and letter case count as well as
// content. The entries must stand in the manifest's own order and in lower case, which is how
// GuidText prints the ids the loader returns.
const std::vector<std::string> kSupportedOs = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
};

// Callback for EnumResourceNamesA; param carries the address of the caller's vector, which gains
// one entry per resource name.
BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
    auto* names = reinterpret_cast<std::vector<std::string>*>(param);
    // An integer id arrives packed into the pointer itself, so reading it as text would follow a
    // bogus address. Id 1 is stored as "#1".
    names->push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name))
                                          : std::string(name));
    // TRUE keeps the enumeration going; FALSE would end it at the first name and hide a second
    // manifest.
    return TRUE;
}

// The start tag of the first element of this name, "" when there is none.
std::string Tag(const std::string& xml, const std::string& element) {
    // A bare search also hits longer names: "<assembly" is found in "<assemblyIdentity" too. Such
    // hits are passed over and the search resumes one character on.
    for (size_t at = xml.find("<" + element); at != std::string::npos;
         at = xml.find("<" + element, at + 1)) {
        // The character right after the name. For "<dpiAware>" that is offset 9 from the bracket,
        // the closing '>'.
        const char next = xml[at + 1 + element.size()];
        if (next == ' ' || next == '/' || next == '>' || next == '\r' || next == '\n')
            return xml.substr(at, xml.find('>', at) - at + 1);
    }
    return "";
}

// Value of a double-quoted attribute in a start tag. The leading space in the search keeps a name
// from matching the tail of a longer one, and "<missing>" tells an absent attribute from an empty
// one.
std::string Attribute(const std::string& tag, const std::string& name) {
    const size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos) return "<missing>";
    // The 3 covers the space, the equals sign and the opening quote: for "Id" the value starts 5
    // characters after the match.
    const size_t from = at + name.size() + 3;
    return tag.substr(from, tag.find('"', from) - from);
}

// Ids in document order, duplicates kept, so a repeated, extra or reordered element breaks the
// comparison with kSupportedOs. Each tag is cut at its own '>', so an element without an Id yields
// "<missing>" and not its neighbour's value.
std::vector<std::string> SupportedOsIds(const std::string& xml) {
    std::vector<std::string> ids;
    for (size_t at = xml.find("<supportedOS"); at != std::string::npos;
         at = xml.find("<supportedOS", at + 1))
        ids.push_back(Attribute(xml.substr(at, xml.find('>', at) - at + 1), "Id"));
    return ids;
}

// Braced lower-case form of a GUID. It takes 38 characters and the terminator, which fit the 40
// bytes.
std::string GuidText(const GUID& id) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                  static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1],
                  id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    return text;
}

// Needs no scratch set and no machine state: it only reads the built file.
class ManifestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Mapped as a data file, setup.exe runs no code and needs no elevation, yet its resources
        // can be read through the handle.
        module_ = LoadLibraryExA(e2e::Built().setupExe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module_) << "cannot map " << e2e::Built().setupExe << " (error "
                                    << GetLastError() << ")";
    }
    void TearDown() override {
        // TearDown also runs after the assertion in SetUp has failed, and then there is no module
        // to free.
        if (module_) FreeLibrary(module_);
    }

    // Returns a copy, so the text does not depend on the mapping; "" stands for a resource that
    // was not found or could not be locked.
    std::string Manifest() const {
        HRSRC found = FindResourceA(module_, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
        if (!found) return "";
        HGLOBAL loaded = LoadResource(module_, found);
        // Resource data carries no terminating null, so its length has to come from here.
        const DWORD size = SizeofResource(module_, found);
        const char* bytes = static_cast<const char*>(LockResource(loaded));
        return bytes ? std::string(bytes, size) : "";
    }

    HMODULE module_ = nullptr;
};

TEST_F(ManifestTest, AsksForAdministratorNamesFiveWindowsVersionsAndNoDependency) {
    std::vector<std::string> names;
    EnumResourceNamesA(module_, MAKEINTRESOURCEA(24), CollectName, reinterpret_cast<LONG_PTR>(&names));
    EXPECT_EQ(std::vector<std::string>{"#1"}, names) << "one manifest, the process's own (id 1)";

    const std::string xml = Manifest();
    ASSERT_FALSE(xml.empty()) << "setup.exe carries no manifest with id 1";

    const std::string assembly = Tag(xml, "assembly");
    EXPECT_EQ("urn:schemas-microsoft-com:asm.v1", Attribute(assembly, "xmlns"));
    EXPECT_EQ("1.0", Attribute(assembly, "manifestVersion"));

    EXPECT_EQ("urn:schemas-microsoft-com:asm.v3", Attribute(Tag(xml, "trustInfo"), "xmlns"));
    const std::string level = Tag(xml, "requestedExecutionLevel");
    EXPECT_EQ("requireAdministrator", Attribute(level, "level"));
    EXPECT_EQ("false", Attribute(level, "uiAccess"));

    EXPECT_EQ("urn:schemas-microsoft-com:compatibility.v1",
              Attribute(Tag(xml, "compatibility"), "xmlns"));
    EXPECT_EQ(kSupportedOs, SupportedOsIds(xml));

    const std::string dpi = Tag(xml, "dpiAware");
    EXPECT_EQ("http://schemas.microsoft.com/SMI/2005/WindowsSettings", Attribute(dpi, "xmlns"));
    // The element's text lies between the end of its start tag and the closing tag.
    const size_t from = xml.find(dpi) + dpi.size();
    EXPECT_EQ("true", xml.substr(from, xml.find("</dpiAware>", from) - from));

    // A dependency (the common controls above all) has Windows look for a
    // copy beside setup.exe in setup.exe.local before the system's.
    for (const char* absent : {"<DEPENDENCY", "DEPENDENTASSEMBLY", "ASSEMBLYBINDING", "COMMON-CONTROLS"})
        EXPECT_TRUE(Upper(xml).find(absent) == std::string::npos) << absent << " in\n" << xml;
}

// What the loader makes of the same manifest: a text check cannot tell
// whether Windows' own parser accepts it.
TEST_F(ManifestTest, LoaderParsesRunLevelVersionsAndDpiAwareness) {
    ACTCTXA request;
    ZeroMemory(&request, sizeof request);
    request.cbSize = sizeof request;
    // lpResourceName is ignored unless this flag is set.
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = e2e::Built().setupExe.c_str();
    request.lpResourceName = MAKEINTRESOURCEA(1);
    // Failure is reported as INVALID_HANDLE_VALUE, not null. The context is never activated; the
    // queries below name it by its handle.
    HANDLE context = CreateActCtxA(&request);
    ASSERT_NE(INVALID_HANDLE_VALUE, context) << "the loader refuses the manifest (error "
                                             << GetLastError() << ")";

    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel;
    ZeroMemory(&runLevel, sizeof runLevel);
    SIZE_T written = 0;
    EXPECT_TRUE(QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &runLevel,
                             sizeof runLevel, &written));
    EXPECT_EQ(ACTCTX_RUN_LEVEL_REQUIRE_ADMIN, runLevel.RunLevel);
    EXPECT_EQ(0u, runLevel.UiAccess);

    // Newer systems (and Wine) add MaxVersionTested to each element: 8 bytes
    // of head and 32 per element instead of 4 and 20.
    BYTE buffer[1024];
    ZeroMemory(buffer, sizeof buffer);
    written = 0;
    EXPECT_TRUE(QueryActCtxW(0, context, nullptr, CompatibilityInformationInActivationContext,
                             buffer, sizeof buffer, &written));
    // The buffer begins with the number of elements.
    const DWORD count = *reinterpret_cast<DWORD*>(buffer);
    size_t head = 4, stride = 20;
    // The size written tells the layouts apart: five elements take 8 + 32 * 5 = 168 bytes in the
    // newer one and 4 + 20 * 5 = 104 in the older.
    if (written == 8 + 32 * count) head = 8, stride = 32;
    // Must stay fatal: the loop trusts count and stride for its offsets into the buffer.
    ASSERT_EQ(head + stride * count, written) << "unexpected layout for " << count << " elements";
    std::vector<std::string> ids;
    for (DWORD i = 0; i < count; ++i) {
        const BYTE* element = buffer + head + stride * i;
        GUID id;
        std::memcpy(&id, element, sizeof id);
        ids.push_back(GuidText(id));
        // The element's type follows the 16 bytes of its GUID in both layouts.
        EXPECT_EQ(1u, *reinterpret_cast<const DWORD*>(element + 16)) << "element " << i << " is no OS";
    }
    EXPECT_EQ(kSupportedOs, ids);

    WCHAR value[32];
    ZeroMemory(value, sizeof value);
    written = 0;
    // The buffer size is counted in wide characters here, not in bytes.
    EXPECT_TRUE(QueryActCtxSettingsW(0, context, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings",
                                     L"dpiAware", value, 32, &written));
    EXPECT_EQ(std::wstring(L"true"), std::wstring(value));

    ReleaseActCtx(context);
}

}  // namespace
