/*
 * Passes user-interface calls to the platform layer and returns its answers unchanged, so both
 * sides must use the same numbers; the assertions stop the build if they drift apart.
 */
#include "framework/default_ui.h"

#include "platform/system_dialogs.h"

// The system's dialogs answer in the framework's own values.
static_assert(MB_YESNO == ekzip::platform::kYesNoButtons);
static_assert(IDOK == ekzip::platform::kAnswerOk && IDYES == ekzip::platform::kAnswerYes &&
              IDNO == ekzip::platform::kAnswerNo);
static_assert(OFN_FILEMUSTEXIST == ekzip::platform::kFileMustExist);

namespace ekzip {

namespace {

class SystemUserInterface : public UserInterface {
public:
    int ShowMessage(const char* text, UINT type) override {
        return platform::ShowMessageBox(text, type);
    }

    bool ChooseFileToOpen(const OpenFileRequest& request, std::string& chosen) override {
        platform::OpenFileQuestion question;
        // The platform has its own question type, so a field added to OpenFileRequest must be
        // copied here as well or the dialog never sees it.
        question.title = request.title;
        question.initial_folder = request.initial_folder;
        question.default_extension = request.default_extension;
        question.filter = request.filter;
        question.flags = request.flags;
        return platform::AskFileToOpen(question, chosen);
    }

    void BeginWaitCursor() override { platform::BeginWaitCursor(); }
    void EndWaitCursor() override { platform::EndWaitCursor(); }
};

} // namespace

namespace framework {

UserInterface& DefaultUserInterface() {
    // Built on the first call; later calls return the same object.
    static SystemUserInterface system;
    return system;
}

} // namespace framework

} // namespace ekzip
