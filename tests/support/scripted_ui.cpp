/*
 * Stands in for the user while it lives, by replacing the installed interface and putting the
 * previous one back at the end. Calls are logged in public members, and replies come from answers
 * and file_to_choose, which a test fills beforehand.
 */
#include "support/scripted_ui.h"

namespace ekzip::testing {

ScriptedUi::ScriptedUi() : previous_(SetUserInterface(this)) {}

ScriptedUi::~ScriptedUi() {
    SetUserInterface(previous_);
}

int ScriptedUi::ShowMessage(const char* text, UINT type) {
    messages.push_back({text, type, AfxGetModuleState()});
    // The low four bits hold the button set and higher bits the icon, so MB_YESNO |
    // MB_ICONQUESTION (0x24) still counts as a question. Other boxes use up no answer.
    if ((type & 0xF) != MB_YESNO)
        return IDOK;
    if (answers.empty())
        return IDNO;
    int answer = answers.front();
    answers.pop_front();
    return answer;
}

bool ScriptedUi::ChooseFileToOpen(const OpenFileRequest& request, std::string& chosen) {
    open_requests.push_back(request);
    dialog_states.push_back(AfxGetModuleState());
    if (file_to_choose.empty())
        return false;
    // The choice is not cleared, so later dialogs return the same file until the test changes it.
    chosen = file_to_choose;
    return true;
}

void ScriptedUi::BeginWaitCursor() {
    ++wait_cursor_depth;
    ++wait_cursor_begins;
    wait_cursor_states.push_back(AfxGetModuleState());
}

void ScriptedUi::EndWaitCursor() {
    --wait_cursor_depth;
    ++wait_cursor_ends;
}

void ScriptedUi::ReportProgress(const Progress& report) {
    progress.push_back(report);
    progress.back().current_path = ""; // the pointer lives only for the call
}

std::vector<std::string> ScriptedUi::Texts() const {
    std::vector<std::string> texts;
    for (const Message& message : messages)
        texts.push_back(message.text);
    return texts;
}

} // namespace ekzip::testing
