// The key catalogue of the setup profile and the one way it is read.
#include "profile/profile.h"

#include <string.h>

#include "text/byte_text.h"
#include "text/path_text.h"
#include "text/text_format.h"
#include "platform/platform.h"

// Reads the setup profile: a ProfileKey joins a section, a key name and the text to use by
// default, and ReadProfileValue turns it into a terminated string in the caller's buffer. Each
// read takes the file from ProfilePath, and language keys also take their section from
// LanguageSection, so both buffers must be filled before the reads that depend on them.
// Post-install commands have no fixed keys; theirs are built from a number and go through the same
// read.
char ProfilePath[TEXT_CAPACITY];
char LanguageSection[TEXT_CAPACITY];

const ProfileKey KEY_MESSAGE_TITLE = {
    SECTION_LANGUAGE, "MESSAGE_TITLE", "Corvalin Tessarin Backup Installation"};
const ProfileKey KEY_ABORT = {
    SECTION_LANGUAGE, "ABORT",
    "Please install the Novell Client prior to installing the Corvalin Tessarin Backup components."};
const ProfileKey KEY_TEMPLATE_NOTEXIST = {
    SECTION_LANGUAGE, "TEMPLATE_NOTEXIST",
    "The template file for silent installation does not exist."};
const ProfileKey KEY_TEMPLATE_READONLY = {
    SECTION_LANGUAGE, "TEMPLATE_READONLY",
    "The template file for silent installation is read only.\nPlease make the file writable"};
const ProfileKey KEY_INSUFFICIENT_COLOR = {
    SECTION_LANGUAGE, "INSUFFICIENT_COLOR",
    "The minimum color requirement is 8-bit (256) colors."};
const ProfileKey KEY_NOVELL_NOT_EXIST = {
    SECTION_LANGUAGE, "NOVELL_NOT_EXIST",
    "Novell Client for Windows is not installed on the computer."};
const ProfileKey KEY_NOVELL_VERSION_INVALID = {
    SECTION_LANGUAGE, "NOVELL_VERSION_INVALID",
    "Novell Client version 4.80 or higher is recommended to install this product."};
const ProfileKey KEY_PROGRAM_RECURSIVE = {
    SECTION_LANGUAGE, "PROGRAM_RECURSIVE",
    "The launched program is the same as the running program."};
const ProfileKey KEY_PROGRAM_NOT_EXIST = {
    SECTION_LANGUAGE, "PROGRAM_NOT_EXIST", "Installation program does not exist."};
const ProfileKey KEY_SETUP_RUNNING = {
    SECTION_LANGUAGE, "SETUP_RUNNING",
    "Another installation of this product is in progress.\n"
    "Please run setup again when it has finished."};

const ProfileKey KEY_PROGRAM_TO_LAUNCH = {SECTION_GENERAL, "PROGRAM_TO_LAUNCH", "install.cmd"};
const ProfileKey KEY_LOG_FILE = {SECTION_GENERAL, "LOG_FILE", ""};
const ProfileKey KEY_LOG_MAX_KB = {SECTION_GENERAL, "LOG_MAX_KB", ""};
const ProfileKey KEY_LOG_FORMAT = {SECTION_GENERAL, "LOG_FORMAT", ""};
const ProfileKey KEY_EXIT_CODES = {SECTION_GENERAL, "EXIT_CODES", ""};
const ProfileKey KEY_UNATTENDED = {SECTION_GENERAL, "UNATTENDED", ""};
const ProfileKey KEY_WAIT_FOR_WINDOWS_INSTALLER = {SECTION_GENERAL, "WAIT_FOR_WINDOWS_INSTALLER", ""};
const ProfileKey KEY_TIME_LIMIT = {SECTION_GENERAL, "TIME_LIMIT", ""};
const ProfileKey KEY_WAIT_FOR_STARTED_PROGRAMS = {SECTION_GENERAL, "WAIT_FOR_STARTED_PROGRAMS", "0"};
const ProfileKey KEY_SOFTWARE = {SECTION_GENERAL, "SOFTWARE_KEY", "SOFTWARE"};
const ProfileKey KEY_NOVELL = {SECTION_GENERAL, "NOVELL_KEY", "Novell"};
const ProfileKey KEY_NETWAREWORKSTATION = {
    SECTION_GENERAL, "NETWAREWORKSTATION_KEY", "NetWareWorkstation"};
const ProfileKey KEY_NETWARE_CURRENT_VERSION = {
    SECTION_GENERAL, "NETWARE_CURRENT_VERSION_KEY", "CurrentVersion"};
const ProfileKey KEY_NETWARE_MAJOR_VERSION = {
    SECTION_GENERAL, "NETWARE_MAJOR_VERSION_KEY", "MajorVersion"};
const ProfileKey KEY_NETWARE_MINOR_VERSION = {
    SECTION_GENERAL, "NETWARE_MINOR_VERSION_KEY", "MinorVersion"};

static const char GENERAL_SECTION[] = "GENERAL";
static const char POST_INSTALL_SECTION[] = "PostInstall";
static const char POST_INSTALL_KEY_LAYOUT[] = "Command%d";

// For language keys this returns the LanguageSection buffer itself, so a change of language takes
// effect at the next read.
static const char* SectionName(ProfileSection section)
{
    switch (section) {
    case SECTION_LANGUAGE: return LanguageSection;
    case SECTION_GENERAL: return GENERAL_SECTION;
    case SECTION_POST_INSTALL: return POST_INSTALL_SECTION;
    }
    // A section value outside the three cases is read from GENERAL.
    return GENERAL_SECTION;
}

// Returns 1 when the value surely fitted and 0 when it may have been cut; dest is a terminated
// string either way. capacity must be at least 1, because the last byte is always written.
int ReadProfileValue(const ProfileKey& key, char* dest, unsigned long capacity)
{
    // The count the call returns is not trusted: where a double-byte
    // character does not fit, the call writes one byte fewer and leaves the
    // next byte as it was. The buffer is cleared before and terminated after.
    memset(dest, 0, capacity);
    ReadProfileString(SectionName(key.section), key.name, key.builtInDefault, dest, capacity,
                      ProfilePath);
    dest[capacity - 1] = '\0';
    // A cut value fills capacity - 1 bytes, or one fewer when a double-byte character did not fit,
    // so both lengths count as cut. With 512 bytes, length 509 returns 1, while 510 and 511 go on
    // to the check below.
    const size_t length = TextLength(dest);
    if (length + 2 < capacity)
        return 1;
    // A system that cuts by bytes may leave half a character at the end.
    if (EndsInLoneLeadByte(dest))
        dest[length - 1] = '\0';
    // A value that happens to fit at exactly one of these two lengths also ends here, unshortened
    // unless it ends in half a character.
    return 0;
}

// Number 3 gives the key name "Command3".
void FormatPostInstallKey(int number, char* dest, unsigned long capacity)
{
    FormatText(dest, capacity, POST_INSTALL_KEY_LAYOUT, number);
}

int ReadPostInstallCommand(int number, char* dest, unsigned long capacity)
{
    char keyName[TEXT_CAPACITY];
    FormatPostInstallKey(number, keyName, sizeof keyName);
    // The key only points at keyName, so it must not outlive this call.
    const ProfileKey key = {SECTION_POST_INSTALL, keyName, ""};
    return ReadProfileValue(key, dest, capacity);
}
