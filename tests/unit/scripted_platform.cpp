// The scripted world behind platform/platform.h for the host tests.
#include "scripted_platform.h"
#include "test_text.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace scripted {

namespace {

// Every platform call below works on this one object. ResetWorld replaces it whole, so a World
// reference, a HandleInfo pointer or a registry node kept from before a reset dangles afterwards.
std::unique_ptr<World> g_world = std::make_unique<World>();

// Registry and INI names are folded through this both when stored and when looked up, which is
// what makes them match without regard to case. Only ASCII letters change; bytes from 0x80 up stay
// as they are.
std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    }
    return out;
}

using testtext::Upper;

// Bytes of the character at at in text, by the world's code page: a lead
// byte takes the byte after it along, unless the text ends there.
size_t CharacterWidth(const std::string& text, size_t at) {
    // The index must be inside the text. Callers step here from the first byte, because a trail
    // byte can have the same value as a lead byte and a walk begun in mid-character would pair
    // bytes wrongly. A lone lead byte at the end counts as 1, so a caller never steps past the
    // end.
    return IsLeadByteIn(g_world->ansiCodePage, static_cast<unsigned char>(text[at])) &&
                   at + 1 < text.size()
               ? 2
               : 1;
}

// Empty parts are dropped, so "A\\B\" with a doubled and a trailing backslash gives A and B, and
// an empty path gives no parts. FindKey and KeyChainUnder then return the key they started from.
std::vector<std::string> SplitKeyPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// A path without a backslash is its own last part; one that ends in a backslash gives an empty
// string.
std::string LastPart(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name a root, a folder or a file goes by in the world's maps.
std::string WithoutTrailingBackslash(std::string upper) {
    // Turns "C:\" into "C:", the form FolderExists knows a root by. The length test leaves a text
    // of one or two characters alone, so a bare pair of backslashes survives.
    if (upper.size() > 2 && upper.back() == '\\') upper.pop_back();
    return upper;
}

// "C:\APP\X.TXT" gives "C:\APP" and "C:\X.TXT" gives "C:". A name without a backslash has no
// folder and gives an empty string.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A search pattern's match: '*' for any run of characters, '?' for one.
bool Matches(const std::string& pattern, const std::string& name) {
    // The match covers the whole name, not a part of it, and compares bytes exactly, so the caller
    // folds both sides first.
    if (pattern.empty()) return name.empty();
    // A star either matches nothing, and the pattern moves on, or takes one character and stays.
    // For "*.INI" against "A.INI" the star first tries nothing, fails on "." against "A", takes
    // the "A", and then matches the rest literally.
    if (pattern[0] == '*')
        return Matches(pattern.substr(1), name) || (!name.empty() && Matches(pattern, name.substr(1)));
    if (name.empty()) return false;
    return (pattern[0] == '?' || pattern[0] == name[0]) && Matches(pattern.substr(1), name.substr(1));
}

// A drive's root, a folder made by the test, or one files may be made in.
bool FolderExists(const std::string& upperFolder) {
    // Expects a folder already in upper case and without a trailing backslash, as
    // FolderOf(Upper(path)) gives it; other spellings miss the map keys.
    const World& w = *g_world;
    // A root counts as present for any drive letter, without the test adding it. This also ends
    // the upward search for a parent folder.
    if (upperFolder.size() == 2 && upperFolder[1] == ':') return true;
    auto entry = w.files.find(upperFolder);
    // The directory bit decides here: an entry without it is a plain file, and the name then
    // counts as a folder only if it is also in writableFolders.
    if (entry != w.files.end() && (entry->second.attributes & 0x10ul)) return true;
    return w.writableFolders.count(upperFolder) > 0;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    // A text of blanks alone has to leave here, since substr with npos as its start would throw.
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// GetPrivateProfileStringA's reading of an INI file: blanks around names
// and values go, quotes around a whole value go, the first of two equal
// keys counts.
std::string IniValue(const std::string& text, const std::string& section, const std::string& key,
                     bool* found) {
    // Walks the text line by line and remembers only whether the current section is the wanted
    // one. found tells a key with an empty value from no key at all, as both return an empty
    // string.
    std::string current;
    bool inSection = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The last line may lack its line feed. It then ends at the end of the text, and at
        // becomes size + 1, which ends the loop.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = Trimmed(line);
        if (!line.empty() && line[0] == '[') {
            const size_t close = line.find(']');
            // A header without its closing bracket matches no section, so the lines below it are
            // ignored until the next header. The name between the brackets is compared with its
            // blanks kept.
            inSection = close != std::string::npos && Lower(line.substr(1, close - 1)) == Lower(section);
            continue;
        }
        const size_t equals = line.find('=');
        if (!inSection || equals == std::string::npos) continue;
        if (Lower(Trimmed(line.substr(0, equals))) != Lower(key)) continue;
        std::string value = Trimmed(line.substr(equals + 1));
        // The length test keeps a value of one quote character from being taken as both the
        // opening and the closing quote. Only one pair goes, and both ends must be the same quote,
        // so "a' stays as written.
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        *found = true;
        return value;
    }
    *found = false;
    return std::string();
}

// The events keep the order of the calls. IndexOf, IndexOfLast and CountOf search this list, so
// the place where a function logs, before or after its checks, is part of what tests can observe.
void Log(Call call, const std::string& text) {
    g_world->events.push_back(Event{call, text});
}

// A misuse is recorded and the call goes on to its own failure path; nothing is thrown. A test has
// to look at the faults to notice it.
void Fault(const std::string& what) {
    g_world->faults.push_back(what);
}

OsHandle NewHandle(const std::string& kind, const std::string& label) {
    World& w = *g_world;
    // Each handle gets a value of its own. Closing one only clears its open flag and leaves the
    // entry in the map, which is how OpenHandle tells a closed handle from an unknown one.
    w.nextHandle += 4;
    OsHandle handle = reinterpret_cast<OsHandle>(w.nextHandle);
    w.handles[handle] = World::HandleInfo{kind, label, true, {}};
    return handle;
}

// MUTEX_ALL_ACCESS: what CreateMutex gives its caller.
constexpr unsigned long kMutexAllAccess = 0x1F0001ul;

OsHandle NewMutexHandle(const std::string& name, unsigned long access) {
    // The access is kept on the handle, not on the mutex, so two handles to one mutex can differ
    // in what WaitForObject, ReleaseMutexHeld and QueryMutantCount let them do.
    OsHandle handle = NewHandle("mutex", name);
    g_world->handles[handle].access = access;
    return handle;
}

// The open handle of that kind, or null after recording the misuse.
World::HandleInfo* OpenHandle(OsHandle handle, const std::string& kind, const char* use) {
    // An empty kind accepts a handle of any sort, for callers that check the kind themselves. The
    // last error is left alone; callers that need one set it.
    World& w = *g_world;
    auto it = w.handles.find(handle);
    if (it == w.handles.end()) {
        Fault(std::string(use) + " on an unknown handle");
        return nullptr;
    }
    if (!it->second.open) {
        Fault(std::string(use) + " on a closed " + it->second.kind + " handle (" +
              it->second.label + ")");
        return nullptr;
    }
    if (!kind.empty() && it->second.kind != kind) {
        Fault(std::string(use) + " on a " + it->second.kind + " handle (" + it->second.label +
              ")");
        return nullptr;
    }
    return &it->second;
}

void CopyName(const std::string& entry, char name[OS_FIND_NAME_CAPACITY]) {
    size_t n = entry.size();
    // A longer name is cut to capacity - 1 bytes, so the terminator below has room whatever the
    // length.
    if (n > OS_FIND_NAME_CAPACITY - 1) n = OS_FIND_NAME_CAPACITY - 1;
    std::memcpy(name, entry.data(), n);
    name[n] = '\0';
}

RegistryKey* FindKey(RegistryKey* from, const std::string& path) {
    // Looks only and creates nothing: the first part that has no key ends the search with null.
    // KeyChainUnder is the counterpart that makes what it does not find.
    RegistryKey* node = from;
    for (const std::string& part : SplitKeyPath(path)) {
        auto it = node->subKeys.find(Lower(part));
        if (it == node->subKeys.end()) return nullptr;
        node = it->second.get();
    }
    return node;
}

}  // namespace

World& TheWorld() {
    return *g_world;
}

void ResetWorld() {
    // Replacing the object forgets handles, events, faults, files and registry in one step, so
    // nothing of an earlier test carries over. The message table has to be filled after that, as
    // it belongs to the new world.
    g_world = std::make_unique<World>();
    // Windows' own texts of the errors a run meets, line ends included.
    g_world->usEnglishMessages = {
        {2, "The system cannot find the file specified.\r\n"},
        {3, "The system cannot find the path specified.\r\n"},
        {5, "Access is denied.\r\n"},
        {6, "The handle is invalid.\r\n"},
        {18, "There are no more files.\r\n"},
        {32, "The process cannot access the file because it is being used by another process.\r\n"},
        {112, "There is not enough space on the disk.\r\n"},
        {123, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
        {193, "%1 is not a valid Win32 application.\r\n"},
        {206, "The filename or extension is too long.\r\n"},
        {234, "More data is available.\r\n"},
        {740, "The requested operation requires elevation.\r\n"},
        {1460, "This operation returned because the timeout period expired.\r\n"},
        {1603, "Fatal error during installation.\r\n"},
        {1618, "Another installation is already in progress.  Complete that installation "
               "before proceeding with this install.\r\n"},
    };
}

void SetIniValue(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value) {
    // Section and key are folded, the file name is not. ReadProfileString looks the file up by its
    // exact spelling, so it has to be given here just as the program will pass it.
    g_world->ini[file][Lower(section)][Lower(key)] = value;
}

void AddIniSection(const std::string& file, const std::string& section) {
    // Indexing the map is the whole effect: it makes the file and an empty section when they are
    // not there, and leaves existing keys alone.
    g_world->ini[file][Lower(section)];
}

namespace {

// The key chain below root, created as needed.
RegistryKey& KeyChainUnder(RegistryKey* root, const std::string& path) {
    // Keys already on the way are kept with their values and settings; only the gaps are filled.
    // The reference returned stays good until that key or one above it is removed, or the world is
    // reset.
    RegistryKey* node = root;
    for (const std::string& part : SplitKeyPath(path)) {
        std::unique_ptr<RegistryKey>& child = node->subKeys[Lower(part)];
        if (!child) child = std::make_unique<RegistryKey>();
        node = child.get();
    }
    return *node;
}

}  // namespace

RegistryKey& RegistryKeyAt(const std::string& path) {
    // Paths begin below HKEY_LOCAL_MACHINE and carry no root name of their own.
    return KeyChainUnder(&g_world->localMachine, path);
}

RegistryKey& RegistryKeyAt64(const std::string& path) {
    // The calls look at this tree only when they are given the 64-bit view flag and
    // separate64BitView is set. Without that setting they use localMachine, and keys made here go
    // unnoticed.
    return KeyChainUnder(&g_world->localMachine64, path);
}

void RemoveRegistryKey(const std::string& path) {
    // The parent is found first, and erasing the last part then takes the whole branch along,
    // since each key owns its subkeys. A path that does not exist changes nothing. Registry
    // handles keep plain pointers to their nodes, so a handle into the branch must not be used
    // afterwards.
    std::vector<std::string> parts = SplitKeyPath(path);
    if (parts.empty()) return;
    std::string leaf = Lower(parts.back());
    parts.pop_back();
    RegistryKey* node = &g_world->localMachine;
    for (const std::string& part : parts) {
        auto it = node->subKeys.find(Lower(part));
        if (it == node->subKeys.end()) return;
        node = it->second.get();
    }
    node->subKeys.erase(leaf);
}

void SetRegistryValue(const std::string& keyPath, const std::string& name, unsigned long type,
                      const std::vector<unsigned char>& bytes) {
    // Creates the key when needed and replaces a value of the same name in any case. The bytes are
    // stored untouched, which lets a test lay down a text without terminator or a number of the
    // wrong length.
    RegistryKeyAt(keyPath).values[Lower(name)] = RegistryValue{type, bytes};
}

void SetRegistryDword(const std::string& keyPath, const std::string& name, unsigned long value) {
    std::vector<unsigned char> bytes(4);
    // Lowest byte first, as a DWORD lies in the registry: 0x0409 becomes 09 04 00 00.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
    SetRegistryValue(keyPath, name, kRegDword, bytes);
}

void SetRegistryString(const std::string& keyPath, const std::string& name,
                       const std::string& text) {
    std::vector<unsigned char> bytes(text.begin(), text.end());
    // The terminator is stored as part of the value and counts in the size a query reports, so
    // "ab" takes 3 bytes.
    bytes.push_back(0);
    SetRegistryValue(keyPath, name, kRegSz, bytes);
}

void RemoveRegistryValue(const std::string& keyPath, const std::string& name) {
    // The lookup creates keys on the way, so the key exists afterwards even if it did not before;
    // only the value is gone.
    RegistryKeyAt(keyPath).values.erase(Lower(name));
}

void AddFile(const std::string& name, unsigned long attributes, bool canOpen) {
    // The map key is the upper-case path, while the entry keeps the last part as spelled, which is
    // what a search hands out. An earlier entry is replaced whole, so links or attributesByHandle
    // set on it have to be set again.
    g_world->files[Upper(name)] = FileEntry{attributes, canOpen, LastPart(name)};
}

void AddFolder(const std::string& path) {
    // Two records are needed: the entry in files gives the folder its attributes and lets it be
    // listed, and writableFolders lets files be made in it.
    g_world->files[Upper(path)] = FileEntry{0x10ul, true, LastPart(path)};
    g_world->writableFolders.insert(Upper(path));
}

// The loop climbs from the file's folder to the drive: for "C:\A\B\X.TXT" it adds "C:\A\B", then
// "C:\A", and stops at "C:", whose length is 2. Folders already known keep their entries and so
// their attributes.
void PutFileBytes(const std::string& path, const std::string& bytes, unsigned long attributes) {
    // Its folders too, as a test on a real system makes them.
    for (std::string folder = FolderOf(path); folder.size() > 2; folder = FolderOf(folder))
        if (!g_world->files.count(Upper(folder))) AddFolder(folder);
    // The entry in files makes the name visible to attribute and search calls, and writtenFiles
    // holds the contents. Only the bytes are replaced there; other settings of an existing record,
    // such as readDenied, stay.
    AddFile(path, attributes);
    g_world->writtenFiles[Upper(path)].bytes = bytes;
}

std::string FileBytesOf(const std::string& path) {
    // Looks the file up with find, because indexing would create a record and so make the file
    // exist for GetFileStamp. An absent file and an empty one both give an empty string.
    auto file = g_world->writtenFiles.find(Upper(path));
    return file == g_world->writtenFiles.end() ? std::string() : file->second.bytes;
}

namespace {

// An INI file of the world as text, for its size.
std::string IniText(const std::map<std::string, std::map<std::string, std::string>>& sections) {
    // Sections and keys come out in the order of the maps and with folded names, not as a test set
    // them. Section "a" with k=v gives "[a]", "k=v" and two line ends, 10 bytes.
    std::string text;
    for (const auto& section : sections) {
        text += "[" + section.first + "]\r\n";
        for (const auto& entry : section.second) text += entry.first + "=" + entry.second + "\r\n";
    }
    return text;
}

const std::map<std::string, std::map<std::string, std::string>>* IniFileAt(const std::string& path) {
    // The map is keyed by the file's unfolded spelling, so a match without regard to case takes a
    // walk over all entries.
    for (const auto& ini : g_world->ini)
        if (Upper(ini.first) == Upper(path)) return &ini.second;
    return nullptr;
}

}  // namespace

OsFileStamp StampOf(const std::string& path) {
    // A stamp set for the path wins outright. Otherwise the answer is put together from defaults,
    // the attributes in files, the length of the written bytes and last the length of an INI
    // file's text, which overrides the one before. The path need not exist; GetFileStamp checks
    // that first.
    const World& w = *g_world;
    const std::string upper = Upper(path);
    auto stamped = w.stamps.find(upper);
    if (stamped != w.stamps.end()) return stamped->second;
    OsFileStamp stamp = {0x20ul, 0, w.defaultCreationTime, w.defaultWriteTime};
    auto file = w.files.find(upper);
    if (file != w.files.end()) stamp.attributes = file->second.attributes;
    auto written = w.writtenFiles.find(upper);
    if (written != w.writtenFiles.end()) stamp.size = written->second.bytes.size();
    if (const auto* ini = IniFileAt(path)) stamp.size = IniText(*ini).size();
    return stamp;
}

void TouchFile(const std::string& path, unsigned long long size) {
    // Stores a fixed stamp, starting from the current one. From then on the size and time come
    // from here, so later writes to the file do not show in its stamp. A second touch adds another
    // minute.
    OsFileStamp stamp = StampOf(path);
    stamp.size = size;
    stamp.lastWriteTime += 10000000ull * 60;   // a minute later
    g_world->stamps[Upper(path)] = stamp;
}

int IndexOf(Call call, int from) {
    const std::vector<Event>& events = g_world->events;
    // A negative start counts as 0, and a start at or past the end finds nothing. Passing the last
    // result plus 1 moves on to the next event of the same kind.
    for (size_t i = from < 0 ? 0 : static_cast<size_t>(from); i < events.size(); ++i) {
        if (events[i].call == call) return static_cast<int>(i);
    }
    return -1;
}

int IndexOf(Call call, const std::string& text, int from) {
    const std::vector<Event>& events = g_world->events;
    for (size_t i = from < 0 ? 0 : static_cast<size_t>(from); i < events.size(); ++i) {
        // The text has to match in full, case included, as the call logged it.
        if (events[i].call == call && events[i].text == text) return static_cast<int>(i);
    }
    return -1;
}

int IndexOfLast(Call call) {
    const std::vector<Event>& events = g_world->events;
    // Counts down with i one above the index looked at, since an unsigned index could not go below
    // 0 to end the loop.
    for (size_t i = events.size(); i > 0; --i) {
        if (events[i - 1].call == call) return static_cast<int>(i - 1);
    }
    return -1;
}

int IndexOfLast(Call call, const std::string& text) {
    const std::vector<Event>& events = g_world->events;
    for (size_t i = events.size(); i > 0; --i) {
        if (events[i - 1].call == call && events[i - 1].text == text) {
            return static_cast<int>(i - 1);
        }
    }
    return -1;
}

int CountOf(Call call) {
    int count = 0;
    for (const Event& e : g_world->events) count += e.call == call;
    return count;
}

int CountOf(Call call, const std::string& text) {
    int count = 0;
    for (const Event& e : g_world->events) count += (e.call == call && e.text == text);
    return count;
}

std::vector<std::string> OpenHandleLabels() {
    std::vector<std::string> labels;
    // Gives "kind:label" for each handle still open, searches, mutexes and jobs among them, so a
    // run that cleaned up after itself leaves this empty. Registry keys are kept apart, in
    // OpenKeyPaths.
    for (const auto& entry : g_world->handles) {
        if (entry.second.open) labels.push_back(entry.second.kind + ":" + entry.second.label);
    }
    return labels;
}

std::vector<std::string> OpenKeyPaths() {
    std::vector<std::string> paths;
    for (const auto& entry : g_world->keys) {
        if (entry.second.open) paths.push_back(entry.second.path);
    }
    return paths;
}

}  // namespace scripted

