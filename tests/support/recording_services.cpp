// SPDX-License-Identifier: MIT
#include "tests/support/recording_services.h"

#include <cstdio>

// Keeps what the program tells or asks its user in memory: reports, busy changes, dialog requests
// and progress fractions are appended to lists a test can inspect. Confirm and AskFilePath record
// the request before taking the front answer, so scripted answers are used up in call order.
// BeginProgress returns an object that writes back into this recorder, which must therefore
// outlive it.
void CRecordingServices::Warning(const char* caption, const char* text)
{
    reports.push_back({"warning", caption, text});
}

void CRecordingServices::Fatal(const char* caption, const char* text)
{
    reports.push_back({"fatal", caption, text});
    // This method returns normally; it does not end the process itself.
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

namespace {

std::vector<std::string> TextsOf(const std::vector<CRecordingServices::CReport>& reports, const char* kind)
{
    std::vector<std::string> texts;
    for (const auto& r : reports)
        if (r.kind == kind) texts.push_back(r.text);
    return texts;
}

class CRecordedProgress : public CProgress {
public:
    explicit CRecordedProgress(CRecordingServices& owner) : services(owner) {}
    bool Report(double done) override
    {
        services.progressReports.push_back(done);
        // False asks the operation to stop: with cancelAt at 0.5, a report of 0.25 continues and
        // one of 0.5 cancels.
        return done < services.cancelAt;
    }

private:
    CRecordingServices& services;
};

} // namespace

std::vector<std::string> CRecordingServices::Warnings() const
{
    return TextsOf(reports, "warning");
}

std::vector<std::string> CRecordingServices::Notes() const
{
    return TextsOf(reports, "note");
}

void CRecordingServices::Note(const char* caption, const char* text)
{
    reports.push_back({"note", caption, text});
}

std::unique_ptr<CProgress> CRecordingServices::BeginProgress(const std::string& what)
{
    progressTitles.push_back(what);
    return std::make_unique<CRecordedProgress>(*this);
}

std::optional<std::string> CRecordingServices::AskFilePath(const CFileDialogRequest& request)
{
    dialogs.push_back(request);
    if (filePaths.empty()) return std::nullopt;
    auto answer = filePaths.front();
    filePaths.erase(filePaths.begin());
    return answer;
}
