// A host that borrows the library's dialogs with the system's own
// user-interface services in force, as a real host does: the Yes/No box
// twice, the open-file dialog twice and Zip's overwrite question twice.
// Someone else (dialogs_seen.sh) answers them; one line per dialog tells
// what the host got back.
//
//   ekzip_dialogs_host FOLDER   (FOLDER holds pick.txt; the archives go there)
#include <ekzip/ekzip.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void Report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout); // the answering script reads each line as it comes
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void AskYesNo() {
    Report("msgbx " + std::to_string(ekzipengine_msgbx(CekString("Pack the project now?"))));
}

void ChooseFile(const std::string& folder) {
    char* chosen = ekzipengine_file_opendg(CekString(folder.c_str()), CekString("..txt"));
    Report(std::string("opendg ") + chosen);
    delete[] chosen;
}

// Zip over an archive that exists, asking first: Zip's result, and whether
// the old archive is still there.
void ZipOverExisting(const std::string& folder) {
    const std::string archive = folder + "\\project.ezp";
    const std::string old_archive = "an archive from before";
    WriteText(archive, old_archive);
    CekZipEngine engine(CString(archive.c_str()), ModeAskOverwrite);
    engine.AddFile(CString((folder + "\\pick.txt").c_str()), 0);
    const int result = engine.Zip();
    Report("zip " + std::to_string(result) +
           (ReadText(archive) == old_archive ? " kept" : " overwritten"));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ekzip_dialogs_host FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    WriteText(folder + "\\pick.txt", "the file to pick\n");
    AskYesNo();
    AskYesNo();
    ChooseFile(folder);
    ChooseFile(folder);
    ZipOverExisting(folder);
    ZipOverExisting(folder);
    return 0;
}