using namespace scripted;

unsigned long ReadProfileString(const char* section, const char* key, const char* defaultText,
                                char* dest, unsigned long capacity, const char* file) {
    // The sources are tried in order: a folder of that name gives the default, then the world's
    // scripted INI files, then the bytes of a written file parsed by IniValue. The first that
    // exists decides alone, so a key absent from a scripted INI file is not searched for in the
    // written bytes.
    World& w = TheWorld();
    if (!section || !key || !defaultText || !dest || !file) {
        Fault("ReadProfileString with a null argument");
        return 0;
    }
    // Recorded before any lookup, with the arguments as passed, so a test sees reads that ended in
    // the default as well.
    w.profileReads.push_back(ProfileRead{file, section, key, defaultText, capacity});
    Log(Call::ReadProfile, std::string(section) + "/" + key);
    std::string value = defaultText;
    auto f = w.ini.find(file);
    auto raw = w.writtenFiles.find(Upper(file));
    auto entry = w.files.find(Upper(file));
    if (entry != w.files.end() && (entry->second.attributes & 0x10ul)) {
        w.lastError = kErrorAccessDenied;   // a folder: the default, as Windows gives it
    } else if (f != w.ini.end()) {
        auto s = f->second.find(Lower(section));
        if (s != f->second.end()) {
            auto k = s->second.find(Lower(key));
            if (k != s->second.end()) value = k->second;
        }
    } else if (raw != w.writtenFiles.end()) {
        bool found = false;
        const std::string fromFile = IniValue(raw->second.bytes, section, key, &found);
        if (found) value = fromFile;
    }
    // Has to come before the copying below: capacity - 1 would wrap to a huge number and every
    // length would seem to fit.
    if (capacity == 0) return 0;
    // Whole characters of the ANSI code page, as many as fit before the terminator.
    size_t n = 0;
    while (n < value.size()) {
        const size_t width = CharacterWidth(value, n);
        // Stops before a character that would need the terminator's place. With capacity 4 the
        // text "abcdef" ends at n = 3, and 3 is returned.
        if (n + width > capacity - 1) break;
        n += width;
    }
    // This holds when one byte is left free before the terminator because a two-byte character did
    // not fit. With capacity 4 and two such characters, the first fills bytes 0 and 1, n is 2,
    // byte 2 stays untouched, byte 3 gets the terminator, and 3 is returned.
    if (n < value.size() && n + 2 == capacity) {
        // As Windows and Wine do where a double-byte character does not fit:
        // one byte fewer, the byte after it left as it was, the count as if full.
        std::memcpy(dest, value.data(), n);
        dest[capacity - 1] = '\0';
        return capacity - 1;
    }
    std::memcpy(dest, value.data(), n);
    dest[n] = '\0';
    return static_cast<unsigned long>(n);
}

int ShowMessageBox(const char* text, const char* caption, unsigned long style) {
    if (!text || !caption) {
        Fault("ShowMessageBox with a null argument");
        return 0;
    }
    // The box is recorded before the hook runs, so onBox finds it as the last entry and can change
    // the world while the box is "open". The answer is 1 whatever buttons the style asks for.
    TheWorld().boxes.push_back(Box{caption, text, style});
    Log(Call::MessageBox, text);
    if (TheWorld().onBox) TheWorld().onBox(TheWorld());
    return 1;  // IDOK
}

std::u16string scripted::FromAnsi(const std::string& text) {
    // The code page is read from the world at each call, so a test that changes ansiCodePage
    // affects conversions from then on.
    return FromAnsiIn(TheWorld().ansiCodePage, text);
}

std::string scripted::ToAnsi(const std::u16string& text, bool bestFit) {
    return ToAnsiIn(TheWorld().ansiCodePage, text, bestFit);
}

namespace {
// Only ASCII letters are folded. The keys of wideFiles are looked up in this form and must be
// stored in it.
std::u16string UpperWide(const std::u16string& text) {
    std::u16string upper = text;
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - (u'a' - u'A'));
    return upper;
}
const std::u16string& ModulePathWide() {
    World& w = TheWorld();
    // The static gives the returned reference something to refer to after the call. It is worked
    // out anew each time, so the reference shows the newer path after the next call.
    static std::u16string derived;
    derived = w.wideModulePath.empty() ? FromAnsi(w.modulePath) : w.wideModulePath;
    return derived;
}
}  // namespace

unsigned long GetOwnModulePathWide(OsWideChar* dest, unsigned long capacity) {
    Log(Call::GetModulePath, "wide");
    const std::u16string path = ModulePathWide();
    // The comparison is strict because the terminator needs a place too: a path of 10 units fits
    // in a capacity of 11. With capacity 10 all its units are copied without a terminator and 10
    // is returned, so a result equal to the capacity means the path was cut.
    if (path.size() < capacity) {
        std::memcpy(dest, path.c_str(), (path.size() + 1) * sizeof(char16_t));
        return static_cast<unsigned long>(path.size());
    }
    // As Windows XP does: the cut path is left without a terminator.
    std::memcpy(dest, path.data(), capacity * sizeof(char16_t));
    return capacity;
}

int SetCurrentDirWide(const OsWideChar* directory) {
    World& w = TheWorld();
    // Best fit is off, so a character the code page lacks is recorded as "?" and does not pass for
    // a look-alike. Tests that script an answer for such a folder have to spell it the same way.
    const std::string spelled = ToAnsi(directory, false);
    // Both spellings are recorded before the failure check, so refused attempts are listed as
    // well.
    w.setDirs.push_back(spelled);
    w.wideSetDirs.push_back(directory);
    Log(Call::SetCurrentDir, spelled);
    if (w.setCurrentDirError) {
        w.lastError = *w.setCurrentDirError;
        return 0;
    }
    // directoryAfterSet lets the system report another spelling than the one that was set. It
    // reaches GetCurrentDir; GetCurrentDirWide answers from wideCurrentDir, which keeps the folder
    // as passed.
    auto it = w.directoryAfterSet.find(spelled);
    w.currentDir = it != w.directoryAfterSet.end() ? it->second : spelled;
    w.wideCurrentDir = directory;
    return 1;
}

unsigned long GetShortPathWide(const OsWideChar* longPath, OsWideChar* dest,
                               unsigned long capacity) {
    World& w = TheWorld();
    Log(Call::GetShortPath, ToAnsi(longPath, false));
    // The long path must match the scripted one exactly, case included. A path without an entry
    // comes back as it is, as if its names were already short.
    auto it = w.shortNames.find(longPath);
    const std::u16string name = it != w.shortNames.end() ? it->second : std::u16string(longPath);
    // The result has two meanings: a count that includes the terminator when the buffer is too
    // small, and one without it on success. For a name of 8 units a capacity of 8 gives 9 and
    // writes nothing, and a capacity of 9 gives 8.
    if (name.size() + 1 > capacity) return static_cast<unsigned long>(name.size() + 1);
    std::memcpy(dest, name.c_str(), (name.size() + 1) * sizeof(char16_t));
    return static_cast<unsigned long>(name.size());
}

namespace {
// These are defined further down, in another unnamed namespace block; within one source file all
// such blocks are the same namespace. The calls that follow need them earlier.
int ConvertFromAnsiStrictly(const char* text, OsWideChar* dest, int capacity);
OsHandle OpenFolderWide(const OsWideChar* name, unsigned long desiredAccess,
                        unsigned long shareMode, unsigned long creationDisposition,
                        unsigned long flagsAndAttributes);
std::string PathOf(const OsWideChar* text);
std::string WorldNameOf(const OsWideChar* text);
unsigned long AttributesOf(const std::string& name);
OsHandle OpenNamed(const std::string& name, unsigned long desiredAccess, unsigned long shareMode,
                   unsigned long creationDisposition, unsigned long flagsAndAttributes, bool wide);
}  // namespace

int ConvertToAnsi(unsigned long flags, const OsWideChar* text, char* dest, int capacity) {
    const std::string ansi = ToAnsi(text, (flags & OS_WC_NO_BEST_FIT_CHARS) == 0);
    // The terminator is part of the room needed: "abcd" with capacity 4 needs 5, so the four
    // letters are written without one and 0 is returned. On success the count includes the
    // terminator.
    if (ansi.size() + 1 > static_cast<size_t>(capacity)) {
        // As Windows does: what fits is written, unterminated, and the call fails.
        std::memcpy(dest, ansi.data(), static_cast<size_t>(capacity));
        TheWorld().lastError = 122;   // ERROR_INSUFFICIENT_BUFFER
        return 0;
    }
    std::memcpy(dest, ansi.c_str(), ansi.size() + 1);
    return static_cast<int>(ansi.size() + 1);
}

