/*
 * Lists, in order, where one private loadable file may be and returns the first that exists. A
 * set, non-empty environment variable is the only candidate. Otherwise the executable's folder,
 * its relative private folder and the build-time install folder are tried.
 */
#include "foundation/PrivateLibraries.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef VEXLEY_PRIVATE_LIBRARY_DIR
#define VEXLEY_PRIVATE_LIBRARY_DIR "/usr/local/lib/vexley"
#endif
// The same folder relative to the programs' folder, for a tree unpacked elsewhere.
#ifndef VEXLEY_PRIVATE_LIBRARY_RELATIVE
#define VEXLEY_PRIVATE_LIBRARY_RELATIVE "../lib/vexley"
#endif

namespace {

// Gives an empty path when /proc/self/exe cannot be read, so the two executable-relative
// candidates are skipped.
std::filesystem::path ExecutableFolder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

} // namespace

std::string InstalledPrivateLibraryFolder()
{
    return VEXLEY_PRIVATE_LIBRARY_DIR;
}

std::vector<std::string> PrivateLibraryCandidates(const char* fileName, const char* environmentVariable)
{
    if (const char* named = std::getenv(environmentVariable); named && *named)
        return {named};
    std::vector<std::string> out;
    if (const std::filesystem::path here = ExecutableFolder(); !here.empty()) {
        out.push_back((here / fileName).string());
        // Folds the "..": /opt/x/bin/../lib/vexley/f becomes /opt/x/lib/vexley/f.
        out.push_back((here / VEXLEY_PRIVATE_LIBRARY_RELATIVE / fileName).lexically_normal().string());
    }
    out.push_back((std::filesystem::path(InstalledPrivateLibraryFolder()) / fileName).string());
    return out;
}

std::string FindPrivateLibrary(const char* fileName, const char* environmentVariable)
{
    const std::vector<std::string> candidates = PrivateLibraryCandidates(fileName, environmentVariable);
    // Passing the error code keeps is_regular_file from throwing; an unreadable candidate counts
    // as absent.
    std::error_code error;
    for (const std::string& candidate : candidates)
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate;
    // The list always holds at least one entry, so back() is defined.
    return candidates.back();
}
