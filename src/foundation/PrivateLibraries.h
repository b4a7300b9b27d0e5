// Where the program finds its own loadable files (the filter library, the CGI
// texture library, the command-line tool's full command set). Plain C++: the
// command-line tool asks before it has started Qt.
#pragma once

#include <string>
#include <vector>

// The files tried in turn for one loadable file: the file the environment variable
// names (alone, when it is set), the one beside the running executable (a build
// tree), the private library folder of an installed tree wherever it was unpacked,
// then the private library folder the program was built to be installed in.
std::vector<std::string> PrivateLibraryCandidates(const char* fileName, const char* environmentVariable);

// The first candidate that exists; the last one tried when none does, so a
// message can name where the file was expected.
std::string FindPrivateLibrary(const char* fileName, const char* environmentVariable);

// The folder the installed program keeps its loadable files in.
std::string InstalledPrivateLibraryFolder();
