// The setup profile "nissetup.ini": its key catalogue and the one read helper.
#pragma once

#include "text/capacities.h"

enum ProfileSection {
    SECTION_LANGUAGE,      // named by LanguageSection
    SECTION_GENERAL,       // "GENERAL"
    SECTION_POST_INSTALL   // "PostInstall"
};

struct ProfileKey {
    ProfileSection section;
    const char* name;
    const char* builtInDefault;
};

// Messages, from the language section.
extern const ProfileKey KEY_MESSAGE_TITLE;
extern const ProfileKey KEY_ABORT;
extern const ProfileKey KEY_TEMPLATE_NOTEXIST;
extern const ProfileKey KEY_TEMPLATE_READONLY;
extern const ProfileKey KEY_INSUFFICIENT_COLOR;
extern const ProfileKey KEY_NOVELL_NOT_EXIST;
extern const ProfileKey KEY_NOVELL_VERSION_INVALID;
extern const ProfileKey KEY_PROGRAM_RECURSIVE;
extern const ProfileKey KEY_PROGRAM_NOT_EXIST;
extern const ProfileKey KEY_SETUP_RUNNING;

// "GENERAL": the installer, the run log, the exit codes, unattended runs and
// the registry names of the network client.
extern const ProfileKey KEY_PROGRAM_TO_LAUNCH;
extern const ProfileKey KEY_LOG_FILE;
extern const ProfileKey KEY_LOG_MAX_KB;
extern const ProfileKey KEY_LOG_FORMAT;
extern const ProfileKey KEY_EXIT_CODES;
extern const ProfileKey KEY_UNATTENDED;
extern const ProfileKey KEY_WAIT_FOR_WINDOWS_INSTALLER;
extern const ProfileKey KEY_TIME_LIMIT;
extern const ProfileKey KEY_WAIT_FOR_STARTED_PROGRAMS;
extern const ProfileKey KEY_SOFTWARE;
extern const ProfileKey KEY_NOVELL;
extern const ProfileKey KEY_NETWAREWORKSTATION;
extern const ProfileKey KEY_NETWARE_CURRENT_VERSION;
extern const ProfileKey KEY_NETWARE_MAJOR_VERSION;
extern const ProfileKey KEY_NETWARE_MINOR_VERSION;

// Full path of the setup profile, set once at start-up.
extern char ProfilePath[TEXT_CAPACITY];
// Name of the section that holds the messages, set once at start-up.
extern char LanguageSection[TEXT_CAPACITY];

// Reads one key of the setup profile from the file as it now stands: its value
// cut to capacity - 1 bytes, the empty text for a key present without a
// value, the built-in default when the file, section or key is missing. A cut
// value ends on a whole character and holds only bytes of the profile.
// Returns 1 when the value surely arrived whole, 0 when it may have been cut:
// it filled the buffer, or stopped one byte short of it, which is where a
// double-byte code page stops when a character does not fit.
int ReadProfileValue(const ProfileKey& key, char* dest, unsigned long capacity);

// The name of post-install key number: "Command<number>".
void FormatPostInstallKey(int number, char* dest, unsigned long capacity);

// Reads "Command<number>" of "PostInstall", empty when missing, as
// ReadProfileValue does.
int ReadPostInstallCommand(int number, char* dest, unsigned long capacity);
