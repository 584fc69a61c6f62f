// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/sample.h"

class CFragment;
class CPattern;

// Looking for the recordings and side files of a project that are not where
// its file says: a folder renamed, a project copied with its recordings to
// another machine.

// A sample data file found away from the path the project file gave.
struct CMovedDataFile {
    int slot = -1;
    std::string storedPath; // as the project file has it
    std::string foundPath;  // where it is now
};

// A sample whose data file was found nowhere, as the project file holds it.
struct CMissingDataFile {
    int slot = -1;
    CSample sample;
};

// What leaving out the skipped recordings cost the project.
struct CSkipCount {
    int samples = 0;   // slots left empty
    int fragments = 0; // fragments cut from them, removed
    int beats = 0;     // pattern beats that named those fragments, emptied
};

// Whether the file at path could be the sample's data file, moved: a WAV file
// whose data chunk holds exactly the sample's frame count and, for a side
// file, in our own 46-byte layout. Empty when it could, else why not; the
// offset of its frames goes to dataOffset.
std::string WhyNotDataFile(const CSample& sample, const std::string& path, std::int32_t& dataOffset);

// Whether the sample's data file is at its stored path: a regular WAV file
// whose data chunk begins at the sample's data offset and holds its frames.
bool DataFileInPlace(const CSample& sample);

// Each tail of path under folder, longest first: /a/b/c.wav under /new gives
// /new/a/b/c.wav, /new/b/c.wav and /new/c.wav. Slashes and backslashes both
// divide (a project saved on Windows); no tail climbs out of the folder.
std::vector<std::string> TailsUnder(const std::string& path, const std::string& folder);

// Removes the fragments cut from the data file at path and empties the
// pattern beats that named them.
CSkipCount DropFragmentsOf(const std::string& path, std::vector<std::unique_ptr<CFragment>>& fragments,
                           std::vector<std::unique_ptr<CPattern>>& patterns);

// The search that the reader of a project file runs before it reads any
// sound: every sample whose data file is not in place is looked for, first
// where the user located it, then under the project file's folder. A sample
// found gets the path where it was found, and so do the fragments cut from it
// (and its previous path, where the same move explains it); a skipped one is
// left out with its fragments. Moved, Missing and Skipped then tell what the
// search did.
class CDataFileSearch {
public:
    explicit CDataFileSearch(std::string projectFolder) : folder(std::move(projectFolder)) {}

    // The user's answers about a sample still missing, by its stored path,
    // for the next Resolve. Locate checks the file first and refuses one that
    // cannot be that recording (saying why); then it looks beside that file
    // for the other samples still missing, which are then missing no more.
    void Locate(const std::string& storedPath, const std::string& file);
    void Skip(const std::string& storedPath);

    void Resolve(std::array<std::unique_ptr<CSample>, kSlotCount>& slots,
                 std::vector<std::unique_ptr<CFragment>>& fragments,
                 std::vector<std::unique_ptr<CPattern>>& patterns);

    const std::vector<CMovedDataFile>& Moved() const { return moved; }
    // In slot order; without those located or skipped since the last Resolve.
    const std::vector<CMissingDataFile>& Missing() const { return missing; }
    const CSkipCount& Skipped() const { return skipCount; }
    // Whether the project read differs from its file: a save would write other
    // paths, or fewer samples.
    bool ChangedProject() const { return !moved.empty() || skipCount.samples > 0; }

private:
    // The first of the candidates that can be the sample's data file and is
    // no other sample's; empty for none.
    std::string FirstFitting(const CSample& sample, const std::vector<std::string>& candidates,
                             std::int32_t& dataOffset) const;

    std::string folder;
    std::map<std::string, std::string> located; // stored path: the file to take
    std::set<std::string> skipped;              // stored paths
    std::set<std::string> taken;                // data files of the samples, as last resolved
    std::vector<CMovedDataFile> moved;
    std::vector<CMissingDataFile> missing;
    CSkipCount skipCount;
};