int ConvertFromAnsi(unsigned long flags, const char* text, OsWideChar* dest, int capacity) {
    // The strict conversion fails without touching the buffer, whereas the lenient one below
    // leaves what fits in it.
    if (flags == OS_MB_ERR_INVALID_CHARS) return ConvertFromAnsiStrictly(text, dest, capacity);
    // The fault is noted and the conversion still runs as with flags 0, so the program's later
    // steps can be watched too.
    if (flags != 0) Fault("ConvertFromAnsi with flags other than 0 or MB_ERR_INVALID_CHARS");
    const std::u16string wide = FromAnsi(text);
    if (wide.size() + 1 > static_cast<size_t>(capacity)) {
        std::memcpy(dest, wide.data(), static_cast<size_t>(capacity) * sizeof(char16_t));
        TheWorld().lastError = 122;
        return 0;
    }
    std::memcpy(dest, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    return static_cast<int>(wide.size() + 1);
}

const OsWideChar* GetProcessCommandLineWide(void) {
    World& w = TheWorld();
    Log(Call::GetCommandLine, "wide");
    // The text is kept in the world because the caller gets a bare pointer to it. The next call
    // assigns it anew, so an earlier pointer should not be relied on after that.
    w.wideCommandLineHanded = w.wideCommandLine.empty() ? FromAnsi(w.commandLine) : w.wideCommandLine;
    return w.wideCommandLineHanded.c_str();
}

int CreateProcessForWide(OsWideChar* commandLine, int inheritHandles, unsigned long creationFlags,
                         const OsWideChar* workingDirectory, unsigned long startupFlags,
                         unsigned short showWindow, OsHandle* process, OsHandle* thread,
                         unsigned long* processId) {
    World& w = TheWorld();
    if (!commandLine || !workingDirectory) {
        Fault("CreateProcessForWide with a null argument");
        return 0;
    }
    // The start goes through CreateProcessFor under its ANSI spelling, which is the label that
    // exit codes, run times, child plans and hooks are looked up by. A character the code page
    // lacks is "?" in that label.
    std::string spelled = ToAnsi(commandLine, false);
    const std::string directory = ToAnsi(workingDirectory, false);
    const int started = CreateProcessFor(&spelled[0], inheritHandles, creationFlags,
                                         directory.c_str(), startupFlags, showWindow, process,
                                         thread, processId);
    // CreateProcessFor adds its record as its last step, after the start hook and for a refused
    // command as well, so the last entry belongs to this start. Only the marks for the wide call
    // are added here.
    w.processes.back().wide = true;
    w.processes.back().wideCommandLine = commandLine;
    return started;
}

OsHandle OpenFileHandleWide(const OsWideChar* name, unsigned long desiredAccess,
                            unsigned long shareMode, unsigned long creationDisposition,
                            unsigned long flagsAndAttributes) {
    World& w = TheWorld();
    // The order of the checks matters: a folder open leaves here, a name in wideFiles wins over
    // the ordinary files, then come the two routes into OpenNamed, and what is left does not
    // exist.
    if (flagsAndAttributes & OS_FILE_FLAG_BACKUP_SEMANTICS)
        return OpenFolderWide(name, desiredAccess, shareMode, creationDisposition,
                              flagsAndAttributes);
    auto it = w.wideFiles.find(UpperWide(name));
    // A file the launcher writes (its log) is named by its UTF-16 path.
    if (it == w.wideFiles.end() && creationDisposition == OS_OPEN_ALWAYS)
        return OpenNamed(PathOf(name), desiredAccess, shareMode, creationDisposition,
                         flagsAndAttributes, true);
    // A file it reads: a name its spelling names is the same file; any other
    // spelling is not.
    if (it == w.wideFiles.end() && FromAnsi(ToAnsi(name, false)) == name)
        return OpenNamed(WorldNameOf(name), desiredAccess, shareMode, creationDisposition,
                         flagsAndAttributes, true);
    // The name is not spelled by the code page and no wide file was scripted for it. Its ANSI form
    // with "?" is used for the log only, not for a lookup, so it cannot hit some other file.
    if (it == w.wideFiles.end()) {
        Log(Call::OpenFile, ToAnsi(name, false));
        w.fileOpens.push_back(FileOpen{ToAnsi(name, false), desiredAccess, shareMode,
                                       creationDisposition, false, flagsAndAttributes});
        w.lastError = kErrorFileNotFound;
        return OS_INVALID_HANDLE;
    }
    Log(Call::OpenFile, ToAnsi(name, false));
    w.fileOpens.push_back(FileOpen{ToAnsi(name, false), desiredAccess, shareMode,
                                   creationDisposition, it->second.canOpen, flagsAndAttributes});
    if (!it->second.canOpen) {
        w.lastError = kErrorAccessDenied;
        return OS_INVALID_HANDLE;
    }
    return NewHandle("file", ToAnsi(name, false));
}

unsigned long GetFileAttributesOfWide(const OsWideChar* name) {
    World& w = TheWorld();
    // A scripted wide file logs its own query below. The other path leaves the logging to
    // AttributesOf, so each call is recorded once.
    auto it = w.wideFiles.find(UpperWide(name));
    // A name its spelling names is the same file; any other is the world's
    // by its UTF-16 path.
    if (it == w.wideFiles.end())
        return AttributesOf(WorldNameOf(name));
    w.attributeQueries.push_back(ToAnsi(name, false));
    Log(Call::GetAttributes, ToAnsi(name, false));
    return it->second.attributes;
}

unsigned long GetCurrentDir(unsigned long capacity, char* dest) {
    World& w = TheWorld();
    Log(Call::GetCurrentDir, "");
    // The buffer is left untouched when too small, and the count returned then includes the
    // terminator.
    if (w.currentDir.size() + 1 > capacity) return static_cast<unsigned long>(w.currentDir.size() + 1);
    std::memcpy(dest, w.currentDir.c_str(), w.currentDir.size() + 1);
    return static_cast<unsigned long>(w.currentDir.size());
}

unsigned short GetSystemLanguageId(void) {
    Log(Call::GetLanguageId, "");
    return TheWorld().languageId;
}

const char* GetProcessCommandLine(void) {
    Log(Call::GetCommandLine, "");
    return TheWorld().commandLine.c_str();
}

int IsLeadByte(unsigned char byte) {
    return IsLeadByteIn(TheWorld().ansiCodePage, byte) ? 1 : 0;
}

unsigned long LastOsError(void) {
    return TheWorld().lastError;
}

// A child whose running time is up has ended by itself.
static void EndChildrenWhoseTimeIsUp(World& w) {
    // Nothing ends a child at the moment its time is up: it still shows as running until a call
    // that looks at processes comes through here. The difference is cut to 32 bits so that it
    // survives the counter's wrap: from a start at 0xFFFFFF00 to a count of 0x100 is 0x200, 512
    // milliseconds.
    for (ChildProcess& child : w.children)
        if (child.running && child.runMillis != kRunsForever &&
            static_cast<unsigned int>(w.tickCount - child.startTick) >= child.runMillis)
            child.running = false;
}

// A started (or resumed) program runs: it starts its own programs, in its job.
static void StartRunning(OsHandle process) {
    // The children take over the job the process is in at this moment. A program has to be
    // assigned to its job before it is resumed, or its children will be outside it.
    World& w = TheWorld();
    World::HandleInfo& info = w.handles[process];
    info.suspended = false;
    // The running time counts from here, so the time a process spent suspended is not part of it.
    info.startTick = w.tickCount;
    auto count = w.childCounts.find(info.label);
    if (count != w.childCounts.end())
        for (int i = 0; i < count->second; ++i) {
            // Ids go up from 9000 with the length of the list, which keeps them apart from each
            // other and from the started processes, numbered from 5000.
            ChildProcess child{9000 + static_cast<unsigned long>(w.children.size()), info.job,
                               true, 0};
            child.parentId = info.processId;
            child.startTick = w.tickCount;
            w.children.push_back(child);
        }
    auto plans = w.childPlans.find(info.label);
    // These children have a program name and a running time; those made from childCounts above
    // have neither set. A label may have both, and then gets both groups.
    if (plans != w.childPlans.end())
        for (const ChildPlan& plan : plans->second) {
            ChildProcess child{9000 + static_cast<unsigned long>(w.children.size()), info.job,
                               true, 0};
            child.parentId = info.processId;
            child.exeName = plan.exeName;
            child.startTick = w.tickCount;
            child.runMillis = plan.runMillis;
            w.children.push_back(child);
        }
    auto hook = w.onProcessStart.find(info.label);
    // Runs last, so the hook finds the process running and its children in the list.
    if (hook != w.onProcessStart.end()) hook->second(w);
}

int CreateProcessFor(char* commandLine, int inheritHandles, unsigned long creationFlags,
                     const char* workingDirectory, unsigned long startupFlags,
                     unsigned short showWindow, OsHandle* process, OsHandle* thread,
                     unsigned long* processId) {
    World& w = TheWorld();
    if (!commandLine || !process || !thread || !processId) {
        Fault("CreateProcessFor with a null argument");
        return 0;
    }
    std::string line = commandLine;
    Log(Call::CreateProcess, line);
    // The record is filled for refused starts too; started tells them apart. A null folder is
    // written as "<null>" so that it differs from an empty one.
    ProcessStart start{line,         workingDirectory ? workingDirectory : "<null>",
                       inheritHandles, creationFlags, startupFlags, showWindow, false,
                       OS_NO_HANDLE, OS_NO_HANDLE};
    bool refused = w.failingStarts.count(line) > 0;
    // CreateProcess takes at most 32767 characters including the terminator, which leaves 32766
    // for the text.
    if (line.size() > 32766) {
        Fault("CreateProcessFor with a command line longer than Win32 accepts");
        refused = true;
    }
    if (!refused) {
        // Process and thread handles share the command line as their label, and
        // ResumeSuspendedThread finds the process of a thread by it. The process id counts refused
        // starts as well, so the second start has 5001 even if the first was refused.
        start.started = true;
        start.process = NewHandle("process", line);
        start.thread = NewHandle("thread", line);
        *process = start.process;
        *thread = start.thread;
        *processId = 5000 + static_cast<unsigned long>(w.processes.size());
        World::HandleInfo& info = w.handles[start.process];
        info.processId = *processId;
        info.startTick = w.tickCount;
        info.suspended = (creationFlags & OS_CREATE_SUSPENDED) != 0;
        // The out values are already set, so a start hook can act on the process. A suspended one
        // has no children and runs no hook until ResumeSuspendedThread.
        if (!info.suspended) StartRunning(start.process);
    } else {
        // A refused start without a scripted error fails with "file not found".
        auto error = w.startErrors.find(line);
        w.lastError = error != w.startErrors.end() ? error->second : kErrorFileNotFound;
    }
    // Added after StartRunning, so a start hook does not yet find this start in the list.
    w.processes.push_back(start);
    return start.started ? 1 : 0;
}

// The program ends by itself: what it did before is done now.
static void EndNaturally(World& w, World::HandleInfo* info) {
    // Set before the hooks, so a hook that asks for the exit code gets the final one. The clock
    // moves next, then the hook for this command line runs, then the one for any program, which
    // both see the time at the end.
    info->ended = true;
    std::string label = info->label;
    auto ticks = w.runTicks.find(label);
    if (ticks != w.runTicks.end()) w.tickCount += ticks->second;
    auto hook = w.onProcessEnd.find(label);
    if (hook != w.onProcessEnd.end()) hook->second(w);
    if (w.onAnyProcessEnd) w.onAnyProcessEnd(w);
}

unsigned long WaitForObject(OsHandle process, unsigned long milliseconds) {
    World& w = TheWorld();
    // Each wait is recorded before the handle is examined, bad handles included. The kind then
    // decides: a process opened by id is only looked at, a mutex is taken or not, and a started
    // process may run on and end inside the call.
    w.waits.push_back(process);
    w.waitTimeouts.push_back(milliseconds);
    auto opened = w.handles.find(process);
    if (opened != w.handles.end() && opened->second.kind == "opened") {
        Log(Call::WaitProcess, opened->second.label);
        if (milliseconds != 0) Fault("a process opened by id waited on for longer than a look");
        ScriptedProcessView view;
        // An id that is no longer known counts as ended, just as one whose process has stopped.
        // The clock does not move.
        return FindProcessById(w, opened->second.processId, &view) && view.running
                   ? OS_WAIT_TIMEOUT
                   : 0;
    }
    auto mutexHandle = w.handles.find(process);
    if (mutexHandle != w.handles.end() && mutexHandle->second.kind == "mutex") {
        Log(Call::WaitProcess, "mutex:" + mutexHandle->second.label);
        if (!mutexHandle->second.open) {
            Fault("WaitForObject on a closed mutex handle");
            return 0xFFFFFFFFul;
        }
        if (milliseconds != 0) Fault("a mutex waited on for longer than a look");
        // A wait needs SYNCHRONIZE, "the right to wait on a named mutex"
        // (MutexRights.Synchronize); without it Windows fails the wait.
        if ((mutexHandle->second.access & OS_SYNCHRONIZE) == 0) {
            w.lastError = 5;
            return 0xFFFFFFFFul;   // WAIT_FAILED
        }
        // Taking the mutex is a flag, not a count: waiting again while holding it succeeds, and
        // one release gives it up. An abandoned mutex is acquired all the same, and the mark is
        // cleared so that only the first wait reports it.
        ScriptedMutex& m = w.mutexes[mutexHandle->second.label];
        if (m.heldByOther) return 0x102ul;   // WAIT_TIMEOUT
        m.heldByUs = true;
        if (m.abandoned) {
            m.abandoned = false;
            return 0x80ul;   // WAIT_ABANDONED
        }
        return 0;
    }
    World::HandleInfo* info = OpenHandle(process, "process", "WaitForObject");
    Log(Call::WaitProcess, info ? info->label : std::string("<bad handle>"));
    if (!info) return 0xFFFFFFFFul;  // WAIT_FAILED
    if (info->ended) return 0;
    // The clock still moves on by the timeout, so a program that polls reaches its own limit and
    // does not loop for ever. An endless wait has no such end and fails at once.
    if (info->suspended) {
        Fault("WaitForObject on a process that was never resumed (" + info->label + ")");
        if (milliseconds == OS_INFINITE) return 0xFFFFFFFFul;
        w.tickCount += milliseconds;
        return OS_WAIT_TIMEOUT;
    }
    // Without a scripted running time the program ends at the first wait, whatever the timeout, 0
    // included. A test that needs it to outlast a wait must set runMillis or anyRunMillis.
    auto run = w.runMillis.find(info->label);
    if (run != w.runMillis.end() || w.anyRunMillis) {
        const unsigned long runs = run != w.runMillis.end() ? run->second : *w.anyRunMillis;
        const unsigned long ran = static_cast<unsigned int>(w.tickCount - info->startTick);
        // What remains is counted from the start, not from the first wait. A program of 5000 ms
        // started 2000 ms ago has 3000 left: a wait of 1000 times out and moves the clock by 1000,
        // a wait of 3000 sees it end.
        const unsigned long left = runs == kRunsForever ? kRunsForever
                                   : runs > ran        ? runs - ran
                                                       : 0;
        if (left == kRunsForever && milliseconds == OS_INFINITE) {
            Fault("endless wait for a program that runs for ever (" + info->label + ")");
            return 0xFFFFFFFFul;
        }
        if (milliseconds != OS_INFINITE && left > milliseconds) {
            w.tickCount += milliseconds;
            return OS_WAIT_TIMEOUT;
        }
        // Only the time that was left passes, not the whole timeout.
        w.tickCount += left;
    }
    EndNaturally(w, info);
    return 0;  // WAIT_OBJECT_0
}

int GetProcessExitCode(OsHandle process, unsigned long* exitCode) {
    World& w = TheWorld();
    World::HandleInfo* info = OpenHandle(process, "process", "GetProcessExitCode");
    Log(Call::GetExitCode, info ? info->label : std::string("<bad handle>"));
    // The order of the answers counts: a killed process reports the code it was killed with, a
    // running one 259, and only one that ended by itself the scripted code for its command line or
    // the default.
    if (!info || !exitCode) return 0;
    if (info->killedWith) {
        *exitCode = *info->killedWith;
        return 1;
    }
    if (!info->ended) {
        *exitCode = 259;  // STILL_ACTIVE
        return 1;
    }
    auto code = w.exitCodes.find(info->label);
    *exitCode = code != w.exitCodes.end() ? code->second : w.defaultExitCode;
    return 1;
}

int CloseOsHandle(OsHandle handle) {
    World& w = TheWorld();
    // The handle is listed even when closing it fails, so a test can see wrong and double closes.
    w.closedHandles.push_back(handle);
    World::HandleInfo* info = OpenHandle(handle, "", "CloseOsHandle");
    // A search has to end through CloseFind. Closed here it is a fault and stays open, so it still
    // appears in OpenHandleLabels.
    if (info && info->kind == "search") {
        Fault("CloseOsHandle on a search handle (" + info->label + ")");
        info = nullptr;
    }
    Log(Call::CloseHandle, info ? info->kind + ":" + info->label : std::string("<bad handle>"));
    if (!info) return 0;
    // Cleared before the mutex check below, which would otherwise count this very handle as one
    // that keeps the mutex alive.
    info->open = false;
    if (info->kind == "mutex") {
        auto m = w.mutexes.find(info->label);
        // A mutex lives as long as some handle to it is open, here or in another process. Where no
        // such mutex is known, stillOpen starts as true, which keeps the code below from erasing
        // through an end iterator.
        bool stillOpen = m == w.mutexes.end() || m->second.openElsewhere;
        for (const auto& [other, otherInfo] : w.handles)
            stillOpen = stillOpen || (otherInfo.kind == "mutex" && otherInfo.open &&
                                      otherInfo.label == info->label);
        if (!stillOpen) {
            // The last handle went while the mutex was still held. The name is noted, since the
            // mutex and its state are erased in the next step.
            if (m->second.heldByUs) w.droppedHeldMutexes.push_back(info->label);
            w.mutexes.erase(m);
        }
    }
    return 1;
}

namespace {

// Taken at each file open and stored with it, so a test can check which folders were kept open,
// and thus protected from being swapped, at that moment.
std::vector<std::string> HeldFolders() {
    std::vector<std::string> held;
    for (const auto& entry : g_world->handles)
        if (entry.second.open && entry.second.kind == "folder") held.push_back(entry.second.label);
    return held;
}

OsHandle OpenNamed(const std::string& name, unsigned long desiredAccess, unsigned long shareMode,
                   unsigned long creationDisposition, unsigned long flagsAndAttributes, bool wide) {
    World& w = TheWorld();
    Log(Call::OpenFile, name);
    std::string path = Upper(name);
    // As Wine converts an ANSI name: a lone lead byte at its end is dropped.
    size_t at = 0;
    while (!wide && at + 1 < path.size()) at += CharacterWidth(path, at);
    // The loop steps by whole characters and stops at the last byte only if that byte is a
    // character of its own. If a two-byte character ends the name, at equals the size and nothing
    // is dropped, even where its trail byte looks like a lead byte.
    if (!wide && at + 1 == path.size() &&
        IsLeadByteIn(w.ansiCodePage, static_cast<unsigned char>(path[at])))
        path.pop_back();
    // The folder is judged once, before anything is created, and decides later between "file not
    // found" and "path not found".
    const bool folderExists = FolderExists(FolderOf(path));
    // "FILE_ATTRIBUTE_READONLY: applications can read the file, but cannot
    // write to it" (MSDN, File Attribute Constants): an open for writing is
    // refused with access denied, to an elevated administrator too. Wine
    // lets root write through the mode bits of some files.
    auto entry = w.files.find(path);
    const unsigned long writing = 0x40000000ul | 0x2ul | 0x4ul;   // GENERIC_WRITE, write, append
    // A read-only file refuses any of the writing rights, before the disposition is looked at.
    // Opening it for reading goes on below.
    if (entry != w.files.end() && (entry->second.attributes & 0x1ul) != 0 &&
        (desiredAccess & writing) != 0) {
        w.fileOpens.push_back(FileOpen{name, desiredAccess, shareMode, creationDisposition, false,
                                       flagsAndAttributes, HeldFolders(), wide});
        w.lastError = kErrorAccessDenied;
        return OS_INVALID_HANDLE;
    }
    if (creationDisposition == OS_OPEN_ALWAYS) {
        // A file the launcher writes: created when missing, never its folder.
        auto existing = w.writtenFiles.find(path);
        // A file written before opens by its own canOpen; a new one needs only an existing folder.
        bool opened = existing != w.writtenFiles.end() ? existing->second.canOpen : folderExists;
        if (existing != w.writtenFiles.end() && existing->second.readDenied &&
            (desiredAccess & (OS_FILE_READ_DATA | OS_GENERIC_READ)) != 0)
            opened = false;
        w.fileOpens.push_back(FileOpen{name, desiredAccess, shareMode, creationDisposition, opened,
                                       flagsAndAttributes, HeldFolders(), wide});
        if (!opened) {
            // Only a file already in writtenFiles can be refused as such; for a new one the cause
            // is the folder.
            w.lastError = existing != w.writtenFiles.end() ? kErrorAccessDenied : kErrorPathNotFound;
            return OS_INVALID_HANDLE;
        }
        // "If the specified file exists ... the last-error code is set to
        // ERROR_ALREADY_EXISTS (183)"; a file it makes leaves 0 (MSDN, CreateFile).
        const bool existed = w.files.count(path) || existing != w.writtenFiles.end();
        // Indexing creates an empty record for a new file and leaves the bytes of an existing one,
        // so writing goes on at its end.
        w.writtenFiles[path];
        if (!w.files.count(path)) w.files[path] = FileEntry{0x20ul, true, LastPart(name)};
        // The last error is set on success too, as this is how the caller tells a new file from
        // one that was there.
        w.lastError = existed ? 183 : 0;
        // The label is the upper-case path, because WriteFileBytes looks the file up in
        // writtenFiles by the label as it stands.
        const OsHandle handle = NewHandle("file", path);
        w.handles[handle].access = desiredAccess;
        return handle;
    }
    // "An application cannot ... open a file with a share mode that conflicts
    // with the access of an open handle" (MSDN, Creating and Opening Files):
    // one that does not share writing fails while another process writes.
    bool heldForWriting = w.filesHeldForWriting.count(path) != 0;
    for (const auto& handle : w.handles)
        if (handle.second.open && handle.second.kind == "file" && Upper(handle.second.label) == path &&
            (handle.second.access & writing) != 0)
            heldForWriting = true;
    if ((shareMode & OS_FILE_SHARE_WRITE) == 0 && heldForWriting) {
        w.fileOpens.push_back(FileOpen{name, desiredAccess, shareMode, creationDisposition, false,
                                       flagsAndAttributes, HeldFolders(), wide});
        w.lastError = 32;   // ERROR_SHARING_VIOLATION
        return OS_INVALID_HANDLE;
    }
    // A log the launcher wrote, or one a test laid there, is a file to read.
    if (!w.files.count(path) && w.writtenFiles.count(path))
        w.files[path] = FileEntry{0x20ul, w.writtenFiles[path].canOpen, LastPart(name)};
    auto it = w.files.find(path);
    // Opening an existing file needs an entry in files that may be opened. The attempt is recorded
    // with its outcome before the failure path leaves.
    bool opened = it != w.files.end() && it->second.canOpen;
    w.fileOpens.push_back(FileOpen{name, desiredAccess, shareMode, creationDisposition, opened,
                                   flagsAndAttributes, HeldFolders(), wide});
    if (!opened) {
        // A known file that may not be opened is "access denied". An unknown one is "file not
        // found" if its folder exists and "path not found" if not.
        w.lastError = it != w.files.end() ? kErrorAccessDenied
                      : folderExists       ? kErrorFileNotFound
                                           : kErrorPathNotFound;
        return OS_INVALID_HANDLE;
    }
    const OsHandle handle = NewHandle("file", name);
    w.handles[handle].access = desiredAccess;
    return handle;
}

}  // namespace

OsHandle OpenFileHandle(const char* name, unsigned long desiredAccess, unsigned long shareMode,
                        unsigned long creationDisposition, unsigned long flagsAndAttributes) {
    return OpenNamed(name, desiredAccess, shareMode, creationDisposition, flagsAndAttributes, false);
}

namespace {

// What GetFileInformationByHandle tells of a file or folder handle.
bool HandleFacts(OsHandle handle, const char* use, unsigned long* attributes, unsigned long* links) {
    World& w = TheWorld();
    // Any kind is let through here because files and folders are both valid; the next check
    // refuses the rest.
    World::HandleInfo* info = OpenHandle(handle, "", use);
    if (!info) return false;
    if (info->kind != "file" && info->kind != "folder") {
        Fault(std::string(use) + " on a " + info->kind + " handle");
        return false;
    }
    // A folder handle may carry a trailing backslash and a file handle the caller's own spelling,
    // so the label is brought to the form of the map keys first.
    std::string label = Upper(info->label);
    if (label.size() > 2 && label.back() == '\\') label.pop_back();
    auto entry = w.files.find(label);
    // Handles without an entry still get an answer: plain attributes by their kind, and one link.
    if (entry == w.files.end()) {
        *attributes = info->kind == "folder" ? 0x10ul : 0x20ul;   // a root, or a new file
        *links = 1;
        return true;
    }
    *attributes = entry->second.attributesByHandle ? *entry->second.attributesByHandle
                                                   : entry->second.attributes;
    *links = entry->second.links;
    return true;
}

}  // namespace

int GetHandleFileInfo(OsHandle file, unsigned long* attributes, unsigned long* links) {
    if (!attributes || !links) {
        Fault("GetHandleFileInfo without a place for the answer");
        return 0;
    }
    return HandleFacts(file, "GetHandleFileInfo", attributes, links) ? 1 : 0;
}

namespace {

int MakeFolderNamed(const std::string& path, const char* sddl) {
    World& w = TheWorld();
    Log(Call::MakeFolder, path);
    const std::string upper = Upper(path);
    // The checks keep an order that decides the error: an existing name of any kind, file or
    // folder, comes first, then the parent folder, then a refusal scripted for this path.
    if (w.files.count(upper)) {
        w.lastError = 183;  // ERROR_ALREADY_EXISTS
        return 0;
    }
    if (!FolderExists(FolderOf(upper))) {
        w.lastError = kErrorPathNotFound;
        return 0;
    }
    if (w.failingFolders.count(upper)) {
        w.lastError = kErrorAccessDenied;
        return 0;
    }
    // Only folders really made are listed here, with the descriptor they were made with. AddFolder
    // then makes them usable for files.
    w.madeFolders.push_back(FolderMade{path, sddl});
    AddFolder(path);
    return 1;
}

}  // namespace

int GetFileStamp(const char* name, OsFileStamp* stamp) {
    World& w = TheWorld();
    Log(Call::FileStamp, name);
    const std::string upper = Upper(name);
    // Any of three records makes a file exist here: an entry, written bytes or a scripted INI
    // file. The stamp is left untouched when none does.
    const bool exists = w.files.count(upper) || w.writtenFiles.count(upper) || IniFileAt(name);
    if (!exists) {
        w.lastError = FolderExists(FolderOf(upper)) ? kErrorFileNotFound : kErrorPathNotFound;
        return 0;
    }
    *stamp = StampOf(name);
    return 1;
}

int FileTimeToLocalDateTime(unsigned long long fileTime, OsLocalTime* local) {
    const World& w = TheWorld();
    // A FILETIME counts 100-nanosecond steps from 1601-01-01, so 10,000,000 make a second. The
    // offset is added to UTC and given in minutes.
    long long seconds = static_cast<long long>(fileTime / 10000000ull) + w.localTimeOffsetMinutes * 60ll;
    const unsigned milliseconds = static_cast<unsigned>(fileTime / 10000ull % 1000ull);
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Days since 1970-01-01, then the civil date (H. Hinnant's algorithm).
    long long z = days - 134774 + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    // With that z the era is 5 and doe 9425, which gives yoe 25, doy 294 and mp 9. The day is 294
    // - 275 + 1 = 20, the month 12 and the year 2025, at 08:00.
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the year that began the March before, so they get one more.
    const long long year = static_cast<long long>(yoe) + era * 400 + (month <= 2);
    local->year = static_cast<unsigned short>(year);
    local->month = static_cast<unsigned short>(month);
    local->day = static_cast<unsigned short>(day);
    local->hour = static_cast<unsigned short>(rest / 3600);
    local->minute = static_cast<unsigned short>(rest % 3600 / 60);
    local->second = static_cast<unsigned short>(rest % 60);
    local->milliseconds = static_cast<unsigned short>(milliseconds);
    return 1;
}

int WriteFileBytes(OsHandle file, const char* bytes, unsigned long count, unsigned long* written) {
    World& w = TheWorld();
    World::HandleInfo* info = OpenHandle(file, "file", "WriteFileBytes");
    Log(Call::WriteFile, info ? info->label : std::string("<bad handle>"));
    if (!written) Fault("WriteFileBytes without a place for the count");
    if (!info || !written) return 0;
    // The label is used unfolded, which fits handles that OpenNamed gave out for OS_OPEN_ALWAYS.
    auto target = w.writtenFiles.find(info->label);
    if (target == w.writtenFiles.end()) {
        Fault("WriteFileBytes on a file not opened for writing (" + info->label + ")");
        return 0;
    }
    // A scripted full disk writes nothing at all: the count is 0 and the bytes stay as they were.
    if (target->second.writesFail) {
        *written = 0;
        w.lastError = 112;  // ERROR_DISK_FULL
        return 0;
    }
    // Bytes are appended whatever position a caller may have in mind. The size of each write is
    // kept too, so a test can tell one write of a line from several.
    target->second.bytes.append(bytes, count);
    target->second.writeSizes.push_back(count);
    *written = count;
    return 1;
}

namespace {

// %NAME% of a defined variable becomes its value; anything else stays.
std::string Expanded(const std::string& text) {
    World& w = TheWorld();
    std::string out;
    const std::string in = text;
    for (size_t at = 0; at < in.size();) {
        // A percent sign without a partner, or a name that is not defined, is copied as one
        // character and the walk goes on behind it. The closing sign can therefore open the next
        // name: in "%NO%TEMP%" with only TEMP defined, "%NO" stays and "%TEMP%" is replaced.
        size_t close = in[at] == '%' ? in.find('%', at + 1) : std::string::npos;
        if (close != std::string::npos) {
            auto value = w.environment.find(Upper(in.substr(at + 1, close - at - 1)));
            if (value != w.environment.end()) {
                // The value goes straight to the output and is not searched again, so a percent
                // sign inside it stays as it is.
                out += value->second;
                at = close + 1;
                continue;
            }
        }
        out += in[at];
        ++at;
    }
    return out;
}

}  // namespace

void GetLocalDateTime(OsLocalTime* now) {
    *now = TheWorld().localTime;
}

unsigned long GetOwnProcessId(void) {
    return TheWorld().processId;
}

unsigned int ReadTickCount(void) {
    // Reading does not move the clock. SleepFor, WaitForObject and scripted run ticks do, so a
    // loop that only reads it sees no time pass.
    return TheWorld().tickCount;
}

unsigned long FormatSystemMessage(unsigned long flags, unsigned long code,
                                  unsigned long languageId, char* dest, unsigned long capacity) {
    World& w = TheWorld();
    if (flags != (OS_FORMAT_MESSAGE_FROM_SYSTEM | OS_FORMAT_MESSAGE_IGNORE_INSERTS))
        Fault("FormatSystemMessage without FROM_SYSTEM and IGNORE_INSERTS");
    // Language 0x0409 reads the English table and any other the default one. Only language 0 falls
    // back from there to English; another language without a text fails.
    const std::map<unsigned long, std::string>& texts =
        languageId == 0x0409 ? w.usEnglishMessages : w.defaultLanguageMessages;
    auto text = texts.find(code);
    if (languageId == 0 && text == texts.end()) {
        // The default language falls back to English where it has no text.
        text = w.usEnglishMessages.find(code);
        if (text == w.usEnglishMessages.end()) {
            w.lastError = 317;  // ERROR_MR_MID_NOT_FOUND
            return 0;
        }
    } else if (text == texts.end()) {
        w.lastError = languageId == 0x0409 ? 15100 : 317;  // ERROR_RESOURCE_LANG_NOT_FOUND
        return 0;
    }
    // Nothing is written when the text and its terminator do not fit. The count on success leaves
    // the terminator out.
    if (text->second.size() + 1 > capacity) {
        w.lastError = 122;  // ERROR_INSUFFICIENT_BUFFER
        return 0;
    }
    std::memcpy(dest, text->second.c_str(), text->second.size() + 1);
    return static_cast<unsigned long>(text->second.size());
}

namespace {

int NameInto(const std::optional<std::string>& name, char* dest, unsigned long* size) {
    World& w = TheWorld();
    // A name left unset by the test stands for a query the system refuses.
    if (!name) {
        w.lastError = kErrorAccessDenied;
        return 0;
    }
    // size goes in as the room and comes out as the room needed, terminator included. On success
    // it becomes the length without it: "PC" needs 3 and reports 2.
    if (name->size() + 1 > *size) {
        *size = static_cast<unsigned long>(name->size() + 1);
        w.lastError = 111;  // ERROR_BUFFER_OVERFLOW
        return 0;
    }
    std::memcpy(dest, name->c_str(), name->size() + 1);
    *size = static_cast<unsigned long>(name->size());
    return 1;
}

}  // namespace

int GetComputerNameText(char* dest, unsigned long* size) {
    return NameInto(TheWorld().computerName, dest, size);
}

int GetUserNameText(char* dest, unsigned long* size) {
    return NameInto(TheWorld().userName, dest, size);
}

int GetProcessUserSidText(char* dest, unsigned long capacity) {
    World& w = TheWorld();
    // A SID left unset makes the call fail. A longer one is cut to fit and still terminated, with
    // success reported, so the caller has to offer enough room. The capacity test also protects
    // the subtraction below from wrapping.
    if (!w.userSid || capacity == 0) return 0;
    const size_t n = std::min<size_t>(w.userSid->size(), capacity - 1);
    std::memcpy(dest, w.userSid->data(), n);
    dest[n] = '\0';
    return 1;
}

int GetProcessOwnerSidText(char* dest, unsigned long capacity) {
    World& w = TheWorld();
    // Works like the user's SID above. The same field also becomes the owner of mutexes made by
    // CreateMutexWithAccess, so the two agree unless a test changes one of them.
    if (!w.processOwnerSid || capacity == 0) return 0;
    const size_t n = std::min<size_t>(w.processOwnerSid->size(), capacity - 1);
    std::memcpy(dest, w.processOwnerSid->data(), n);
    dest[n] = '\0';
    return 1;
}

OsHandle CreateMutexWithAccess(const char* name, const char* sddl) {
    World& w = TheWorld();
    // The descriptor is only recorded beside the name; it does not affect who may open the mutex.
    // A refusal is scripted through openError.
    w.mutexCreates.push_back(std::string(name) + " " + sddl);
    Log(Call::CreateMutex, name);
    auto it = w.mutexes.find(name);
    if (it == w.mutexes.end()) {
        ScriptedMutex made;
        // Without a scripted owner the new mutex belongs to the local system account, S-1-5-18.
        made.ownerSid = w.processOwnerSid ? *w.processOwnerSid : std::string("S-1-5-18");
        // No other process has it open, so closing the last handle here removes it. Making the
        // mutex does not mark it as held by this process; that happens in WaitForObject.
        made.openElsewhere = false;
        w.mutexes[name] = made;
        w.lastError = 0;
        return NewMutexHandle(name, kMutexAllAccess);
    }
    if (it->second.openError != 0) {
        w.lastError = it->second.openError;
        return OS_NO_HANDLE;
    }
    // An existing mutex is opened with a valid handle, and only the last error, 183 against 0
    // above, tells the caller that it did not make it.
    w.lastError = 183;   // ERROR_ALREADY_EXISTS
    return NewMutexHandle(name, kMutexAllAccess);
}

OsHandle OpenMutexFor(unsigned long access, const char* name) {
    World& w = TheWorld();
    w.mutexOpens.push_back(name);
    Log(Call::OpenMutex, name);
    auto it = w.mutexes.find(name);
    // Unlike CreateMutexWithAccess this never makes a mutex. The handle keeps exactly the access
    // asked for, so a later call can fail for lack of a right.
    if (it == w.mutexes.end()) {
        w.lastError = 2;
        return OS_NO_HANDLE;
    }
    if (it->second.openError != 0) {
        w.lastError = it->second.openError;
        return OS_NO_HANDLE;
    }
    return NewMutexHandle(name, access);
}

int ReleaseMutexHeld(OsHandle mutex) {
    World& w = TheWorld();
    World::HandleInfo* info = OpenHandle(mutex, "mutex", "ReleaseMutexHeld");
    Log(Call::ReleaseMutex, info ? info->label : std::string("<bad handle>"));
    if (!info) return 0;
    // Windows refuses the release without MUTEX_MODIFY_STATE, "the right to
    // release a named mutex" (MutexRights.Modify), and the mutex stays held;
    // Wine releases through any handle.
    if ((info->access & OS_MUTANT_QUERY_STATE) == 0) {
        w.lastError = 5;
        return 0;
    }
    ScriptedMutex& m = w.mutexes[info->label];
    // Checked after the access, so a handle without the right fails as Windows would and is not
    // reported as a misuse.
    if (!m.heldByUs) {
        Fault("ReleaseMutexHeld of a mutex not held");
        return 0;
    }
    m.heldByUs = false;
    return 1;
}

long QueryMutantCount(OsHandle mutex, long* currentCount) {
    World& w = TheWorld();
    World::HandleInfo* info = OpenHandle(mutex, "mutex", "QueryMutantCount");
    // This call returns an NTSTATUS, not a yes or no: failures are negative and success is 0.
    if (!info) return (long)0xC0000008ul;   // STATUS_INVALID_HANDLE
    w.mutexQueries.push_back(info->label);
    Log(Call::QueryMutant, info->label);
    // NtQueryMutant needs MUTANT_QUERY_STATE, on Windows and on Wine 8 alike.
    if ((info->access & OS_MUTANT_QUERY_STATE) == 0) return OS_STATUS_ACCESS_DENIED;
    // The count is 0 while anyone holds the mutex and 1 when it is free. Asking does not take it,
    // unlike a wait with timeout 0.
    const ScriptedMutex& m = w.mutexes[info->label];
    *currentCount = m.heldByOther || m.heldByUs ? 0 : 1;
    return OS_STATUS_SUCCESS;
}

int GetObjectOwnerSidText(OsHandle object, char* dest, unsigned long capacity) {
    World& w = TheWorld();
    World::HandleInfo* info = OpenHandle(object, "mutex", "GetObjectOwnerSidText");
    if (!info || capacity == 0) return 0;
    // The owner is that of the mutex itself, whichever handle asks. It can be scripted as
    // unreadable, which fails with access denied, apart from a mutex that cannot be opened at all.
    const ScriptedMutex& m = w.mutexes[info->label];
    if (m.ownerUnreadable) {
        w.lastError = 5;
        return 0;
    }
    const size_t n = std::min<size_t>(m.ownerSid.size(), capacity - 1);
    std::memcpy(dest, m.ownerSid.data(), n);
    dest[n] = '\0';
    return 1;
}

void SleepFor(unsigned long milliseconds) {
    World& w = TheWorld();
    w.sleeps.push_back(milliseconds);
    Log(Call::Sleep, std::to_string(milliseconds));
    // No real time passes. The clock moves before the hook runs, so onSleep sees the new time and
    // can change the world between two polls of the program.
    w.tickCount += milliseconds;
    if (w.onSleep) w.onSleep(w);
}

int GetProcessElevation(unsigned long* elevated) {
    World& w = TheWorld();
    // Unset means that the query fails, which differs from a known answer of 0. The out value is
    // then left as it was.
    if (!w.elevated) return 0;
    *elevated = *w.elevated;
    return 1;
}

int GetOwnSessionId(unsigned long* sessionId) {
    World& w = TheWorld();
    Log(Call::SessionId, "");
    if (!w.sessionId) return 0;
    *sessionId = *w.sessionId;
    return 1;
}

int QueryWindowsVersion(unsigned long* major, unsigned long* minor, unsigned long* build) {
    World& w = TheWorld();
    Log(Call::WindowsVersion, "");
    // Three outcomes: the function does not exist on this system, it exists and fails, or it
    // answers. CallIsWow64Process2 and CallIsWow64Process tell an absent function from an answer
    // in the same way.
    if (!w.hasRtlGetVersion) return OS_CALL_MISSING;
    if (!w.windowsVersion) return 0;
    *major = w.windowsVersion->major;
    *minor = w.windowsVersion->minor;
    *build = w.windowsVersion->build;
    return 1;
}

int CallIsWow64Process2(unsigned short* processMachine, unsigned short* nativeMachine) {
    World& w = TheWorld();
    if (!w.wow64Process2) return OS_CALL_MISSING;
    *processMachine = w.wow64Process2->first;
    *nativeMachine = w.wow64Process2->second;
    return 1;
}

int CallIsWow64Process(int* wow64) {
    World& w = TheWorld();
    if (!w.hasIsWow64Process) return OS_CALL_MISSING;
    *wow64 = w.isWow64Process ? 1 : 0;
    return 1;
}

unsigned short GetNativeProcessorArchitecture(void) {
    return TheWorld().nativeArchitecture;
}

unsigned short GetUserLanguageId(void) {
    return TheWorld().userLanguageId;
}

unsigned long GetAnsiCodePage(void) {
    return TheWorld().ansiCodePage;
}

unsigned long QueryTimeZoneBiases(long* bias, long* standardBias, long* daylightBias) {
    World& w = TheWorld();
    *bias = w.timeZoneBias;
    *standardBias = w.standardBias;
    *daylightBias = w.daylightBias;
    return w.timeZoneId;
}

void EndProcess(unsigned long exitCode) {
    World& w = TheWorld();
    Log(Call::EndProcess, std::to_string(exitCode));
    // Unlike the real call this one returns. The exit code is only noted, so code behind it still
    // runs in a test and has to leave by itself.
    w.endedWith = exitCode;
}

int QueryWindowStationFlags(unsigned long* flags) {
    World& w = TheWorld();
    Log(Call::QueryStation, "");
    // A failing query and a hidden station are different cases: the first returns 0 with an error,
    // the second succeeds with the visible flag clear.
    if (w.station == Station::QueryFails) {
        w.lastError = kErrorInvalidHandle;
        return 0;
    }
    *flags = w.station == Station::Visible ? OS_WSF_VISIBLE : 0;
    return 1;
}

int CallSetDefaultDllDirectories(unsigned long directoryFlags) {
    World& w = TheWorld();
    char call[64];
    std::snprintf(call, sizeof call, "SetDefaultDllDirectories(0x%lX)", directoryFlags);
    // The attempt is logged in any case, but dllSearchCalls lists only calls the system has.
    // Comparing the two shows whether a program tried the call and whether it took effect.
    Log(Call::DllSearch, call);
    if (!w.hasSetDefaultDllDirectories) return OS_CALL_MISSING;
    w.dllSearchCalls.push_back(call);
    return 1;
}

int CallSetDllDirectory(const char* directory) {
    World& w = TheWorld();
    const std::string call = std::string("SetDllDirectoryA(\"") + directory + "\")";
    Log(Call::DllSearch, call);
    if (!w.hasSetDllDirectory) return OS_CALL_MISSING;
    w.dllSearchCalls.push_back(call);
    return 1;
}

namespace {

unsigned long AttributesOf(const std::string& name) {
    World& w = TheWorld();
    w.attributeQueries.push_back(name);
    Log(Call::GetAttributes, name);
    // The trailing backslash goes before the lookup, so "C:\APP\" finds the folder stored as
    // "C:\APP". The order is entries, folders, then INI files, so attributes set by a test win
    // over the defaults below.
    auto it = w.files.find(WithoutTrailingBackslash(Upper(name)));
    if (it != w.files.end()) return it->second.attributes;
    // A folder files may be made in is a folder.
    if (w.writableFolders.count(WithoutTrailingBackslash(Upper(name)))) return 0x10ul;
    // An INI file of the world is a plain file too.
    for (const auto& ini : w.ini) {
        if (Upper(ini.first) == Upper(name)) return 0x20ul;  // FILE_ATTRIBUTE_ARCHIVE
    }
    w.lastError = FolderExists(FolderOf(Upper(name))) ? kErrorFileNotFound : kErrorPathNotFound;
    return OS_INVALID_FILE_ATTRIBUTES;
}

}  // namespace

unsigned long GetFileAttributesOf(const char* name) {
    return AttributesOf(name);
}

int EnumDisplayBitsPerPel(unsigned long modeNumber, unsigned short recordSize,
                          unsigned short driverExtra, unsigned long* bitsPerPel) {
    World& w = TheWorld();
    if (!bitsPerPel) {
        Fault("EnumDisplayBitsPerPel without a place for the depth");
        return 0;
    }
    // The value the caller left in bitsPerPel is recorded before it can be overwritten, so a test
    // can see what it held on entry.
    w.displayQueries.push_back(DisplayQuery{modeNumber, recordSize, driverExtra, *bitsPerPel});
    Log(Call::EnumDisplay, "");
    // Only the current mode is known here; Windows also numbers its modes from 0.
    if (!w.displayBits || modeNumber != OS_ENUM_CURRENT_SETTINGS) return 0;
    *bitsPerPel = *w.displayBits;
    return 1;
}

long OpenRegistryKey(OsKey parent, const char* subKey, unsigned long access, OsKey* result) {
    World& w = TheWorld();
    std::string name = subKey ? subKey : "";
    RegistryKey* from = nullptr;
    std::string parentPath;
    if (parent == OS_HKEY_LOCAL_MACHINE) {
        // The 64-bit flag selects the second tree only in a world with separate views; elsewhere
        // it is accepted and reads the single tree. A subkey opened from an open key stays in that
        // key's tree whatever the flag says.
        from = (access & OS_KEY_WOW64_64KEY) && w.separate64BitView ? &w.localMachine64
                                                                    : &w.localMachine;
        parentPath = "HKLM";
    } else {
        auto it = w.keys.find(parent);
        if (it == w.keys.end() || !it->second.open) {
            Fault("OpenRegistryKey under a key that is not open");
        } else {
            from = it->second.node;
            parentPath = it->second.path;
        }
    }
    // The root's name is left out of the path: a key opened from HKLM is known as "Software\X",
    // and one opened below that as "Software\X\Y".
    std::string path = parentPath == "HKLM" ? name : parentPath + "\\" + name;
    Log(Call::RegOpen, path);
    long status = OS_ERROR_SUCCESS;
    RegistryKey* node = nullptr;
    if (!from) {
        status = kErrorInvalidHandle;
    } else if (!result || !subKey) {
        Fault("OpenRegistryKey with a null argument");
        status = kErrorInvalidHandle;
    } else {
        node = FindKey(from, name);
        if (!node) {
            status = kErrorFileNotFound;
        } else {
            // Any right beyond reading and the view flag needs allowsFullAccess. A key can thus be
            // scripted as readable but refuse an open that asks for more than it needs.
            bool wantsMoreThanReading = (access & ~(OS_KEY_READ | OS_KEY_WOW64_64KEY)) != 0;
            bool allowed = wantsMoreThanReading ? node->allowsFullAccess : node->allowsRead;
            if (!allowed) status = kErrorAccessDenied;
        }
    }
    // Recorded for failures as well, with the access asked for and the status returned.
    w.registryOpens.push_back(RegistryOpen{parentPath, name, access, status});
    if (status != OS_ERROR_SUCCESS) return status;
    w.nextKey += 4;
    OsKey key = reinterpret_cast<OsKey>(w.nextKey);
    // Each open gets its own key handle, even for the same node, so each has to be closed. The
    // entry stays after closing, which lets CloseRegistryKey notice a second close.
    w.keys[key] = World::KeyInfo{path, node, true};
    *result = key;
    return status;
}

long QueryRegistryValue(OsKey key, const char* valueName, unsigned long* type,
                        unsigned char* data, unsigned long* size) {
    World& w = TheWorld();
    std::string name = valueName ? valueName : "";
    auto it = w.keys.find(key);
    std::string path = it != w.keys.end() ? it->second.path : std::string("<unknown key>");
    Log(Call::RegQuery, path + ":" + name);
    // Kept aside because the size is overwritten below, while the record should hold what the
    // caller offered.
    unsigned long sizeIn = size ? *size : 0;
    long status = OS_ERROR_SUCCESS;
    if (it == w.keys.end() || !it->second.open) {
        Fault("QueryRegistryValue on a key that is not open");
        status = kErrorInvalidHandle;
    } else if (!size || !valueName) {
        Fault("QueryRegistryValue with a null argument");
        status = kErrorInvalidHandle;
    } else {
        auto v = it->second.node->values.find(Lower(name));
        if (v == it->second.node->values.end()) {
            status = kErrorFileNotFound;
        } else {
            const RegistryValue& value = v->second;
            // The type is given even when the buffer turns out too small, so a caller can ask for
            // type and size in one call.
            if (type) *type = value.type;
            // The ANSI query gives a text its terminator when it lacks one.
            size_t needed = value.bytes.size();
            const bool text = value.type == kRegSz || value.type == kRegExpandSz || value.type == 7;
            // A buffer of exactly the stored bytes is refused for an unterminated text: "ab"
            // stored as two bytes needs a size of 3.
            if (text && (value.bytes.empty() || value.bytes.back() != 0)) ++needed;
            // The room needed is written back and the data left untouched, so the caller can try
            // again with that size.
            if (needed > *size) {
                *size = static_cast<unsigned long>(needed);
                status = kErrorMoreData;
            } else {
                if (data && !value.bytes.empty()) {
                    std::memcpy(data, value.bytes.data(), value.bytes.size());
                }
                *size = static_cast<unsigned long>(value.bytes.size());
            }
        }
    }
    w.registryQueries.push_back(RegistryQuery{path, name, sizeIn, status});
    return status;
}

long CloseRegistryKey(OsKey key) {
    World& w = TheWorld();
    auto it = w.keys.find(key);
    if (it == w.keys.end()) {
        Fault("CloseRegistryKey on an unknown key");
        Log(Call::RegClose, "<unknown key>");
        return kErrorInvalidHandle;
    }
    // Read before the flag is cleared. A second close is a fault and returns an error, yet it is
    // still listed in registryCloses, so that list can hold a path more often than it was opened.
    const bool wasOpen = it->second.open;
    if (!wasOpen) Fault("CloseRegistryKey twice on " + it->second.path);
    it->second.open = false;
    w.registryCloses.push_back(it->second.path);
    Log(Call::RegClose, it->second.path);
    return wasOpen ? OS_ERROR_SUCCESS : kErrorInvalidHandle;
}

OsHandle FindFirstEntry(const char* pattern, char name[OS_FIND_NAME_CAPACITY]) {
    World& w = TheWorld();
    w.searches.push_back(pattern);
    Log(Call::FindFirst, pattern);
    std::vector<std::string> entries;
    // A listing scripted for exactly this pattern replaces the world's files entirely, and an
    // empty one means that nothing matched.
    auto it = w.listings.find(pattern);
    bool folderExists = true;
    if (it != w.listings.end()) {
        entries = it->second;
    } else {
        // Only files directly in the pattern's folder are compared, since their own folder must
        // equal it. Matching uses the upper-case keys, while the names handed out keep the
        // spelling they were added with.
        const std::string folder = FolderOf(Upper(pattern));
        folderExists = FolderExists(folder);
        for (const auto& file : w.files)
            if (FolderOf(file.first) == folder && Matches(LastPart(Upper(pattern)), file.first.substr(folder.size() + 1)))
                entries.push_back(file.second.name);
    }
    if (entries.empty()) {
        w.lastError = folderExists ? kErrorFileNotFound : kErrorPathNotFound;
        return OS_INVALID_HANDLE;
    }
    OsHandle search = NewHandle("search", pattern);
    CopyName(entries.front(), name);
    // The remaining names are fixed now. Files added or deleted during the search do not change
    // what FindNextEntry returns.
    w.handles[search].pending.assign(entries.begin() + 1, entries.end());
    return search;
}

int FindNextEntry(OsHandle search, char name[OS_FIND_NAME_CAPACITY]) {
    Log(Call::FindNext, "");
    World::HandleInfo* info = OpenHandle(search, "search", "FindNextEntry");
    // A bad handle and an exhausted search end alike for the caller; only the fault recorded by
    // OpenHandle tells them apart. The search stays open after its last name and still needs
    // CloseFind.
    if (!info || info->pending.empty()) {
        TheWorld().lastError = 18;  // ERROR_NO_MORE_FILES
        return 0;
    }
    CopyName(info->pending.front(), name);
    info->pending.erase(info->pending.begin());
    return 1;
}

int CloseFind(OsHandle search) {
    World::HandleInfo* info = OpenHandle(search, "search", "CloseFind");
    Log(Call::FindClose, info ? info->label : std::string("<bad handle>"));
    if (!info) return 0;
    info->open = false;
    return 1;
}

int DeleteFileAt(const char* path) {
    World& w = TheWorld();
    w.deletes.push_back(path);
    Log(Call::DeleteFile, path);
    auto file = w.files.find(Upper(path));
    if (file == w.files.end()) {
        w.lastError = FolderExists(FolderOf(Upper(path))) ? kErrorFileNotFound : kErrorPathNotFound;
        return 0;
    }
    w.files.erase(file);
    // Both maps have to lose the file: with its bytes left in writtenFiles, OpenNamed would make a
    // new entry from them and the deleted file would open again.
    w.writtenFiles.erase(Upper(path));
    return 1;
}

// ----- wide calls -------------------------------------------------------------------------

namespace scripted {

std::u16string Utf16(const std::string& utf8) {
    std::u16string out;
    for (size_t at = 0; at < utf8.size();) {
        const unsigned char first = static_cast<unsigned char>(utf8[at]);
        unsigned long code = first;
        // The first byte tells how many bytes follow, and the mask keeps its payload: 0x1F for
        // one, 0x0F for two, 0x07 for three. E6 97 A5 gives 6, then 0x197, then 0x65E5.
        size_t more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
        if (more) code = first & (0x3F >> more);
        // Stops at the end of the text if a character is cut short; at then passes the end and the
        // outer loop finishes. The bytes themselves are not checked, so the input has to be valid
        // UTF-8.
        for (size_t i = 1; i <= more && at + i < utf8.size(); ++i)
            code = (code << 6) | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
        at += more + 1;
        if (code >= 0x10000) {
            // Characters beyond 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
            // whose upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

std::string Utf8(const std::u16string& utf16) {
    std::string out;
    for (size_t at = 0; at < utf16.size(); ++at) {
        unsigned long code = utf16[at];
        // The unit after a high surrogate is taken as its partner without a check, so the text
        // should hold whole pairs; ConvertToUtf8 replaces lone ones before it comes here. 0xD83D
        // with 0xDE00 gives 0x1F600 again.
        if (code >= 0xD800 && code < 0xDC00 && at + 1 < utf16.size()) {
            code = 0x10000 + ((code - 0xD800) << 10) + (utf16[++at] - 0xDC00);
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

}  // namespace scripted

namespace {

std::string Utf8Of(const OsWideChar* text) {
    return Utf8(text ? std::u16string(text) : std::u16string());
}

// A path as the system takes it: a run of backslashes after a share's
// leading two is one.
std::string WithOneBackslashEach(const std::string& path) {
    // The first two characters are copied as they are, which keeps the two backslashes of a share.
    // Comparing starts at the third, so out is not empty when its last character is read.
    std::string out = path.substr(0, 2);
    for (size_t at = 2; at < path.size(); ++at)
        if (!(path[at] == '\\' && out.back() == '\\')) out += path[at];
    return out;
}

std::string PathOf(const OsWideChar* text) {
    return WithOneBackslashEach(Utf8Of(text));
}

// A wide name as the world's files hold it: by its ANSI spelling where that
// spells it, else by its UTF-16 path.
std::string WorldNameOf(const OsWideChar* text) {
    // The way there and back shows whether the code page can spell the name. Without this test a
    // "?" put in for a lost character could make two different names the same file.
    const std::string spelled = ToAnsi(text, false);
    return FromAnsi(spelled) == text ? WithOneBackslashEach(spelled) : PathOf(text);
}

int ConvertFromAnsiStrictly(const char* text, OsWideChar* dest, int capacity) {
    World& w = TheWorld();
    if (!text || !dest) {
        Fault("ConvertFromAnsi with a null argument");
        return 0;
    }
    std::u16string wide;
    // The text is converted in full before anything is written, so dest is untouched on both
    // failures. The invalid text is reported first, even where the buffer would be too small as
    // well.
    if (!FromAnsiStrictlyIn(w.ansiCodePage, text, &wide)) {
        w.lastError = 1113;   // ERROR_NO_UNICODE_TRANSLATION
        return 0;
    }
    if (wide.size() + 1 > static_cast<size_t>(capacity)) {
        w.lastError = 122;   // ERROR_INSUFFICIENT_BUFFER
        return 0;
    }
    std::copy(wide.begin(), wide.end(), dest);
    dest[wide.size()] = 0;
    return static_cast<int>(wide.size() + 1);
}

// A folder opened with FILE_FLAG_BACKUP_SEMANTICS: a drive's root, a share's,
// or one of the world's folders.
OsHandle OpenFolderWide(const OsWideChar* name, unsigned long desiredAccess,
                        unsigned long shareMode, unsigned long creationDisposition,
                        unsigned long flagsAndAttributes) {
    World& w = TheWorld();
    const std::string path = PathOf(name);
    Log(Call::OpenFolder, path);
    const std::string upper = WithoutTrailingBackslash(Upper(path));
    auto entry = w.files.find(upper);
    const bool isRoot = upper.size() == 2 && upper[1] == ':';
    // An entry in files outranks writableFolders: a plain file of that name is no folder, even if
    // the name is listed there too.
    const bool exists = isRoot || (entry != w.files.end() && (entry->second.attributes & 0x10ul)) ||
                        (entry == w.files.end() && w.writableFolders.count(upper));
    // A folder can only be opened if it exists; a request that might create one is refused. Roots
    // and folders without an entry have no canOpen to forbid them.
    const bool opened = exists && (entry == w.files.end() || entry->second.canOpen) &&
                        creationDisposition == OS_OPEN_EXISTING;
    w.folderOpens.push_back(FolderOpen{path, desiredAccess, shareMode, flagsAndAttributes, opened});
    if (!opened) {
        // A known entry that did not open, a plain file included, is "access denied"; the other
        // two errors depend on the parent folder.
        w.lastError = entry != w.files.end()             ? kErrorAccessDenied
                      : FolderExists(FolderOf(upper)) ? kErrorFileNotFound
                                                      : kErrorPathNotFound;
        return OS_INVALID_HANDLE;
    }
    return NewHandle("folder", Upper(path));
}

}  // namespace

unsigned long ExpandEnvironmentWide(const OsWideChar* text, OsWideChar* dest,
                                    unsigned long capacity) {
    // The text passes through UTF-8, so values in the world's environment are taken as UTF-8 and
    // their names are looked up in upper case.
    const std::string in = Utf8Of(text);
    Log(Call::ExpandEnvironment, in);
    const std::u16string out = Utf16(Expanded(in));
    // The same count, terminator included, is returned whether or not it fits. The caller learns
    // of a cut only by comparing it with the capacity.
    const unsigned long needed = static_cast<unsigned long>(out.size() + 1);
    // Too small: as much as fits, without a terminator.
    const size_t copied = needed <= capacity ? out.size() + 1 : capacity;
    std::copy(out.c_str(), out.c_str() + copied, dest);
    return needed;
}

unsigned long GetCurrentDirWide(unsigned long capacity, OsWideChar* dest) {
    World& w = TheWorld();
    Log(Call::GetCurrentDir, "wide");
    // Until a folder has been set through the wide call, the answer comes from currentDir, read as
    // UTF-8.
    const std::u16string current = w.wideCurrentDir.empty() ? Utf16(w.currentDir) : w.wideCurrentDir;
    if (current.size() + 1 > capacity) return static_cast<unsigned long>(current.size() + 1);
    std::copy(current.c_str(), current.c_str() + current.size() + 1, dest);
    return static_cast<unsigned long>(current.size());
}

int CreateFolderWithAccessWide(const OsWideChar* path, const char* sddl) {
    if (!path) {
        Fault("CreateFolderWithAccessWide without a path");
        return 0;
    }
    // No descriptor: the folder takes what its parent passes on.
    return MakeFolderNamed(PathOf(path), sddl ? sddl : kInheritedAccess);
}

namespace {
// A folder the system names (GetSystemWindowsDirectoryW, GetTempPathW): the
// count without the terminator, or the room it needs; 0 where it is unknown.
unsigned long AnswerFolder(Call call, const std::u16string& folder, OsWideChar* dest,
                           unsigned long capacity) {
    World& w = TheWorld();
    Log(call, Utf8Of(folder.c_str()));
    // An empty folder in the world scripts a system that cannot name it. The query is logged
    // before that, with an empty text.
    if (folder.empty()) {
        w.lastError = kErrorPathNotFound;
        return 0;
    }
    if (folder.size() + 1 > capacity) return static_cast<unsigned long>(folder.size() + 1);
    std::memcpy(dest, folder.c_str(), (folder.size() + 1) * sizeof(char16_t));
    return static_cast<unsigned long>(folder.size());
}
}  // namespace

unsigned long GetWindowsFolderWide(OsWideChar* dest, unsigned long capacity) {
    return AnswerFolder(Call::WindowsFolder, TheWorld().windowsFolder, dest, capacity);
}

unsigned long GetTempFolderWide(OsWideChar* dest, unsigned long capacity) {
    return AnswerFolder(Call::TempFolder, TheWorld().tempFolder, dest, capacity);
}

int ConvertToUtf8(const OsWideChar* text, char* dest, int capacity) {
    // A lone surrogate becomes U+FFFD, as WideCharToMultiByte does from Vista on.
    std::u16string wide(text);
    for (size_t at = 0; at < wide.size(); ++at) {
        const bool high = wide[at] >= 0xD800 && wide[at] < 0xDC00;
        const bool low = wide[at] >= 0xDC00 && wide[at] < 0xE000;
        // A whole pair is left alone and both its units are passed over; the extra step matters,
        // as the low half would otherwise be looked at alone and replaced.
        if (high && at + 1 < wide.size() && wide[at + 1] >= 0xDC00 && wide[at + 1] < 0xE000)
            ++at;
        else if (high || low)
            wide[at] = 0xFFFD;
    }
    const std::string utf8 = scripted::Utf8(wide);
    // What fits is copied by bytes, so the cut may fall inside a character. The call fails in that
    // case, and the buffer has no terminator.
    if (utf8.size() + 1 > static_cast<size_t>(capacity)) {
        std::memcpy(dest, utf8.data(), static_cast<size_t>(capacity));
        TheWorld().lastError = 122;
        return 0;
    }
    std::memcpy(dest, utf8.c_str(), utf8.size() + 1);
    return static_cast<int>(utf8.size() + 1);
}

namespace {
// The bytes of the file a handle names: a log's, or a test's file's.
std::string* BytesOf(OsHandle file, const char* use) {
    World& w = TheWorld();
    World::HandleInfo* info = OpenHandle(file, "file", use);
    if (!info) return nullptr;
    // The label may be in the caller's spelling, so it is folded first. Indexing makes an empty
    // record for a file known only by its entry, whose size is then 0.
    return &w.writtenFiles[Upper(info->label)].bytes;
}
}  // namespace

int GetHandleFileSize(OsHandle file, unsigned long long* size) {
    std::string* bytes = BytesOf(file, "GetHandleFileSize");
    if (!bytes) return 0;
    *size = bytes->size();
    return 1;
}

int ReadFileBytes(OsHandle file, char* dest, unsigned long count, unsigned long* read) {
    World& w = TheWorld();
    World::HandleInfo* info = OpenHandle(file, "file", "ReadFileBytes");
    if (!info) return 0;
    if ((info->access & (OS_FILE_READ_DATA | OS_GENERIC_READ)) == 0) {
        Fault("ReadFileBytes on a handle opened without read access");
        w.lastError = kErrorAccessDenied;
        return 0;
    }
    const std::string& bytes = w.writtenFiles[Upper(info->label)].bytes;
    // There is no file position: every call begins at the first byte, so a second read returns the
    // same bytes again. A short file gives fewer bytes than asked for, and read says how many.
    const size_t taken = std::min<size_t>(count, bytes.size());
    std::memcpy(dest, bytes.data(), taken);
    *read = static_cast<unsigned long>(taken);
    return 1;
}

int RenameFileByHandle(OsHandle file, const OsWideChar* newPath) {
    World& w = TheWorld();
    World::HandleInfo* info = OpenHandle(file, "file", "RenameFileByHandle");
    if (!info) return 0;
    // "The handle must have been opened with DELETE access" (MSDN, FILE_RENAME_INFO).
    if ((info->access & OS_DELETE) == 0) {
        Fault("RenameFileByHandle on a handle opened without DELETE");
        w.lastError = kErrorAccessDenied;
        return 0;
    }
    const std::string from = Upper(info->label);
    const std::string to = Upper(PathOf(newPath));
    Log(Call::RenameFile, from + " -> " + to);
    // A folder in the way stops the rename with access denied, while a plain file of that name is
    // replaced by the entries written below.
    auto target = w.files.find(to);
    if (target != w.files.end() && (target->second.attributes & 0x10ul) != 0) {
        w.lastError = kErrorAccessDenied;
        return 0;
    }
    w.renamedFiles.push_back(from + " -> " + to);
    // Contents and entry move separately, each copied to the new name before the old one is
    // erased. The entry keeps its attributes and takes only its displayed name from the new path.
    w.writtenFiles[to] = w.writtenFiles[from];
    w.writtenFiles.erase(from);
    FileEntry entry = w.files.count(from) ? w.files[from] : FileEntry{0x20ul, true, ""};
    entry.name = LastPart(PathOf(newPath));
    w.files[to] = entry;
    w.files.erase(from);
    // The open handle follows the file, so reading, writing or renaming through it again finds the
    // new name.
    info->label = to;
    return 1;
}

unsigned GetDriveTypeOf(const OsWideChar* root) {
    World& w = TheWorld();
    const std::string path = Utf8Of(root);
    Log(Call::DriveType, path);
    // The root is looked up with its trailing backslash if the caller passed one, so a test has to
    // script it in the same form. Roots not scripted are fixed drives.
    auto type = w.driveTypes.find(Upper(path));
    return type != w.driveTypes.end() ? type->second : 3u;   // DRIVE_FIXED
}

// --- time limit, jobs and windows ---

OsHandle CreateJob(void) {
    World& w = TheWorld();
    Log(Call::Job, "CreateJob");
    if (w.jobCreateFails) {
        w.lastError = 1450;  // ERROR_NO_SYSTEM_RESOURCES
        return OS_NO_HANDLE;
    }
    return NewHandle("job", "run");
}

int SetJobLimitFlags(OsHandle job, unsigned long limitFlags) {
    char text[32];
    snprintf(text, sizeof text, "Limits:0x%lx", limitFlags);
    // The flags are logged and have no further effect. Closing the job's handle ends no process
    // here; only TerminateJob does.
    Log(Call::Job, text);
    return OpenHandle(job, "job", "SetJobLimitFlags") != nullptr;
}

int AssignToJob(OsHandle job, OsHandle process) {
    World& w = TheWorld();
    World::HandleInfo* info = OpenHandle(process, "process", "AssignToJob");
    Log(Call::Job, "Assign:" + (info ? info->label : std::string("<bad handle>")));
    if (!OpenHandle(job, "job", "AssignToJob") || !info) return 0;
    // A process already running is a fault, since the children it started before this call did not
    // get the job. The assignment still goes on.
    if (!info->suspended) Fault("AssignToJob on a process that already runs (" + info->label + ")");
    if (w.assignError) {
        w.lastError = *w.assignError;
        return 0;
    }
    // Nested jobs came with Windows 8, version 6.2. On an older system a launcher that is itself
    // in a job cannot put its child into another, and a world without a version counts as new
    // enough.
    const bool nests = !w.windowsVersion || w.windowsVersion->major > 6 ||
                       (w.windowsVersion->major == 6 && w.windowsVersion->minor >= 2);
    if (w.launcherInJob && !nests) {
        w.lastError = 5;
        return 0;
    }
    // StartRunning copies this to the children when the process is resumed, which is how they come
    // to belong to the job.
    info->job = job;
    return 1;
}

unsigned long ResumeSuspendedThread(OsHandle thread) {
    World& w = TheWorld();
    World::HandleInfo* info = OpenHandle(thread, "thread", "ResumeSuspendedThread");
    Log(Call::Job, "Resume:" + (info ? info->label : std::string("<bad handle>")));
    if (!info) return 0xFFFFFFFFul;
    // The thread leads to its process by the shared command line. With two suspended starts of the
    // same line, the first one in the map is resumed. The result 1 is the suspend count before the
    // call.
    for (auto& [handle, other] : w.handles)
        if (other.kind == "process" && other.label == info->label && other.suspended) {
            StartRunning(handle);
            return 1;
        }
    Fault("ResumeSuspendedThread on a thread that is not suspended (" + info->label + ")");
    return 0;
}

int TerminateJob(OsHandle job, unsigned long exitCode) {
    World& w = TheWorld();
    Log(Call::Job, "TerminateJob:" + std::to_string(exitCode));
    if (!OpenHandle(job, "job", "TerminateJob")) return 0;
    // Processes and children that have already ended keep their own exit codes. The end hooks do
    // not run and the clock does not move, since this is not an end by the program itself.
    for (auto& [handle, info] : w.handles)
        if (info.kind == "process" && info.job == job && !info.ended) {
            info.ended = true;
            info.killedWith = exitCode;
        }
    for (ChildProcess& child : w.children)
        if (child.job == job && child.running) {
            child.running = false;
            child.exitCode = exitCode;
        }
    return 1;
}

int TerminateOneProcess(OsHandle process, unsigned long exitCode) {
    World::HandleInfo* info = OpenHandle(process, "process", "TerminateOneProcess");
    Log(Call::Job, "TerminateProcess:" + (info ? info->label : std::string("<bad handle>")) + ":" +
                       std::to_string(exitCode));
    if (!info) return 0;
    // Only this one process is ended: its children run on, unlike with TerminateJob. A process
    // that had ended before keeps its code, and the call still succeeds.
    if (!info->ended) {
        info->ended = true;
        info->killedWith = exitCode;
    }
    return 1;
}

int QueryJobProcessIds(OsHandle job, unsigned long ids[OS_JOB_LIST_CAPACITY],
                       unsigned long* active, unsigned long* listed) {
    World& w = TheWorld();
    // Has to come first, so that children whose time is up are not counted as members.
    EndChildrenWhoseTimeIsUp(w);
    *active = 0;
    *listed = 0;
    if (!OpenHandle(job, "job", "QueryJobProcessIds")) return 0;
    // All members are counted in active, but only as many ids as the array holds are stored. When
    // the two differ the call fails with "more data", with the ids that fitted already in place.
    auto add = [&](unsigned long id) {
        if (*listed < OS_JOB_LIST_CAPACITY) ids[(*listed)++] = id;
        ++*active;
    };
    for (auto& [handle, info] : w.handles)
        if (info.kind == "process" && info.job == job && !info.ended) add(info.processId);
    for (const ChildProcess& child : w.children)
        if (child.job == job && child.running) add(child.processId);
    if (*active > *listed) {
        w.lastError = kErrorMoreData;
        return 0;
    }
    return 1;
}

namespace {

// A window's id is made from its place in the list, so windows must keep their places while ids
// are in use. Children follow in steps of 4: the first child of window 2 is 0x90204. The distance
// of 0x100 leaves room for 63 children before ids would run into the next window.
OsWindow TopWindowId(size_t index) { return reinterpret_cast<OsWindow>(0x90000 + index * 0x100); }
OsWindow ChildWindowId(size_t index, size_t child) {
    return reinterpret_cast<OsWindow>(0x90000 + index * 0x100 + (child + 1) * 4);
}

// The window and, for a child, its index among the window's children (-1 for the window).
const ScriptedWindow* FindWindow(OsWindow window, long* child) {
    World& w = TheWorld();
    const uintptr_t id = reinterpret_cast<uintptr_t>(window);
    // Takes the id apart again: 0x90204 less 0x90000 is 0x204, so the window is 2 and the child 4
    // / 4 - 1 = 0. An id of 0x90200 leaves 0 and gives -1, the window itself.
    if (id < 0x90000) return nullptr;
    const size_t index = (id - 0x90000) / 0x100;
    if (index >= w.windows.size()) return nullptr;
    *child = static_cast<long>((id - 0x90000) % 0x100) / 4 - 1;
    if (*child >= static_cast<long>(w.windows[index].children.size())) return nullptr;
    return &w.windows[index];
}

// The owner's process id, and whether the owner still runs and has shown it.
unsigned long OwnerOf(const ScriptedWindow& window, bool* shown) {
    World& w = TheWorld();
    *shown = false;
    // A window without a command belongs to a fixed process id. It counts as shown unless that id
    // is one of the children, in which case it is shown only while the child runs.
    if (window.ownerCommand.empty()) {
        *shown = true;
        for (const ChildProcess& child : w.children)
            if (child.processId == window.ownerPid) *shown = child.running;
        return window.ownerPid;
    }
    // A window with a command belongs to the first resumed process of that command line and
    // appears shownAfterMillis after its start. The id is returned even before that and after the
    // process has ended; shown carries the difference.
    for (auto& [handle, info] : w.handles)
        if (info.kind == "process" && info.label == window.ownerCommand && !info.suspended) {
            *shown = !info.ended && static_cast<unsigned int>(w.tickCount - info.startTick) >= window.shownAfterMillis;
            return info.processId;
        }
    return 0;
}

}  // namespace

int ListTopWindows(OsWindowVisitor visit, void* context) {
    World& w = TheWorld();
    Log(Call::ListWindows, "top");
    for (size_t i = 0; i < w.windows.size(); ++i) {
        bool shown = false;
        OwnerOf(w.windows[i], &shown);
        // Windows not yet or no longer shown are passed over without a visit. A visitor that
        // returns 0 ends the walk, and the call still counts as a success.
        if (shown && !visit(TopWindowId(i), context)) break;
    }
    return 1;
}

int ListChildWindows(OsWindow parent, OsWindowVisitor visit, void* context) {
    long child = 0;
    const ScriptedWindow* window = FindWindow(parent, &child);
    Log(Call::ListWindows, "children");
    // Only a top window has children here, so asking for the children of a child fails.
    if (!window || child != -1) return 0;
    // The position in the list is recovered from the pointer, which works because the windows lie
    // one after another in memory.
    const size_t index = static_cast<size_t>(window - &TheWorld().windows[0]);
    for (size_t j = 0; j < window->children.size(); ++j)
        if (!visit(ChildWindowId(index, j), context)) break;
    return 1;
}

int IsShownWindow(OsWindow window) {
    long child = 0;
    const ScriptedWindow* found = FindWindow(window, &child);
    return found && child == -1 && found->visible;
}

unsigned long GetWindowProcessId(OsWindow window) {
    long child = 0;
    const ScriptedWindow* found = FindWindow(window, &child);
    bool shown = false;
    // The id is given whether or not the window is shown at the moment. A child has the owner of
    // its top window.
    return found ? OwnerOf(*found, &shown) : 0;
}

int GetWindowClassName(OsWindow window, char* dest, int capacity) {
    long child = 0;
    const ScriptedWindow* found = FindWindow(window, &child);
    if (!found || capacity <= 0) return 0;
    const std::string& name = child == -1 ? found->className : found->children[child].first;
    // A longer name is cut to leave room for the terminator, and the count returned is that of the
    // characters written.
    const size_t n = std::min(name.size(), static_cast<size_t>(capacity - 1));
    memcpy(dest, name.data(), n);
    dest[n] = '\0';
    return static_cast<int>(n);
}

int ReadWindowText(OsWindow window, char* dest, unsigned long capacity, unsigned long flags,
                   unsigned long milliseconds, unsigned long* copied) {
    World& w = TheWorld();
    *copied = 0;
    if (flags != OS_SMTO_ABORTIFHUNG) Fault("ReadWindowText without SMTO_ABORTIFHUNG alone");
    long child = 0;
    const ScriptedWindow* found = FindWindow(window, &child);
    if (!found) return 0;
    // A hung window fails at once: the timeout is not waited out and the clock does not move. The
    // state belongs to the top window and covers its children too.
    if (found->hung) {
        w.lastError = 1460;  // what SendMessageTimeout leaves for a hung window
        return 0;
    }
    (void)milliseconds;
    const std::string& text = child == -1 ? found->caption : found->children[child].second;
    // WM_GETTEXT copies what fits and terminates it, as Windows does.
    const size_t n = capacity == 0 ? 0 : std::min(text.size(), static_cast<size_t>(capacity - 1));
    memcpy(dest, text.data(), n);
    if (capacity != 0) dest[n] = '\0';
    *copied = static_cast<unsigned long>(n);
    return 1;
}

// --- processes by id, the snapshot --------------------------------------------------------

namespace scripted {

// A FILETIME for a tick: the scripted clock's first tick (near the counter's
// wrap) is 2025-12-20 08:00 UTC, and the times go on past the wrap.
unsigned long long FileTimeOfTick(unsigned int tick) {
    // The unsigned difference carries on over the counter's wrap: tick 0 is 0x1000, or 4096
    // milliseconds, after the first tick, so it stands for 08:00:04.096. Each millisecond is 10000
    // steps of 100 nanoseconds.
    const unsigned int sinceFirst = tick - 0xFFFFF000u;
    return 134106912000000000ull + static_cast<unsigned long long>(sinceFirst) * 10000ull;
}

bool FindProcessById(World& w, unsigned long processId, ScriptedProcessView* view) {
    // Brought up to date first, so running is right for children. A process that has ended is
    // still found, with running false; the result is false only for an id that nobody has.
    EndChildrenWhoseTimeIsUp(w);
    if (processId == w.processId) {
        *view = ScriptedProcessView{processId, 1, "setup.exe", FileTimeOfTick(0), true, nullptr};
        return true;
    }
    for (const auto& [handle, info] : w.handles)
        if (info.kind == "process" && info.processId == processId) {
            // The program's name is the last path part of the command line up to its first blank:
            // "C:\A\tool.exe /S" gives "tool.exe".
            std::string program = info.label.substr(0, info.label.find(' '));
            size_t slash = program.find_last_of("\\/");
            if (slash != std::string::npos) program = program.substr(slash + 1);
            *view = ScriptedProcessView{processId, w.processId, program,
                                        FileTimeOfTick(info.startTick), !info.ended, info.job};
            return true;
        }
    for (const ChildProcess& child : w.children)
        if (child.processId == processId) {
            *view = ScriptedProcessView{processId, child.parentId, child.exeName,
                                        FileTimeOfTick(child.startTick), child.running, child.job};
            return true;
        }
    for (const OtherProcess& other : w.otherProcesses)
        if (other.processId == processId) {
            *view = ScriptedProcessView{processId, other.parentId, other.exeName, other.created,
                                        other.running, nullptr};
            return true;
        }
    return false;
}

}  // namespace scripted

OsHandle OpenProcessById(unsigned long access, unsigned long processId) {
    World& w = TheWorld();
    Log(Call::OpenProcess, std::to_string(processId));
    // Checked before the general lookup, because such a process exists and shows in the list but
    // refuses to be opened, which is another error than an unknown id.
    for (const OtherProcess& other : w.otherProcesses)
        if (other.processId == processId && other.running && other.closedToUs) {
            w.lastError = 5;
            return OS_NO_HANDLE;
        }
    ScriptedProcessView view;
    // A process that has ended and whose last handle is closed is gone: its
    // id opens nothing (ERROR_INVALID_PARAMETER).
    if (!FindProcessById(w, processId, &view) || !view.running) {
        w.lastError = 87;
        return OS_NO_HANDLE;
    }
    // The kind "opened" keeps these handles apart from those of started programs: WaitForObject
    // only looks at them, and calls that need a "process" handle, such as AssignToJob, report them
    // as misuse. The id is stored so that later calls can find the process again.
    OsHandle handle = NewHandle("opened", "pid:" + std::to_string(processId));
    w.handles[handle].processId = processId;
    w.handles[handle].access = access;
    return handle;
}

int GetProcessCreationTime(OsHandle process, unsigned long long* created) {
    World& w = TheWorld();
    World::HandleInfo* info = OpenHandle(process, "", "GetProcessCreationTime");
    if (!info || (info->kind != "process" && info->kind != "opened")) {
        Fault("GetProcessCreationTime on a handle that is no process");
        return 0;
    }
    // GetProcessTimes needs PROCESS_QUERY_LIMITED_INFORMATION.
    if (info->kind == "opened" && (info->access & OS_PROCESS_QUERY_LIMITED_INFORMATION) == 0) {
        w.lastError = 5;
        return 0;
    }
    ScriptedProcessView view;
    if (!FindProcessById(w, info->processId, &view)) return 0;
    *created = view.created;
    return 1;
}

int IsProcessInTheJob(OsHandle process, OsHandle job, int* inJob) {
    World& w = TheWorld();
    World::HandleInfo* info = OpenHandle(process, "", "IsProcessInTheJob");
    if (!info || !OpenHandle(job, "job", "IsProcessInTheJob")) return 0;
    ScriptedProcessView view;
    // A result of 0 means that the question could not be answered. Whether the process is in the
    // job is told by inJob alone.
    if (!FindProcessById(w, info->processId, &view)) return 0;
    *inJob = view.job == job ? 1 : 0;
    return 1;
}

int ListProcesses(OsProcessVisitor visit, void* context) {
    World& w = TheWorld();
    Log(Call::ListProcesses, "");
    if (w.snapshotFails) {
        w.lastError = 5;
        return 0;
    }
    // The ids are gathered before the first visit, so a visitor may open handles or change the
    // world without disturbing a walk over its maps. This process comes first.
    std::vector<unsigned long> ids{w.processId};
    for (const auto& [handle, info] : w.handles)
        if (info.kind == "process" && !info.ended) ids.push_back(info.processId);
    // Done before the children are read, so none is listed past its time.
    EndChildrenWhoseTimeIsUp(w);
    for (const ChildProcess& child : w.children)
        if (child.running) ids.push_back(child.processId);
    for (const OtherProcess& other : w.otherProcesses)
        if (other.running) ids.push_back(other.processId);
    for (unsigned long id : ids) {
        ScriptedProcessView view;
        if (!FindProcessById(w, id, &view)) continue;
        // The name is widened byte by byte, which is right for ASCII program names.
        std::u16string name(view.exeName.begin(), view.exeName.end());
        if (!visit(id, view.parentId, view.created, reinterpret_cast<const OsWideChar*>(name.c_str()),
                   context))
            break;
    }
    return 1;
}

// --- the volatile record --------------------------------------------------------------------

long CreateVolatileRegistryKey(OsKey parent, const char* subKey, unsigned long access,
                               OsKey* result) {
    World& w = TheWorld();
    Log(Call::RegCreate, subKey ? subKey : "<null>");
    if (parent != OS_HKEY_LOCAL_MACHINE || !subKey || !result) {
        Fault("CreateVolatileRegistryKey outside HKLM or with a null argument");
        return kErrorInvalidHandle;
    }
    // One setting covers making and deleting keys, for a run without the rights to change HKLM.
    // Nothing is created before this check.
    if (!w.machineKeysWritable) return kErrorAccessDenied;
    RegistryKey* from = (access & OS_KEY_WOW64_64KEY) && w.separate64BitView ? &w.localMachine64
                                                                             : &w.localMachine;
    RegistryKey* node = from;
    std::vector<std::string> parts = SplitKeyPath(subKey);
    // RegCreateKeyEx makes every missing key of the path, with the options given.
    for (size_t i = 0; i < parts.size(); ++i) {
        // Only the keys made here are marked volatile. Those already on the path keep their own
        // nature, so a lasting key is not turned into a volatile one.
        auto& slot = node->subKeys[Lower(parts[i])];
        if (!slot) {
            slot = std::make_unique<RegistryKey>();
            slot->isVolatile = true;
        }
        node = slot.get();
    }
    w.nextKey += 4;
    OsKey key = reinterpret_cast<OsKey>(w.nextKey);
    w.keys[key] = World::KeyInfo{std::string(subKey), node, true};
    *result = key;
    return OS_ERROR_SUCCESS;
}

long SetRegistryValue(OsKey key, const char* valueName, unsigned long type,
                      const unsigned char* data, unsigned long size) {
    World& w = TheWorld();
    auto it = w.keys.find(key);
    Log(Call::RegSet, (it != w.keys.end() ? it->second.path : std::string("<unknown key>")) +
                          ":" + (valueName ? valueName : ""));
    if (it == w.keys.end() || !it->second.open || !valueName) {
        Fault("SetRegistryValue on a key that is not open");
        return kErrorInvalidHandle;
    }
    RegistryValue value;
    value.type = type;
    // The bytes are taken exactly as given, so a text is stored with its terminator only if the
    // caller's size includes it.
    value.bytes.assign(data, data + size);
    it->second.node->values[Lower(valueName)] = value;
    return OS_ERROR_SUCCESS;
}

long DeleteRegistryKey(OsKey parent, const char* subKey, unsigned long view) {
    World& w = TheWorld();
    Log(Call::RegDelete, subKey ? subKey : "<null>");
    if (parent != OS_HKEY_LOCAL_MACHINE || !subKey) {
        Fault("DeleteRegistryKey outside HKLM");
        return kErrorInvalidHandle;
    }
    if (!w.machineKeysWritable) return kErrorAccessDenied;
    RegistryKey* node = (view & OS_KEY_WOW64_64KEY) && w.separate64BitView ? &w.localMachine64
                                                                           : &w.localMachine;
    std::vector<std::string> parts = SplitKeyPath(subKey);
    // Walks to the parent only, as the last part is what gets erased. No key is made on the way,
    // and a gap means there is nothing to delete.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        auto next = node->subKeys.find(Lower(parts[i]));
        if (next == node->subKeys.end()) return kErrorFileNotFound;
        node = next->second.get();
    }
    auto last = node->subKeys.find(Lower(parts.back()));
    if (last == node->subKeys.end()) return kErrorFileNotFound;
    // RegDeleteKeyEx deletes a key without subkeys only.
    if (!last->second->subKeys.empty()) return kErrorAccessDenied;
    // The key goes with its values. To remove a tree, a caller has to begin with the deepest keys,
    // since the check above refuses a key that still has any below it.
    node->subKeys.erase(last);
    return OS_ERROR_SUCCESS;
}

long CreateRegistryKey(OsKey parent, const char* subKey, unsigned long access, OsKey* result,
                       int* created) {
    World& w = TheWorld();
    Log(Call::RegCreate, subKey ? subKey : "<null>");
    if (parent != OS_HKEY_LOCAL_MACHINE || !subKey || !result || !created) {
        Fault("CreateRegistryKey outside HKLM or with a null argument");
        return kErrorInvalidHandle;
    }
    if (!w.machineKeysWritable) return kErrorAccessDenied;
    RegistryKey* node = (access & OS_KEY_WOW64_64KEY) && w.separate64BitView ? &w.localMachine64
                                                                             : &w.localMachine;
    // Becomes true if any key on the path had to be made, not just the last one. Keys made here
    // are not marked volatile, which is the difference from CreateVolatileRegistryKey.
    bool made = false;
    for (const std::string& part : SplitKeyPath(subKey)) {
        auto& slot = node->subKeys[Lower(part)];
        if (!slot) {
            slot = std::make_unique<RegistryKey>();
            made = true;
        }
        node = slot.get();
    }
    w.nextKey += 4;
    OsKey key = reinterpret_cast<OsKey>(w.nextKey);
    w.keys[key] = World::KeyInfo{std::string(subKey), node, true};
    *result = key;
    *created = made ? 1 : 0;
    return OS_ERROR_SUCCESS;
}

int ReportOneEvent(const OsWideChar* source, unsigned short type, unsigned long eventId,
                   const OsWideChar* text) {
    World& w = TheWorld();
    // A scripted failure leaves no record, so reportedEvents holds only events that were accepted.
    if (w.eventReportError) {
        w.lastError = *w.eventReportError;
        return 0;
    }
    // The source is narrowed unit by unit below, which suits an ASCII source name; the text is
    // kept in UTF-16, so nothing of it is lost.
    const std::u16string name = reinterpret_cast<const char16_t*>(source);
    w.reportedEvents.push_back(World::ReportedEvent{std::string(name.begin(), name.end()), type,
                                                    eventId,
                                                    reinterpret_cast<const char16_t*>(text)});
    return 1;
}
