// SPDX-License-Identifier: MIT
#include "platform/app_services.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/terminal_services.h"
#include "platform/texts.h"

// Passes a program's reports, questions, file dialogs, progress and busy state on to one installed
// backend, which is the terminal one until another is installed. Warnings and fatal reports are
// first put together with their suffix in a single static buffer, so each overwrites the one
// before. The backend, texts, buffer and busy count are plain globals without a lock, so calls
// must not overlap between threads.
const CReportTexts kEditorReportTexts = {
    "Tamborillo error",
    kEditorWarningSuffix,
    kEditorFatalSuffix,
    "Tamborillo confirmation",
};

namespace {

CTerminalServices fallbackServices;
CAppServices* services = &fallbackServices;
const CReportTexts* texts = &kEditorReportTexts;
char reportBuffer[kReportBufferSize];
int busyDepth = 0;

// The text followed by the suffix, cut so that it and its NUL fit the buffer.
const char* Compose(const char* text, const char* suffix)
{
    std::size_t used = 0;
    for (const char* part : {text ? text : "", suffix}) {
        // One byte stays reserved for the NUL: with 1024 bytes, a text of 1020 leaves room for 3
        // characters of the suffix.
        const std::size_t room = kReportBufferSize - 1 - used;
        const std::size_t n = std::min(std::strlen(part), room);
        std::memcpy(reportBuffer + used, part, n);
        used += n;
    }
    reportBuffer[used] = '\0';
    return reportBuffer;
}

} // namespace

void InstallAppServices(CAppServices* newServices, const CReportTexts& newTexts)
{
    // Both arguments are kept by address, not copied, so they must outlive every later report.
    services = newServices ? newServices : &fallbackServices;
    texts = &newTexts;
}

void ShowWarning(const char* text)
{
    services->Warning(texts->caption, Compose(text, texts->warningSuffix));
}

void ShowFatalError(const char* text)
{
    services->Fatal(texts->caption, Compose(text, texts->fatalSuffix));
    // _Exit does not flush the C streams, so output still buffered would be lost without this.
    std::fflush(nullptr);
    std::_Exit(1); // at once: nothing may run on data that is in doubt
}

bool AskConfirmation(const char* text)
{
    return services->Confirm(texts->confirmCaption, text ? text : "");
}

std::optional<std::string> AskFilePath(const CFileDialogRequest& request)
{
    return services->AskFilePath(request);
}

void ShowNote(const char* text)
{
    services->Note(texts->caption, text ? text : "");
}

std::unique_ptr<CProgress> StartProgress(const std::string& what)
{
    return services->BeginProgress(what);
}

CBusyCursor::CBusyCursor()
{
    if (busyDepth++ == 0) services->SetBusy(true);
}

CBusyCursor::~CBusyCursor()
{
    if (--busyDepth == 0) services->SetBusy(false);
}

int BusyDepth()
{
    return busyDepth;
}
