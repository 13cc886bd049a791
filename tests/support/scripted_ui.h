// A user interface for tests: records every message, answers questions as
// scripted, and notes which module state was current at each call.
#pragma once

#include <ekzip/framework/module_state.h>
#include <ekzip/framework/ui.h>

#include <deque>
#include <string>
#include <vector>

namespace ekzip::testing {

class ScriptedUi : public UserInterface {
public:
    struct Message {
        std::string text;
        UINT type;
        AFX_MODULE_STATE* state; // current when the box was shown
    };

    // Installs itself for the lifetime of the object.
    ScriptedUi();
    ~ScriptedUi() override;

    int ShowMessage(const char* text, UINT type) override;
    bool ChooseFileToOpen(const OpenFileRequest& request, std::string& chosen) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void ReportProgress(const Progress& progress) override;

    // Answers for the next Yes/No questions, in order; IDNO once they run out.
    std::deque<int> answers;
    // The file the next open-file dialog returns; cancelled when empty.
    std::string file_to_choose;

    std::vector<Message> messages;
    std::vector<OpenFileRequest> open_requests;
    std::vector<AFX_MODULE_STATE*> dialog_states;
    int wait_cursor_depth = 0;
    int wait_cursor_begins = 0;
    int wait_cursor_ends = 0;
    std::vector<AFX_MODULE_STATE*> wait_cursor_states;
    std::vector<Progress> progress;

    // Texts of the messages shown so far, in order.
    std::vector<std::string> Texts() const;

private:
    UserInterface* previous_;
};

} // namespace ekzip::testing
