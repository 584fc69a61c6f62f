// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "model/data_file_search.h"

// What the editor needs to ask about the recordings of a project that are not
// where its file says ("NAME was not found. Locate it…, Skip, Cancel") before
// it opens the project, so that a Cancel leaves everything as it was:
//
//   CDataFileSearch search = LookForDataFiles(path);
//   while (!search.Missing().empty()) {
//       const CMissingDataFile& m = search.Missing().front();
//       ask about MissingName(m):
//         Locate: search.Locate(m.sample.dataPath, chosen file)  (a refusal: say it, ask again)
//         Skip:   search.Skip(m.sample.dataPath)
//         Cancel: stop here
//   }
//   COpenResult opened = OpenProjectFile(project, path, kEditorOpenTexts, &search);
//   if (opened.skipped.samples) ShowWarning(SkippedText(opened.skipped));
//   if (opened.Edited()) the project has unsaved edits

// Reads the samples of the project file at path and looks for those whose
// data files are not in place under the file's folder (or searchFolder, when
// given: for a recovery copy, the folder of the file it is an edit of);
// Missing() then holds the ones found nowhere. Throws the opener's refusals
// for a file that cannot be read or is not a project (opening it then says so).
CDataFileSearch LookForDataFiles(const std::string& projectPath, const std::string& searchFolder = {});

// The name the question shows for a missing recording: its file's name.
std::string MissingName(const CMissingDataFile& missing);

// The warning after recordings were skipped: how many fragments went with
// them and how many beats of the patterns are empty now.
std::string SkippedText(const CSkipCount& count);
