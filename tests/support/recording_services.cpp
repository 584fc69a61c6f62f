// SPDX-License-Identifier: MIT
#include "tests/support/recording_services.h"

#include <cstdio>

void CRecordingServices::Warning(const char* caption, const char* text)
{
    reports.push_back({"warning", caption, text});
}

void CRecordingServices::Fatal(const char* caption, const char* text)
{
    reports.push_back({"fatal", caption, text});
    std::fprintf(stderr, "FATAL[%s]: %s\n", caption, text);
}

bool CRecordingServices::Confirm(const char* caption, const char* text)
{
    reports.push_back({"confirm", caption, text});
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.erase(answers.begin());
    return answer;
}

void CRecordingServices::SetBusy(bool busy)
{
    busyChanges.push_back(busy);
}

std::vector<std::string> CRecordingServices::Warnings() const
{
    std::vector<std::string> texts;
    for (const auto& r : reports)
        if (r.kind == "warning") texts.push_back(r.text);
    return texts;
}

std::optional<std::string> CRecordingServices::AskFilePath(const CFileDialogRequest& request)
{
    dialogs.push_back(request);
    if (filePaths.empty()) return std::nullopt;
    auto answer = filePaths.front();
    filePaths.erase(filePaths.begin());
    return answer;
}
