// A host program: packs one file through the installed library and lists
// the archive it wrote, in one line that the package test compares; exits 1
// when the archive did not come out as one entry.
#include <ekzip/ekzip.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: consumer ARCHIVE FILE\n");
        return 2;
    }
    CekZipEngine engine{CString(argv[1]), 0};
    engine.SetMode(ModeCopyLocked); // no questions, no message boxes
    engine.AddFile(CString(argv[2]), 0);
    int zipped = engine.Zip();

    CList<CekZipFileAttribute, CekZipFileAttribute&> records;
    int entries = engine.GetZipFileAttributes(records);
    const char* first = records.GetCount() > 0 ? records.GetHead().FileName : "-";
    std::printf("mode %d, files %d, zip %d, entries %d, first %s\n", engine.GetMode(),
                engine.GetFilesCount(), zipped, entries, first);
    return zipped == 1 && entries == 1 ? 0 : 1;
}
