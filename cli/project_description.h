// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class CProject;

// A project described in JSON, in the model's own names: what info --json
// prints and build takes (docs/build-description.md).
using CDescriptionJson = nlohmann::ordered_json;

// The text of a description file as JSON. Throws a refusal that begins with
// name: the parser's line, column and words for text that is not JSON, or
// the place of a key given twice in one object (the parser would silently
// keep the last), or that the text is no JSON object.
CDescriptionJson ParseDescription(const std::string& text, const std::string& name);

// Makes the described project in an empty project through the model's own
// operations, in the editor's order: each slot is imported and given its grid
// (which re-times it to the beat length into a side file where its beats are
// of another length), fragments are cut, reversed and inverted, placed on
// patterns, and the loop marks set. Relative paths are taken from folder.
// Throws a refusal whose text begins with the place in the description that
// it is about ("patterns[1].loops[0].count: "). Side files that grids wrote
// stay even then; removing the samples deletes them. Returns the files the
// description names.
std::vector<std::string> BuildProject(CProject& project, const CDescriptionJson& description,
                                      const std::string& folder);
